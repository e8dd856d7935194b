/*
 * Moves sample files and whole folders on disk and brings stored entries, samples, tree and undo
 * in line. Files are moved one by one: a failure skips that file, and the tree is changed only
 * after the last one. A folder moves as a whole, after which the paths of its samples are
 * rewritten and the library is scanned again. The stored entries are rekeyed right after each disk
 * move and awaited, so the manager is checked for being alive before it is used again.
 */
#include "library/manager/LibraryManager.h"

#include "platform/LibraryAccess.h"
#include "platform/FailureReport.h"
#include "platform/FileOperations.h"
#include "platform/PathNames.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>


namespace {

QString cleaned(const QString& path) { return QDir::cleanPath(path); }


} // namespace

QCoro::Task<> LibraryManager::moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library,
                                          bool registerUndo)
{
    QCoro::Task<> moving = moveSamplesImpl(std::move(samples), std::move(destinationURL), std::move(library),
                                           registration(registerUndo));
    co_await moving;
}

QCoro::Task<> LibraryManager::moveFolder(QString folderURL, QString destinationURL, SampleLibraryPtr library,
                                         bool registerUndo)
{
    QCoro::Task<> moving = moveFolderImpl(std::move(folderURL), std::move(destinationURL), std::move(library),
                                          registration(registerUndo));
    co_await moving;
}

QCoro::Task<> LibraryManager::moveSamplesImpl(QList<SamplePtr> samples, QString destinationURL,
                                              SampleLibraryPtr library, Registration undo)
{
    QPointer<LibraryManager> self(this);
    const QString libraryURL = library->url();
    const QString destination = cleaned(destinationURL);
    LibraryAccess access(libraryURL);
    // Nothing is ever moved out of the library the caller named.
    const bool destinationInLibrary = FileOperations::isInside(destination, libraryURL);

    // Keeps the old path beside the sample, because setUrl overwrites it before the undo step
    // needs the folder it came from.
    struct Moved {
        SamplePtr sample;
        QString from;
        QString to;
    };
    QList<Moved> moved;
    for (const SamplePtr& sample : samples) {
        const QString from = sample->url();
        const QString name = PathNames::cleanName(from);
        const QString to = QDir(destination).filePath(name);
        // Files already in place and names already taken are passed over without a message. If
        // "/L/A/k.wav" and "/L/B/k.wav" both go to "/L/C", the first one moves and the second
        // stays where it is.
        if (PathNames::cleanParent(from) == destination || FileOperations::exists(to))
            continue;
        std::optional<QString> failed;
        if (!destinationInLibrary)
            failed = QStringLiteral("The destination is outside the library");
        else if (const FileResult moveFailure = FileOperations::moveNoReplace(from, to))
            failed = moveFailure->text();
        if (failed) {
            // A failure concerns this file alone; those already moved stay moved, and the rest are
            // still tried.
            reportLine(QStringLiteral("Failed to move ") + name + QStringLiteral(": ") + *failed);
            continue;
        }
        moved.append({sample, from, to});
        QCoro::Task<> rekeying = moveStoredEntries(from, to);
        co_await rekeying;
        if (!self)
            co_return;
    }

    // Nothing is awaited from here on, so the manager needs no further check.
    for (const Moved& entry : moved) {
        // The sample object stays the same, so all who share it see the new path. The url must
        // change before the tree item is made, since that item is built from the sample.
        entry.sample->setUrl(entry.to);
        removeTreeItem(library, entry.from);
        const FileSystemItemPtr node = FileSystemItem::create(entry.sample);
        placeTreeItem(library, node, destination);
    }
    if (!moved.isEmpty())
        revalidateStructure(library);

    if (undo && !moved.isEmpty()) {
        // One registration per folder the files came out of, all in one step.
        QList<QString> folders;
        // The hash has no order of its own, so `folders` remembers the order in which they first
        // appear. Files from A, B and A give the folders A and B with two samples and one: two
        // registrations.
        QHash<QString, QList<SamplePtr>> groups;
        for (const Moved& entry : moved) {
            const QString folder = PathNames::cleanParent(entry.from);
            if (!groups.contains(folder))
                folders.append(folder);
            groups[folder].append(entry.sample);
        }
        for (const QString& folder : folders) {
            // Holds the samples rather than their paths: moveSamplesImpl reads each url when the
            // undo runs and so starts from where the file is then.
            registerInverse(
                [samples = groups.value(folder), folder, library](LibraryManager& manager, UndoManager::Origin origin) {
                    return manager.moveSamplesImpl(samples, folder, library, origin);
                },
                *undo);
        }
        // Counts only what really moved: with five files chosen and two skipped, the step reads
        // "Move 3 Files".
        undoManager_->setActionName(QStringLiteral("Move ")
                                    + (moved.size() == 1 ? QStringLiteral("File")
                                                         : QString::number(moved.size()) + QStringLiteral(" Files")));
        updateUndoState();
    }
}

QCoro::Task<> LibraryManager::moveFolderImpl(QString folderURL, QString destinationURL, SampleLibraryPtr library,
                                             Registration undo)
{
    QPointer<LibraryManager> self(this);
    const QString folder = cleaned(folderURL);
    const QString destination = cleaned(destinationURL);
    LibraryAccess access(library->url());
    const QString target = QDir(destination).filePath(PathNames::cleanName(folder));

    if (FileOperations::exists(target)) {
        reportLine(QStringLiteral("Folder already exists at destination"));
        co_return;
    }
    if (PathNames::cleanParent(folder) == destination)
        co_return;
    // Moving "/L/A" into "/L/A/B" would put the folder below itself, at "/L/A/B/A".
    if (FileOperations::isInside(destination, folder)) {
        reportLine(QStringLiteral("Cannot move folder into itself or its descendants"));
        co_return;
    }
    // Only the destination has to lie in `library`; the folder itself may come from another one,
    // which is dealt with after the move.
    std::optional<QString> failed;
    if (!FileOperations::isInside(destination, library->url()))
        failed = QStringLiteral("The destination is outside the library");
    else if (const FileResult moveFailure = FileOperations::moveNoReplace(folder, target))
        failed = moveFailure->text();
    if (failed) {
        reportFailure("Failed to move folder: ", *failed);
        co_return;
    }

    QCoro::Task<> rekeying = moveStoredEntriesUnderFolder(folder, target);
    co_await rekeying;
    if (!self)
        co_return;

    // Samples already listed get their new paths before the scan. For a folder from elsewhere none
    // may match, and finding its files is left to the scan.
    rewriteMovedPaths(library->samples(), folder, target);
    QCoro::Task<> scanning = scanLibrary(library, false);
    co_await scanning;
    if (!self)
        co_return;
    // A folder dropped from another library has left that one too: it would still list it.
    const SampleLibraryPtr source = libraryHolding(folder, library);
    // Null when the folder came from `library` itself or from no listed library. Otherwise its old
    // parent is rescanned, as the folder is no longer there to be listed.
    if (source) {
        QCoro::Task<> rescanning = rescanFolder(PathNames::cleanParent(folder), source);
        co_await rescanning;
        if (!self)
            co_return;
    }

    // Moving "/A/Loops" from library "/A" into "/B" registers the move of "/B/Loops" into "/A",
    // with "/A" as the library. Given "/B" instead, the check on the destination would refuse it.
    if (undo) {
        // Undone, the folder goes back into the library it came from.
        registerInverse(
            [target, from = PathNames::cleanParent(folder), home = source ? source : library](
                LibraryManager& manager, UndoManager::Origin origin) {
                return manager.moveFolderImpl(target, from, home, origin);
            },
            *undo);
        undoManager_->setActionName(QStringLiteral("Move Folder"));
        updateUndoState();
    }
}

// Finds the other library that a folder lay in, by its path alone, so it can be asked after the
// folder has moved away.
SampleLibraryPtr LibraryManager::libraryHolding(const QString& folder, const SampleLibraryPtr& library) const
{
    if (FileOperations::isInside(folder, library->url()))
        return nullptr;
    // The innermost one, should a library lie inside another.
    SampleLibraryPtr holder;
    // All libraries that hold the folder lie on its own path, so the longest url is the deepest.
    // For "/S/Packs/Kit", "/S/Packs" with 8 characters wins over "/S" with 2, in whatever order
    // they are listed.
    for (const SampleLibraryPtr& candidate : libraries_) {
        if (FileOperations::isInside(folder, candidate->url())
            && (!holder || candidate->url().size() > holder->url().size()))
            holder = candidate;
    }
    return holder;
}

void LibraryManager::rewriteMovedPaths(const QList<SamplePtr>& samples, const QString& oldFolderURL,
                                       const QString& newFolderURL)
{
    // The closing slash keeps a folder "/L/Kick" from catching "/L/Kicks/a.wav".
    const QString prefix = cleaned(oldFolderURL) + QLatin1Char('/');
    for (const SamplePtr& sample : samples) {
        // With "/L/Kick" moved to "/L/Old/Kick", the prefix has 8 characters, so "/L/Kick/a.wav"
        // leaves "a.wav" and becomes "/L/Old/Kick/a.wav". Other samples keep their paths.
        const QString path = sample->url();
        if (path.startsWith(prefix))
            sample->setUrl(cleaned(newFolderURL) + QLatin1Char('/') + path.mid(prefix.size()));
    }
}
