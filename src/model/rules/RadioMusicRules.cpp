/*
 * Checks folders of banks for the Radio Music and names files exported to it. Validation makes one
 * pass over the top-level folders, counting folders and files and reporting nesting, then compares
 * the totals with the limits. The folder path plays no part. Recognition is by content instead: a
 * folder matches when at least two of its subfolders look like banks.
 */
#include "model/rules/RadioMusicRules.h"

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {

constexpr qint64 maxFolders = 16;
constexpr qint64 maxFilesPerFolder = 48;
constexpr qint64 maxFilesTotal = 330;

// Needs a sample object as well as the right extension. The extension is lower-cased first, so
// "RAW" and "raw" both pass.
bool isPlayableFile(const FileSystemItemPtr& item)
{
    if (item->isFolder())
        return false;
    const auto sample = item->sample();
    if (!sample)
        return false;
    const QString extension = sample->fileExtension().toLower();
    return extension == QLatin1String("wav") || extension == QLatin1String("raw");
}

// A bank: a non-empty folder of files only, holding at least one playable file.
bool isBankFolder(const FileSystemItemPtr& item)
{
    // Unknown and empty children are both refused. The presence test has to come before isEmpty(),
    // which reads the optional's value.
    if (!item->isFolder() || !item->children() || item->children()->isEmpty())
        return false;
    const auto children = *item->children();
    bool playable = false;
    for (const auto& child : children) {
        // One subfolder rules the folder out, even if a playable file was found before it.
        if (child->isFolder())
            return false;
        playable = playable || isPlayableFile(child);
    }
    return playable;
}

} // namespace

RadioMusicSpec::RadioMusicSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Radio Music"),
          .iconName = QStringLiteral("mfg-musicthing"),
          .colorName = QStringLiteral("green"),
          .manufacturer = QStringLiteral("Music Thing Modular"),
          .sample = {.channels = 1, .formats = {QStringLiteral("wav"), QStringLiteral("raw")}},
          // Only the extension is checked; converted copies are mono at 44.1 kHz.
          .checksFormatOnly = true,
          .conversion = {.sampleRate = 44100},
      })
{
}

const RadioMusicSpec& RadioMusicSpec::instance()
{
    static const RadioMusicSpec spec;
    return spec;
}

LibraryValidation RadioMusicSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                  const QString& /*folderPath*/) const
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::genericFolder();
    qint64 folders = 0;
    qint64 files = 0;
    for (const auto& item : rootItems) {
        if (!item->isFolder()) {
            // Every non-folder item counts as a file, whether or not it carries a sample; loose
            // files count towards the total of 330.
            ++files;
            continue;
        }
        ++folders;
        // With unknown children the folder still counts towards the 16, but adds no files.
        if (!item->children())
            continue;
        const auto children = *item->children();
        qint64 direct = 0;
        bool nested = false;
        for (const auto& child : children) {
            if (child->isFolder())
                nested = true;
            else
                ++direct;
        }
        // Reported once per top-level folder, however many subfolders it has. Files inside those
        // subfolders are not counted.
        if (nested)
            result.issues.append(LibraryIssue::nestedTooDeep(item->name()));
        files += direct;
        if (direct > maxFilesPerFolder)
            result.issues.append(
                LibraryIssue::tooManyFilesPerFolder(item->name(), direct, maxFilesPerFolder));
    }
    if (folders > maxFolders)
        result.issues.append(LibraryIssue::tooManyFolders(folders, maxFolders));
    // This total can be passed while each folder is within its own limit: 7 folders of 48 files
    // make 336, over 330.
    if (files > maxFilesTotal)
        result.issues.append(LibraryIssue::tooManyFilesTotal(files, maxFilesTotal));
    result.info.append(QStringLiteral("%1/%2 folders").arg(folders).arg(maxFolders));
    result.info.append(QStringLiteral("%1/%2 files").arg(files).arg(maxFilesTotal));
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

bool RadioMusicSpec::matchesFolder(const QString& /*folderPath*/,
                                   const QList<FileSystemItemPtr>& items) const
{
    int banks = 0;
    for (const auto& item : items) {
        // The counter goes up only for a bank, and the loop stops at the second one. A single bank
        // is not enough, since an ordinary folder of wav files looks the same.
        if (isBankFolder(item) && ++banks >= 2)
            return true;
    }
    return false;
}

QString RadioMusicSpec::exportFilename(int /*position*/, const QString& name) const
{
    // The position is not used, so the name alone sets the order of exported files. The extension
    // is ".wav" even though raw files are accepted as input.
    return rules::spacesToUnderscores(name) + QStringLiteral(".wav");
}
