/*
 * Changes a library on disk first and only then brings the stored entries, the samples and the
 * tree into line, so a refused disk operation leaves the model as it was. The public methods turn
 * the undo flag into a registration and hand over to an Impl coroutine; a replayed inverse enters
 * the same Impl coroutines with the origin the undo manager reports, which is how an undo records
 * its own redo. Methods that use members after a suspension first check a QPointer to this object,
 * since it may be destroyed while they wait. Renames build new samples, while moves rewrite the
 * paths of the existing ones.
 */
#include "library/services/LibraryFileOperations.h"

#include "analysis/AudioAnalyzer.h"
#include "library/services/LibraryScanner.h"
#include "library/services/LibraryTree.h"
#include "model/metadata/MetadataStore.h"
#include "model/rules/CollectionRules.h"
#include "model/validation/ValidationIssue.h"
#include "platform/BackgroundPool.h"
#include "platform/FailureReport.h"
#include "platform/FileOperations.h"
#include "platform/FolderListing.h"
#include "platform/LibraryAccess.h"
#include "platform/PathNames.h"
#include "platform/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>

namespace {

// Paths are compared as strings and extended with a slash to form prefixes, so both sides need one
// spelling: "/Lib/Kicks/" and "/Lib/./Kicks" both become "/Lib/Kicks". The work is purely textual;
// symbolic links are not resolved.
QString clean(const QString& path) { return QDir::cleanPath(path); }

// Empty, non-empty, or not listable (treated as non-empty: its contents are unknown).
bool isEmptyFolder(const QString& path)
{
    bool empty = true;
    // The assignment doubles as the callback's return value: a single entry settles the answer.
    const FileResult failed = FolderListing::forEach(path, [&](const FolderEntry&) { return empty = false; });
    return empty && !failed;
}

QString invalidName(const QString& name) { return QStringLiteral("Invalid name \"%1\"").arg(name); }

// The row's own reason: the system's would name a path that leads nowhere on purpose.
QString unreadableNameReason() { return ValidationIssue::unreadableName().as<ValidationIssue::Unreadable>()->error; }

} // namespace

// The analyzer and the undo manager are kept as references and must outlive this object. The
// metadata store is reached through a function that is called at each use, so no reference to it
// is stored here.
LibraryFileOperations::LibraryFileOperations(AudioAnalyzer& analyzer, std::function<MetadataStore&()> metadataStore,
                                             UndoManager& undoManager, Libraries libraries)
    : analyzer_(analyzer),
      metadataStore_(std::move(metadataStore)),
      undoManager_(undoManager),
      libraries_(std::move(libraries))
{
}

LibraryFileOperations::Registration LibraryFileOperations::registration(bool registerUndo)
{
    // An engaged value means the inverse is to be recorded, and with which origin. A default
    // origin marks a fresh user action; replays bypass this helper and pass on the origin they
    // were given.
    return registerUndo ? Registration(UndoManager::Origin{}) : std::nullopt;
}

// This object is registered as the target and comes back to the handler as a plain QObject, which
// makes the static_cast valid. The closure owns the inverse and whatever it captured, such as
// samples and library pointers, for as long as the undo manager keeps it.
void LibraryFileOperations::registerInverse(Inverse inverse, UndoManager::Origin origin)
{
    undoManager_.registerUndo(
        this,
        [inverse = std::move(inverse)](QObject* target) {
            QPointer<LibraryFileOperations> operations(static_cast<LibraryFileOperations*>(target));
            // The origin has to be read here, while the undo or redo is still running. The timer
            // below fires after that call has returned, so the value is carried along in the
            // closure.
            const UndoManager::Origin replayed = operations->undoManager_.currentOrigin();
            // The handler only starts the inverse; it runs after undo()/redo() has returned.
            QTimer::singleShot(0, operations, [operations, inverse, replayed] {
                if (operations)
                    inverse(*operations, replayed);
            });
        },
        origin);
}

QCoro::Task<> LibraryFileOperations::moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library,
                                                 bool registerUndo)
{
    // The wrapper only chooses the registration. Inverses call moveSamplesImpl directly, because
    // going through here would replace their replayed origin with a default one.
    QCoro::Task<> moving = moveSamplesImpl(std::move(samples), std::move(destinationURL), std::move(library),
                                           registration(registerUndo));
    co_await moving;
}

QCoro::Task<> LibraryFileOperations::moveFolder(QString folderURL, QString destinationURL, SampleLibraryPtr library,
                                                bool registerUndo)
{
    QCoro::Task<> moving = moveFolderImpl(std::move(folderURL), std::move(destinationURL), std::move(library),
                                          registration(registerUndo));
    co_await moving;
}

QCoro::Task<> LibraryFileOperations::moveSamplesImpl(QList<SamplePtr> samples, QString destinationURL,
                                                     SampleLibraryPtr library, Registration undo)
{
    // Rekeying suspends this coroutine inside the loop, and the object may be destroyed meanwhile.
    // The access object below is a local for a related reason: it lives in the coroutine frame and
    // so spans the suspensions.
    QPointer<LibraryFileOperations> self(this);
    const QString libraryURL = library->url();
    const QString destination = clean(destinationURL);
    LibraryAccess access(libraryURL);
    // Nothing is ever moved out of the library the caller named.
    const bool destinationInLibrary = FileOperations::isInside(destination, libraryURL);

    struct Moved {
        SamplePtr sample;
        QString from;
        QString to;
    };
    // Holds only the files that really moved, with both paths. The model update and the undo
    // registration work from this list, so skipped and failed files are left untouched there.
    QList<Moved> moved;
    QStringList failures;
    for (const SamplePtr& sample : samples) {
        const QString from = sample->url();
        const QString name = PathNames::cleanName(from);
        const QString to = QDir(destination).filePath(name);
        // Both cases are skipped without a message. If "/Lib/A/kick.wav" and "/Lib/B/kick.wav" are
        // dropped on "/Lib/C", the first one moves, and the second then finds its name taken and
        // stays in "/Lib/B".
        if (PathNames::cleanParent(from) == destination || FileOperations::exists(to))
            continue;
        std::optional<QString> failed;
        if (!destinationInLibrary)
            failed = QStringLiteral("The destination is outside the library");
        else if (const FileResult moveFailure = FileOperations::moveNoReplace(from, to))
            failed = moveFailure->text();
        // A failure does not end the loop: the line is reported at once, the text is kept for the
        // joint message, and the remaining files still get their turn.
        if (failed) {
            reportLine(QStringLiteral("Failed to move ") + name + QStringLiteral(": ") + *failed);
            failures << name + QStringLiteral(": ") + *failed;
            continue;
        }
        moved.append({sample, from, to});
        // Each file's stored entries follow it before the next file is touched, so the caches and
        // the disk agree on the files handled so far.
        QCoro::Task<> rekeying = moveStoredEntries(from, to);
        co_await rekeying;
        if (!self)
            co_return;
    }

    // One message for the whole drop, however many of its files failed.
    if (!failures.isEmpty())
        UserMessages::shared().post({failures.size() == 1 ? QStringLiteral("Failed to move a file")
                                                          : QStringLiteral("Failed to move %1 files").arg(failures.size()),
                                     failures.join(u'\n')});

    // The sample object is kept and given its new path, so everyone holding the pointer sees the
    // change. The old tree item must be looked up by the saved path, because url() already returns
    // the new one, and the new node is created from the sample after the path is set.
    for (const Moved& entry : moved) {
        entry.sample->setUrl(entry.to);
        LibraryTree::removeTreeItem(library, entry.from);
        const FileSystemItemPtr node = FileSystemItem::create(entry.sample);
        LibraryTree::placeTreeItem(library, node, destination);
    }
    if (!moved.isEmpty())
        LibraryScanner::revalidateStructure(library);

    if (undo && !moved.isEmpty()) {
        // One registration per folder the files came out of, all in one step.
        QList<QString> folders;
        // If a.wav and b.wav came from "/Lib/X" and c.wav from "/Lib/Y", this yields two groups
        // and two inverses, since one inverse can only move samples to one folder. The separate
        // list keeps the order in which the folders were first seen, which a QHash does not.
        QHash<QString, QList<SamplePtr>> groups;
        for (const Moved& entry : moved) {
            const QString folder = PathNames::cleanParent(entry.from);
            if (!groups.contains(folder))
                folders.append(folder);
            groups[folder].append(entry.sample);
        }
        for (const QString& folder : folders) {
            // Only the samples are captured, not their present paths: the inverse asks each sample
            // for its url() when it runs.
            registerInverse(
                [samples = groups.value(folder), folder, library](LibraryFileOperations& operations, UndoManager::Origin origin) {
                    return operations.moveSamplesImpl(samples, folder, library, origin);
                },
                *undo);
        }
        undoManager_.setActionName(QStringLiteral("Move ")
                                    + (moved.size() == 1 ? QStringLiteral("File")
                                                         : QString::number(moved.size()) + QStringLiteral(" Files")));
        emit undoRegistered();
    }
}

// Unlike moving samples, a folder move is followed by a rescan of the whole library. The steps
// build on each other: move on disk, rekey the stores, rewrite the old samples' paths, rescan,
// then pair old samples with new ones by path.
QCoro::Task<> LibraryFileOperations::moveFolderImpl(QString folderURL, QString destinationURL, SampleLibraryPtr library,
                                                    Registration undo)
{
    QPointer<LibraryFileOperations> self(this);
    const QString folder = clean(folderURL);
    const QString destination = clean(destinationURL);
    LibraryAccess access(library->url());
    // The folder keeps its own name: moving "/Lib/A/Kicks" into "/Lib/B" gives the target
    // "/Lib/B/Kicks".
    const QString target = QDir(destination).filePath(PathNames::cleanName(folder));

    if (FileOperations::exists(target)) {
        // Dropped where it already is: nothing the user has to hear about.
        if (target == folder)
            reportLine(QStringLiteral("Folder already exists at destination"));
        else
            reportUserFailure(QStringLiteral("Folder already exists at destination"));
        co_return;
    }
    // With the present parent as destination the target is the folder itself, and the check above
    // has just found nothing there, so there is nothing to move.
    if (PathNames::cleanParent(folder) == destination)
        co_return;
    if (FileOperations::isInside(destination, folder)) {
        reportUserFailure(QStringLiteral("Cannot move folder into itself or its descendants"));
        co_return;
    }
    std::optional<QString> failed;
    // The destination is tested before the disk is touched: moveNoReplace is only reached when the
    // folder would stay within the library passed in.
    if (!FileOperations::isInside(destination, library->url()))
        failed = QStringLiteral("The destination is outside the library");
    else if (const FileResult moveFailure = FileOperations::moveNoReplace(folder, target))
        failed = moveFailure->text();
    if (failed) {
        reportUserFailure("Failed to move folder: ", *failed);
        co_return;
    }

    QCoro::Task<> rekeying = moveStoredEntriesUnderFolder(folder, target);
    co_await rekeying;
    if (!self)
        co_return;

    // The former samples get their new paths before the rescan because those paths are the key by
    // which they are matched afterwards. For a folder dropped from another library, no sample here
    // has the old prefix, so nothing is rewritten.
    rewriteMovedPaths(library->samples(), folder, target);
    // Collected now because the rescan replaces the library's samples. The slash in the prefix
    // keeps "/Lib/B/Kicks2/x.wav" out when the target is "/Lib/B/Kicks".
    QList<SamplePtr> moved;
    for (const SamplePtr& sample : library->samples())
        if (sample->url().startsWith(target + QLatin1Char('/')))
            moved.append(sample);
    QCoro::Task<> scanning = libraries_.rescan(library);
    co_await scanning;
    if (!self)
        co_return;
    // The rescan made new samples; the moved ones are found again by their new paths.
    QHash<QString, SamplePtr> rescanned;
    for (const SamplePtr& sample : library->samples())
        if (sample->url().startsWith(target + QLatin1Char('/')))
            rescanned.insert(sample->url(), sample);
    Replacements replaced;
    // A former sample is left out if the rescan produced none for its path, or if the library
    // still uses the very same object; in neither case is there a replacement to announce.
    for (const SamplePtr& sample : moved)
        if (const SamplePtr now = rescanned.value(sample->url()); now && now != sample)
            replaced.append({sample, now});
    emit relocated(library, folder, target, replaced);
    // A folder dropped from another library has left that one too: it would still list it.
    const SampleLibraryPtr source = libraryHolding(folder, library, libraries_.all());
    if (source) {
        QCoro::Task<> rescanning = libraries_.rescanFolder(PathNames::cleanParent(folder), source);
        co_await rescanning;
        if (!self)
            co_return;
    }

    if (undo) {
        // Undone, the folder goes back into the library it came from.
        registerInverse(
            [target, from = PathNames::cleanParent(folder), home = source ? source : library](
                LibraryFileOperations& operations, UndoManager::Origin origin) {
                return operations.moveFolderImpl(target, from, home, origin);
            },
            *undo);
        undoManager_.setActionName(QStringLiteral("Move Folder"));
        emit undoRegistered();
    }
}

SampleLibraryPtr LibraryFileOperations::libraryHolding(const QString& folder, const SampleLibraryPtr& library,
                                                      const QList<SampleLibraryPtr>& libraries)
{
    // A null result tells moveFolderImpl that the folder came from the same library, so there is
    // no second library to refresh.
    if (FileOperations::isInside(folder, library->url()))
        return nullptr;
    SampleLibraryPtr holder;
    // All matching candidates are ancestors of the same folder, so the longest path is the
    // deepest. For "/Music/Drums/Kicks", both "/Music" (6 characters) and "/Music/Drums" (12)
    // match, and the second wins whatever the order of the list.
    for (const SampleLibraryPtr& candidate : libraries) {
        if (FileOperations::isInside(folder, candidate->url())
            && (!holder || candidate->url().size() > holder->url().size()))
            holder = candidate;
    }
    return holder;
}

void LibraryFileOperations::rewriteMovedPaths(const QList<SamplePtr>& samples, const QString& oldFolderURL,
                                              const QString& newFolderURL)
{
    // The trailing slash limits the match to whole components. Moving "/Lib/A/Kicks" to
    // "/Lib/B/Kicks" turns "/Lib/A/Kicks/sub/x.wav" into "/Lib/B/Kicks/sub/x.wav", while
    // "/Lib/A/Kicks2/y.wav" keeps its path.
    const QString prefix = clean(oldFolderURL) + QLatin1Char('/');
    for (const SamplePtr& sample : samples) {
        const QString path = sample->url();
        if (path.startsWith(prefix))
            sample->setUrl(clean(newFolderURL) + QLatin1Char('/') + path.mid(prefix.size()));
    }
}

QCoro::Task<> LibraryFileOperations::createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                                                  bool registerUndo)
{
    QCoro::Task<> creating = createFolderImpl(std::move(parentURL), std::move(name), std::move(library),
                                              registration(registerUndo));
    co_await creating;
}

QCoro::Task<> LibraryFileOperations::deleteFolder(QString folderURL, SampleLibraryPtr library, bool registerUndo)
{
    QCoro::Task<> deleting = deleteFolderImpl(std::move(folderURL), std::move(library), registration(registerUndo));
    co_await deleting;
}

QCoro::Task<bool> LibraryFileOperations::trashItem(QString itemURL, SampleLibraryPtr library)
{
    QPointer<LibraryFileOperations> self(this);
    // Stays empty without a library, so a null library and a refused access end in the same
    // failure before anything is touched on disk.
    std::optional<LibraryAccess> access;
    if (library)
        access.emplace(library->url());
    if (!access || !access->granted()) {
        reportUserFailure(QStringLiteral("Failed to access security-scoped resource for delete"));
        co_return false;
    }
    // A large folder takes long to move where the Trash lies on another disk.
    QFuture<std::optional<QString>> moving =
        QtConcurrent::run(&BackgroundPools::fileWork(), [itemURL]() -> std::optional<QString> {
            QFile item(itemURL);
            if (item.moveToTrash())
                return std::nullopt;
            return item.errorString();
        });
    std::optional<QString> failure = co_await moving;
    // Such a path leads nowhere on purpose; the system's own reason would mislead.
    if (failure && PathNames::isUnreachable(itemURL))
        failure = unreadableNameReason();
    if (failure) {
        reportUserFailure("Failed to delete item: ", *failure);
        co_return false;
    }
    // The item is already in the Trash at this point, so the result stays true even when the
    // refresh is skipped because this object is gone or no rescan function was supplied.
    if (self && libraries_.rescanFolder) {
        QCoro::Task<> rescanning = libraries_.rescanFolder(PathNames::parent(itemURL), library);
        co_await rescanning;
    }
    co_return true;
}

QCoro::Task<> LibraryFileOperations::renameItem(QString oldURL, QString newURL, SampleLibraryPtr library, bool registerUndo)
{
    QCoro::Task<> renaming = renameItemImpl(std::move(oldURL), std::move(newURL), std::move(library),
                                            registration(registerUndo));
    co_await renaming;
}

QCoro::Task<> LibraryFileOperations::createFolderImpl(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                                                      Registration undo)
{
    const QString libraryURL = clean(library->url());
    LibraryAccess access(libraryURL);
    // Without a parent the folder is created directly in the library's root, so the isInside test
    // below has to accept the root itself.
    const QString parent = clean(parentURL.value_or(libraryURL));
    if (!FileOperations::isSafeName(name) || !FileOperations::isInside(parent, libraryURL)) {
        reportUserFailure("Failed to create folder: ", invalidName(name));
        co_return;
    }
    const QString url = QDir(parent).filePath(name);
    // An existing folder ends the call before any undo is recorded. Otherwise undoing would delete
    // a folder that this call had not created.
    if (FileOperations::exists(url))
        co_return;
    if (const FileResult failed = FileOperations::createFolders(url)) {
        reportUserFailure("Failed to create folder: ", failed->text());
        co_return;
    }

    const FileSystemItemPtr node = FileSystemItem::create(url, true);
    LibraryTree::placeTreeItem(library, node, parent);
    LibraryScanner::revalidateStructure(library);

    if (undo) {
        // By the time this is undone the folder may have been filled. deleteFolderImpl looks at it
        // again then, and moves a folder with contents to the Trash instead of removing it.
        registerInverse(
            [url, library](LibraryFileOperations& operations, UndoManager::Origin origin) {
                return operations.deleteFolderImpl(url, library, origin);
            },
            *undo);
        undoManager_.setActionName(QStringLiteral("Create Folder"));
        emit undoRegistered();
    }
}

QCoro::Task<> LibraryFileOperations::deleteFolderImpl(QString folderURL, SampleLibraryPtr library, Registration undo)
{
    const QString libraryURL = clean(library->url());
    LibraryAccess access(libraryURL);
    const QString folder = clean(folderURL);
    // Only a folder strictly inside the library is ever deleted.
    if (folder == libraryURL || !FileOperations::isInside(folder, libraryURL)) {
        reportUserFailure("Failed to delete folder: ", FileError(EACCES).text());
        co_return;
    }

    // The answer is remembered because it decides two things: how the folder is removed here, and
    // whether an inverse can be recorded at the end, when the folder can no longer be examined.
    const bool removedEmpty = isEmptyFolder(folder);
    if (removedEmpty) {
        // rmdir refuses a folder that gained contents meanwhile.
        if (::rmdir(QFile::encodeName(folder).constData()) != 0) {
            reportUserFailure("Failed to delete folder: ", FileError::last().text());
            co_return;
        }
    } else {
        QFile trashed(folder);
        if (!trashed.moveToTrash()) {
            reportUserFailure("Failed to delete folder: ", trashed.errorString());
            co_return;
        }
    }

    LibraryTree::removeTreeItem(library, folder);
    // Samples below the folder are dropped by prefix and the shortened list is set in one go. The
    // library's own list is not altered while it is being iterated.
    QList<SamplePtr> kept;
    const QString prefix = folder + QLatin1Char('/');
    for (const SamplePtr& sample : library->samples())
        if (!sample->url().startsWith(prefix))
            kept.append(sample);
    library->setSamples(kept);
    LibraryScanner::revalidateStructure(library);
    // Runs from the event loop, after the signal below has been delivered. It captures the store
    // function by copy and has no context object, so it still runs if this object is destroyed
    // first.
    QTimer::singleShot(0, [folder, metadataStore = metadataStore_] { metadataStore().removePitchesUnderFolder(folder); });
    emit relocated(library, folder, QString(), {});

    // The inverse can only create an empty folder, so it is recorded only when an empty one was
    // removed. A folder that went to the Trash with contents gets no undo step.
    if (removedEmpty && undo) {
        registerInverse(
            [parent = PathNames::cleanParent(folder), name = PathNames::cleanName(folder), library](LibraryFileOperations& operations,
                                                                         UndoManager::Origin origin) {
                return operations.createFolderImpl(parent, name, library, origin);
            },
            *undo);
        undoManager_.setActionName(QStringLiteral("Delete Folder"));
        emit undoRegistered();
    }
}

QCoro::Task<> LibraryFileOperations::renameItemImpl(QString oldURL, QString newURL, SampleLibraryPtr library,
                                                    Registration undo)
{
    QPointer<LibraryFileOperations> self(this);
    const QString libraryURL = clean(library->url());
    LibraryAccess access(libraryURL);
    if (clean(oldURL) == clean(newURL))
        co_return;
    // A rename stays in its folder: the new name is one safe component beside the old one.
    const QString folder = PathNames::cleanParent(oldURL);
    // What follows the old folder's path is the candidate name. Renaming "/Lib/A/x.wav" to
    // "/Lib/A/y.wav" gives "y.wav"; a new path in another folder gives an empty string, and the
    // message then shows the last component of the requested path instead.
    const QString newName = newURL.startsWith(folder + QLatin1Char('/')) ? newURL.mid(folder.size() + 1) : QString();
    if (!FileOperations::isSafeName(newName) || clean(oldURL) == libraryURL
        || !FileOperations::isInside(oldURL, libraryURL)) {
        reportUserFailure("Failed to rename item: ", invalidName(newName.isEmpty() ? PathNames::cleanName(newURL) : newName));
        co_return;
    }
    const QString from = clean(oldURL);
    const QString to = clean(newURL);
    if (const FileResult failed = FileOperations::moveNoReplace(from, to)) {
        reportUserFailure("Failed to rename item: ", PathNames::isUnreachable(from)
                                                         ? unreadableNameReason()
                                                         : failed->text());
        co_return;
    }
    // Serves files and folders alike, since handleFileRename finds out which one it has. It must
    // come after the disk rename, because it carries over a change already made.
    QCoro::Task<SamplePtr> carrying = handleFileRename(library, from, to);
    co_await carrying;
    if (!self)
        co_return;

    if (undo) {
        registerInverse(
            [from, to, library](LibraryFileOperations& operations, UndoManager::Origin origin) {
                // The inverse is the same rename with the paths swapped; run with the replayed
                // origin, it records the next inverse in turn.
                return operations.renameItemImpl(to, from, library, origin);
            },
            *undo);
        undoManager_.setActionName(QStringLiteral("Rename"));
        emit undoRegistered();
    }
}

QCoro::Task<SamplePtr> LibraryFileOperations::handleFileRename(SampleLibraryPtr library, QString oldURL, QString newURL)
{
    QPointer<LibraryFileOperations> self(this);
    // The tree decides whether the old path is a folder, so it must still hold the old path at
    // this point. A folder is handed over completely and the method returns at once, so the
    // iteration is not resumed after the suspension.
    for (const FileSystemItemPtr& item : library->rootItems()) {
        if (LibraryTree::containsFolder(item, oldURL)) {
            QCoro::Task<> carrying = handleFolderRename(library, oldURL, newURL);
            co_await carrying;
            co_return SamplePtr();
        }
    }
    QCoro::Task<> rekeying = moveStoredEntries(oldURL, newURL);
    co_await rekeying;
    if (!self)
        co_return SamplePtr();

    // The search and the replacement work on a local copy, which setSamples then hands back. Paths
    // are compared exactly, so oldURL must be spelled as the sample spells it; renameItemImpl
    // passes cleaned paths.
    QList<SamplePtr> samples = library->samples();
    const auto found = std::find_if(samples.begin(), samples.end(),
                                    [&](const SamplePtr& sample) { return sample->url() == oldURL; });
    // The stored entries have been carried over even so; only the model update and the signal are
    // left out for a file without a sample.
    if (found == samples.end())
        co_return SamplePtr();
    // Kept before its slot in the list is overwritten, because the signal has to name both the old
    // and the new sample.
    const SamplePtr former = *found;
    const SamplePtr replacement = makeReplacement(former, newURL, library);
    *found = replacement;
    library->setSamples(samples);

    LibraryTree::replaceTreeItem(library, oldURL, FileSystemItem::create(replacement));
    LibraryScanner::revalidateStructure(library);
    emit relocated(library, oldURL, newURL, {{former, replacement}});
    co_return replacement;
}

QCoro::Task<> LibraryFileOperations::handleFolderRename(SampleLibraryPtr library, QString oldURL, QString newURL)
{
    QPointer<LibraryFileOperations> self(this);
    QCoro::Task<> rekeying = moveStoredEntriesUnderFolder(oldURL, newURL);
    co_await rekeying;
    if (!self)
        co_return;

    const QString prefix = oldURL + QLatin1Char('/');
    QHash<QString, SamplePtr> samplesByPath;
    Replacements replaced;
    QList<SamplePtr> samples = library->samples();
    // Iterating by reference lets the assignment below replace the slot in the local copy. The
    // former pointer is saved first, for the pair that the signal reports.
    for (SamplePtr& sample : samples) {
        if (!sample->url().startsWith(prefix))
            continue;
        const QString path = newURL + QLatin1Char('/') + sample->url().mid(prefix.size());
        const SamplePtr former = sample;
        sample = makeReplacement(sample, path, library);
        samplesByPath.insert(path, sample);
        replaced.append({former, sample});
    }
    library->setSamples(samples);
    // The map from new path to new sample lets the tree be rebased onto the same objects the
    // library now lists, rather than onto the former ones.
    LibraryTree::rebaseTreeItems(library, oldURL, newURL, samplesByPath);
    LibraryScanner::revalidateStructure(library);
    emit relocated(library, oldURL, newURL, replaced);
}

QCoro::Task<> LibraryFileOperations::moveStoredEntries(QString from, QString to)
{
    // Members are read before the suspension: this object may be gone after it.
    const std::function<MetadataStore&()> metadataStore = metadataStore_;
    // The pitch and metadata entries wait until the cache has finished. They are moved after
    // resumption, through the local copy of the store function, so this part completes even
    // without the object.
    QFuture<bool> rekeying = analyzer_.cache().moveEntryAsync(from, to);
    co_await rekeying;
    metadataStore().movePitch(from, to);
    metadataStore().moveMetadata(from, to);
}

QCoro::Task<> LibraryFileOperations::moveStoredEntriesUnderFolder(QString from, QString to)
{
    const std::function<MetadataStore&()> metadataStore = metadataStore_;
    // Works like the single-file variant, with calls that cover everything below the folder, so
    // callers need not list its files.
    QFuture<void> rekeying = analyzer_.cache().moveEntriesAsync(from, to);
    co_await rekeying;
    metadataStore().movePitchesUnderFolder(from, to);
    metadataStore().moveMetadataUnderFolder(from, to);
}

SamplePtr LibraryFileOperations::makeReplacement(const SamplePtr& old, const QString& newURL,
                                                 const SampleLibraryPtr& library)
{
    // A rename leaves the audio data alone, so the measured properties and cue points are copied
    // instead of being read from the file again. Only the path differs, along with the findings
    // that depend on it.
    SamplePtr sample = Sample::create(newURL, old->libraryURL());
    sample->setSampleRate(old->sampleRate());
    sample->setBitDepth(old->bitDepth());
    sample->setChannelCount(old->channelCount());
    sample->setDuration(old->duration());
    sample->setFileSize(old->fileSize());
    sample->setIsAnalyzed(old->isAnalyzed());
    sample->setCuePoints(old->cuePoints());
    // A sample that was never validated stays that way. Otherwise filename findings are dropped,
    // as they judged the old name, and the new name is checked afresh; findings of other kinds are
    // kept. A sample with one filename issue and one other issue, renamed to a valid name, ends up
    // with just the other.
    if (const auto& validation = old->validation()) {
        QList<ValidationIssue> issues;
        for (const ValidationIssue& issue : validation->issues())
            if (issue.kind() != ValidationIssue::Kind::invalidFilename)
                issues.append(issue);
        QString relative = newURL;
        relative.remove(library->url() + QLatin1Char('/'));
        issues += library->collectionType().spec().validateFilename(QFileInfo(newURL).fileName(), relative);
        sample->setValidation(SampleValidation(issues));
    }
    return sample;
}
