#include "model/rules/CollectionRules.h"

#include "model/validation/ValidationIssue.h"

QList<ValidationIssue> CollectionSpec::validateFilename(const QString& /*filename*/,
                                                        const QString& /*relativePath*/) const
{
    return {};
}
