#include "model/rules/GenericRules.h"

#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

const GenericSpec& GenericSpec::instance()
{
    static const GenericSpec spec;
    return spec;
}

QString GenericSpec::displayName() const { return QStringLiteral("Generic"); }
QString GenericSpec::iconName() const { return QStringLiteral("folder.fill"); }
QString GenericSpec::colorName() const { return QStringLiteral("gray"); }
QString GenericSpec::manufacturer() const { return {}; }
QSet<QString> GenericSpec::formats() const { return rules::commonFormats(); }

QList<ValidationIssue> GenericSpec::validateSample(int, int, const QString& extension, double,
                                                   double) const
{
    return SampleChecks::formatOnly(formats(), extension);
}

LibraryValidation GenericSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                               const QString& /*folderPath*/) const
{
    return rules::genericCount(rootItems, QStringLiteral(" samples"));
}

bool GenericSpec::matchesFolder(const QString& /*folderPath*/,
                                const QList<FileSystemItemPtr>& /*items*/) const
{
    return true;
}
