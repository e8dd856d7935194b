/*
 * Covers folders that follow no particular instrument: it states common extensions and leaves
 * rate, depth, channels and length open. Library validation is left to a shared helper.
 */
#include "model/rules/GenericRules.h"

#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

GenericSpec::GenericSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Generic"),
          .iconName = QStringLiteral("folder.fill"),
          .colorName = QStringLiteral("gray"),
          .sample = {.formats = rules::commonFormats()},
          // Converted copies are cut at 32 seconds.
          .conversion = {.maxDuration = 32.0},
      })
{
}

const GenericSpec& GenericSpec::instance()
{
    static const GenericSpec spec;
    return spec;
}

LibraryValidation GenericSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                               const QString& /*folderPath*/) const
{
    return rules::genericCount(rootItems, QStringLiteral(" samples"));
}

bool GenericSpec::matchesFolder(const QString& /*folderPath*/,
                                const QList<FileSystemItemPtr>& /*items*/) const
{
    // CollectionType::detect() does not ask this test but returns Generic itself once its list is
    // used up. Placed in that list, it would have to come last, since it would hide every module
    // after it.
    return true;
}
