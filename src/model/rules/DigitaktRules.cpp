/*
 * Requires mono 16-bit wav files at 48000 Hz with a limit of 33 seconds, and allows 2048 samples
 * in a library. The base class checks samples and derives the conversion format from the stated
 * values, so only the count is worked out here.
 */
#include "model/rules/DigitaktRules.h"

#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {
constexpr qint64 maxSamples = 2048;
}

DigitaktSpec::DigitaktSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Digitakt"),
          .iconName = QStringLiteral("mfg-elektron"),
          .colorName = QStringLiteral("indigo"),
          .manufacturer = QStringLiteral("Elektron"),
          .sample = {.sampleRate = 48000.0,
                     .bitDepth = 16,
                     .channels = 1,
                     .maxDuration = 33.0,
                     .maxDurationIsHardLimit = true,
                     .formats = {QStringLiteral("wav")}},
      })
{
}

const DigitaktSpec& DigitaktSpec::instance()
{
    static const DigitaktSpec spec;
    return spec;
}

LibraryValidation DigitaktSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                const QString& /*folderPath*/) const
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::genericFolder();
    const qint64 n = rules::sampleCount(rootItems);
    // Exactly 2048 samples still pass; 2049 raise the issue.
    if (n > maxSamples)
        result.issues.append(LibraryIssue::tooManyFilesTotal(n, maxSamples));
    result.info.append(QString::number(n) + QStringLiteral(" samples"));
    // Validity is read from the collected issues, so this must come after the count check.
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}
