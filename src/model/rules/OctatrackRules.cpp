/*
 * Checks folders laid out for the Octatrack, where the folder "AUDIO" holds one subfolder per
 * project. Validation looks for that folder as the opened folder itself, then among its items, and
 * passes its content to one shared check. Without it, the folder is treated as a single flat
 * sample folder. In both cases the limit is 128 samples per folder, and only limit issues make the
 * result invalid.
 */
#include "model/rules/OctatrackRules.h"

#include "model/library/FileSystemItem.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {

constexpr qint64 maxOctatrackSamplesPerFolder = 128;
const QString audioFolder = QStringLiteral("AUDIO");

// The content of an AUDIO folder: every subfolder is one project.
LibraryValidation checkAudio(const QList<FileSystemItemPtr>& items)
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::sdCardRoot();
    qint64 projects = 0;
    for (const auto& item : items) {
        // Loose files are not projects, but they still enter the total below when they carry a
        // sample.
        if (!item->isFolder())
            continue;
        ++projects;
        // A folder with unknown children counts as a project and skips the sample limit, as its
        // content cannot be counted.
        if (rules::hasKnownChildren(item)) {
            const qint64 n = rules::sampleCount(*item->children());
            if (n > maxOctatrackSamplesPerFolder)
                result.issues.append(
                    LibraryIssue::tooManyFilesPerFolder(item->name(), n, maxOctatrackSamplesPerFolder));
        }
    }
    result.info.append(QString::number(projects) + QStringLiteral(" projects"));
    // Counts the whole tree again, so the total covers the projects at any depth plus loose
    // samples.
    result.info.append(QString::number(rules::sampleCount(items))
                       + QStringLiteral(" total samples"));
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

} // namespace

OctatrackSpec::OctatrackSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Octatrack"),
          .iconName = QStringLiteral("mfg-elektron"),
          .colorName = QStringLiteral("cyan"),
          .manufacturer = QStringLiteral("Elektron"),
          .sample = {.sampleRate = 44100.0,
                     .bitDepth = 16,
                     .formats = {QStringLiteral("wav"), QStringLiteral("aif"), QStringLiteral("aiff")}},
      })
{
}

const OctatrackSpec& OctatrackSpec::instance()
{
    static const OctatrackSpec spec;
    return spec;
}

LibraryValidation OctatrackSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                 const QString& folderPath) const
{
    const QString folderName = rules::lastPathComponent(folderPath);
    // The name must match exactly, capitals included: "Audio" falls through to the flat check.
    if (folderName == audioFolder)
        return checkAudio(rootItems);
    for (const auto& item : rootItems) {
        if (item->isFolder() && item->name() == audioFolder) {
            LibraryValidation result = checkAudio(rules::childrenOrEmpty(item));
            // The note goes in front, so the lines read "Contains AUDIO folder", projects, total
            // samples. The first matching folder decides, and other items beside it are ignored.
            result.info.prepend(QStringLiteral("Contains AUDIO folder"));
            return result;
        }
    }
    LibraryValidation result;
    result.structureType = LibraryStructureType::genericFolder();
    const qint64 n = rules::sampleCount(rootItems);
    // Exactly 128 samples pass. Samples in subfolders count too, so two folders of 70 give 140 and
    // raise the issue.
    if (n > maxOctatrackSamplesPerFolder)
        result.issues.append(
            LibraryIssue::tooManyFilesPerFolder(folderName, n, maxOctatrackSamplesPerFolder));
    result.info.append(QStringLiteral("%1/%2 samples").arg(n).arg(maxOctatrackSamplesPerFolder));
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

// True for the AUDIO folder itself or for a folder directly holding it. A deeper AUDIO folder is
// not searched for.
bool OctatrackSpec::matchesFolder(const QString& folderPath,
                                  const QList<FileSystemItemPtr>& items) const
{
    if (rules::lastPathComponent(folderPath) == audioFolder)
        return true;
    for (const auto& item : items) {
        if (item->isFolder() && item->name() == audioFolder)
            return true;
    }
    return false;
}
