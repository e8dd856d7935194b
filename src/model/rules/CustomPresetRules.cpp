/*
 * Supplies the one rules object that all preset-based collections share. It states extensions but
 * no rate, depth, channel count or length, so conversion uses the base defaults of 48000 Hz, 16
 * bits and two channels. Library validation goes to the same helper as GenericSpec's.
 */
#include "model/rules/CustomPresetRules.h"

#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

CustomPresetSpec::CustomPresetSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Custom"),
          .iconName = QStringLiteral("folder.fill"),
          .colorName = QStringLiteral("blue"),
          // Templates are not enforced: every custom collection is checked by format only.
          .sample = {.formats = rules::commonFormats()},
      })
{
}

const CustomPresetSpec& CustomPresetSpec::instance()
{
    static const CustomPresetSpec spec;
    return spec;
}

LibraryValidation CustomPresetSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                    const QString& /*folderPath*/) const
{
    return rules::genericCount(rootItems, QStringLiteral(" samples"));
}
