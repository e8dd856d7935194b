/*
 * Checks folders laid out for the Multigrain and recognises them by name. A folder is judged by
 * its own last path component first: a "Project" number or "Wavs" goes to the flat single-folder
 * check. Otherwise its items decide between the whole-card check and a plain sample count. Both
 * checks count samples through the shared rules helpers and collect issues and info lines in a
 * LibraryValidation. Sample format limits are handed to the base class once, in the constructor.
 */
#include "model/rules/MultigrainRules.h"

#include "model/library/FileSystemItem.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {

constexpr qint64 maxWavsPerFolder = 128;
constexpr qint64 recsCapacity = 1024;
constexpr qint64 maxProjects = 48;

// Reads the number after the case-sensitive prefix "Project": "Project07" gives 7, while
// "Project", "Project 7" and "project7" give nothing. Callers test whether a number is present,
// not its value, so "Project0" also counts as a project.
std::optional<qint64> projectNumber(const QString& name)
{
    static const QString prefix = QStringLiteral("Project");
    if (!name.startsWith(prefix))
        return std::nullopt;
    return rules::parseWholeDecimal(QStringView(name).mid(prefix.size()));
}

// A project folder or the Wavs folder added by itself: flat, at most 128 samples.
LibraryValidation checkSingleFolder(const QList<FileSystemItemPtr>& items, LibraryIssue limitIssue,
                                    const QString& nestedText, LibraryStructureType structure)
{
    // Counts samples at any depth, so those inside a subfolder still use up the limit even though
    // the subfolder is reported as an issue below.
    const qint64 n = rules::sampleCount(items);
    LibraryValidation result;
    result.structureType = structure;
    result.info.append(QString::number(n) + QStringLiteral("/128 samples"));
    // The caller has already built limitIssue with its own count; it is used only when the limit
    // is passed. 128 samples are accepted, 129 are not.
    if (n > maxWavsPerFolder)
        result.issues.append(limitIssue);
    for (const auto& item : items) {
        if (item->isFolder()) {
            // One report is enough for the whole folder, so the loop ends at the first subfolder.
            result.issues.append(LibraryIssue::nestedTooDeep(nestedText));
            break;
        }
    }
    // Stricter than the card check: here an issue of either kind, a subfolder included, makes the
    // folder invalid.
    result.isValid = result.issues.isEmpty();
    return result;
}

// Sorts each top-level item into loose file, "Wavs", "Recs", project or unknown folder. Wavs and
// projects are held to 128 samples each, the number of projects to 48, and the results are
// gathered in one validation.
LibraryValidation checkMultigrainCard(const QList<FileSystemItemPtr>& items)
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::sdCardRoot();
    qint64 projects = 0;
    for (const auto& item : items) {
        if (!item->isFolder()) {
            // Added for each loose item, so three files beside the folders give three issues.
            result.issues.append(LibraryIssue::mixedContent());
            continue;
        }
        const QString name = item->name();
        if (name == QLatin1String("Wavs")) {
            const qint64 n = rules::sampleCount(rules::childrenOrEmpty(item));
            if (n > maxWavsPerFolder)
                result.issues.append(LibraryIssue::tooManyGlobalWavs(n, maxWavsPerFolder));
            result.info.append(QStringLiteral("Wavs: %1/%2").arg(n).arg(maxWavsPerFolder));
        } else if (name == QLatin1String("Recs")) {
            const qint64 n = rules::sampleCount(rules::childrenOrEmpty(item));
            // The Recs count is shown for information; going over the capacity raises no issue.
            result.info.append(QStringLiteral("Recs: %1/%2").arg(n).arg(recsCapacity));
        } else if (const auto p = projectNumber(name)) {
            ++projects;
            // A project whose children are not known still counts towards the 48, but its samples
            // are not checked, since there is nothing to count yet.
            if (rules::hasKnownChildren(item)) {
                const qint64 n = rules::sampleCount(*item->children());
                if (n > maxWavsPerFolder)
                    result.issues.append(
                        LibraryIssue::tooManyProjectWavs(*p, n, maxWavsPerFolder));
            }
        } else {
            result.issues.append(LibraryIssue::invalidProjectName(name));
        }
    }
    if (projects > maxProjects)
        result.issues.append(LibraryIssue::tooManyProjects(projects, maxProjects));
    // The line is left out when the card has no project folder, for example one with just "Wavs".
    if (projects >= 1)
        result.info.append(QStringLiteral("Projects: %1/%2").arg(projects).arg(maxProjects));
    // Only limit issues make a card invalid. The others stay in the list for the user to see.
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

} // namespace

MultigrainSpec::MultigrainSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Multigrain"),
          .iconName = QStringLiteral("mfg-intellijel"),
          .colorName = QStringLiteral("blue"),
          .manufacturer = QStringLiteral("Intellijel"),
          // Over-long samples still play on the module, so the limit is soft.
          .sample = {.sampleRate = 48000.0,
                     .bitDepth = 16,
                     .channels = 2,
                     .maxDuration = 32.0,
                     .formats = {QStringLiteral("wav")}},
      })
{
}

const MultigrainSpec& MultigrainSpec::instance()
{
    // Built on the first call and kept until the program ends; C++ guarantees a single
    // construction even when several threads call at once.
    static const MultigrainSpec spec;
    return spec;
}

LibraryValidation MultigrainSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                 const QString& folderPath) const
{
    const QString folderName = rules::lastPathComponent(folderPath);
    // The folder's own name is tried before its items, so an opened project folder is held to the
    // flat layout even if it contains folders that look like a card.
    if (const auto p = projectNumber(folderName)) {
        const qint64 n = rules::sampleCount(rootItems);
        return checkSingleFolder(rootItems,
                                 LibraryIssue::tooManyProjectWavs(*p, n, maxWavsPerFolder),
                                 QStringLiteral("Project folders should not contain subfolders"),
                                 LibraryStructureType::projectFolder(*p));
    }
    if (folderName == QLatin1String("Wavs")) {
        const qint64 n = rules::sampleCount(rootItems);
        return checkSingleFolder(rootItems, LibraryIssue::tooManyGlobalWavs(n, maxWavsPerFolder),
                                 QStringLiteral("Wavs folder should not contain subfolders"),
                                 LibraryStructureType::globalWavsFolder());
    }
    // One "Wavs" or project folder among the items is enough to treat the whole folder as a card;
    // the card check then looks at every item again.
    for (const auto& item : rootItems) {
        if (item->isFolder()
            && (item->name() == QLatin1String("Wavs") || projectNumber(item->name())))
            return checkMultigrainCard(rootItems);
    }
    return rules::genericCount(rootItems, QStringLiteral(" samples"));
}

// Looks at names alone, without counting samples. The folder itself may be a Wavs, Recs or project
// folder, or one of its direct subfolders may be; files with such names do not match.
bool MultigrainSpec::matchesFolder(const QString& folderPath,
                                  const QList<FileSystemItemPtr>& items) const
{
    const QString folderName = rules::lastPathComponent(folderPath);
    if (folderName == QLatin1String("Wavs") || folderName == QLatin1String("Recs"))
        return true;
    if (projectNumber(folderName))
        return true;
    for (const auto& item : items) {
        if (item->isFolder() && projectNumber(item->name()))
            return true;
    }
    for (const auto& item : items) {
        if (item->isFolder()
            && (item->name() == QLatin1String("Wavs") || item->name() == QLatin1String("Recs")))
            return true;
    }
    return false;
}
