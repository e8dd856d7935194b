/*
 * Asks for mono 16-bit wav files at 48000 Hz and measures a library by its size in bytes rather
 * than by its number of files. sampleBytes() walks the tree and adds up the file sizes;
 * validateLibrary() compares the sum with 32 MB and reports it as text and, when it is exceeded,
 * also as an issue.
 */
#include "model/rules/EricaSampleDrumRules.h"

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"
#include "platform/Printf.h"

namespace {

// This is 33554432 bytes, counted in the same 1048576-byte megabytes that validateLibrary()
// displays.
constexpr qint64 memoryBytes = 32LL * 1024 * 1024;

// Sizes not yet known add nothing.
qint64 sampleBytes(const QList<FileSystemItemPtr>& items)
{
    qint64 bytes = 0;
    for (const auto& item : items) {
        // An item with known children is descended into; otherwise it counts only if it carries a
        // sample, and an item with neither adds nothing.
        if (rules::hasKnownChildren(item))
            bytes += sampleBytes(*item->children());
        else if (const auto sample = item->sample())
            bytes += sample->fileSize().value_or(0);
    }
    return bytes;
}

} // namespace

EricaSampleDrumSpec::EricaSampleDrumSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Erica Sample Drum"),
          .iconName = QStringLiteral("mfg-erica"),
          .colorName = QStringLiteral("red"),
          .manufacturer = QStringLiteral("Erica Synths"),
          .sample = {.sampleRate = 48000.0,
                     .bitDepth = 16,
                     .channels = 1,
                     .formats = {QStringLiteral("wav")}},
      })
{
}

const EricaSampleDrumSpec& EricaSampleDrumSpec::instance()
{
    static const EricaSampleDrumSpec spec;
    return spec;
}

QList<ValidationIssue> EricaSampleDrumSpec::validateSample(int bitDepth, int channels,
                                                           const QString& extension,
                                                           double sampleRate,
                                                           double duration) const
{
    // Replaces the base check entirely, so checksFormatOnly has no effect on this module.
    return SampleChecks::erica(constants().sample, bitDepth, channels, extension, sampleRate, duration);
}

LibraryValidation EricaSampleDrumSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                       const QString& /*folderPath*/) const
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::genericFolder();
    const qint64 bytes = sampleBytes(rootItems);
    const double megabytes = double(bytes) / 1048576.0;
    result.info.append(QString::number(rules::sampleCount(rootItems)) + QStringLiteral(" samples"));
    // A sum of exactly 32 MB still fits; one byte more raises the issue.
    if (bytes > memoryBytes) {
        result.info.append(cformat("%.1f MB (exceeds 32MB RAM)", megabytes));
        // The issue for too many files is used with megabytes in both places, cut to whole
        // numbers: 40.7 MB is passed as 40 against 32.
        result.issues.append(LibraryIssue::tooManyFilesTotal(qint64(megabytes), 32));
    } else {
        result.info.append(cformat("%.1f/32 MB", megabytes));
    }
    // Exceeding the memory is reported, but the card stays usable.
    result.isValid = true;
    return result;
}
