#include "model/rules/CustomPresetRules.h"

#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

const CustomPresetSpec& CustomPresetSpec::instance()
{
    static const CustomPresetSpec spec;
    return spec;
}

QString CustomPresetSpec::displayName() const { return QStringLiteral("Custom"); }
QString CustomPresetSpec::iconName() const { return QStringLiteral("folder.fill"); }
QString CustomPresetSpec::colorName() const { return QStringLiteral("blue"); }
QString CustomPresetSpec::manufacturer() const { return {}; }
QSet<QString> CustomPresetSpec::formats() const { return rules::commonFormats(); }

// Templates are not enforced: every custom collection is checked by format only.
QList<ValidationIssue> CustomPresetSpec::validateSample(int, int, const QString& extension, double,
                                                        double) const
{
    return SampleChecks::formatOnly(formats(), extension);
}

LibraryValidation CustomPresetSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                    const QString& /*folderPath*/) const
{
    return rules::genericCount(rootItems, QStringLiteral(" samples"));
}
