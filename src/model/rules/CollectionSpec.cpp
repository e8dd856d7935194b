/*
 * Supplies the base answer for file names: no issues, whatever the name.
 */
#include "model/rules/CollectionSpec.h"

#include "model/validation/ValidationIssue.h"

QList<ValidationIssue> CollectionSpec::validateFilename(const QString& /*filename*/,
                                                        const QString& /*relativePath*/) const
{
    return {};
}
