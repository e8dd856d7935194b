/*
 * Creates, deletes and renames the folders and files of a library, and keeps what the program
 * knows about them in step. The public methods turn `registerUndo` into a Registration and await
 * the matching Impl, which works in a fixed order: check the paths, change the disk, then the
 * stored entries, sample list and tree. A refused or failed disk step is reported and ends the
 * operation before the library's own data is touched. An inverse calls the Impl directly with the
 * origin the undo manager hands it, so undoing goes through the same checks as doing.
 */
#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"
#include "model/metadata/MetadataStore.h"
#include "model/rules/CollectionRules.h"
#include "platform/FailureReport.h"
#include "platform/FileOperations.h"
#include "platform/FolderListing.h"
#include "platform/LibraryAccess.h"
#include "platform/PathNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <cerrno>


namespace {

// Works on the text alone: "/L/Kicks/" and "/L/Old/../Kicks" both become "/L/Kicks". The
// comparisons and prefix tests below need that one spelling; symbolic links are not resolved.
QString clean(const QString& path) { return QDir::cleanPath(path); }


// Empty, non-empty, or not listable (treated as non-empty: its contents are unknown).
bool isEmptyFolder(const QString& path)
{
    // A single entry settles the answer, so the callback stores false and returns it as well.
    bool empty = true;
    const FileResult failed = FolderListing::forEach(path, [&](const FolderEntry&) { return empty = false; });
    // Deletion depends on this answer: true leads to rmdir and an undoable step, false to the
    // trash.
    return empty && !failed;
}

QString invalidName(const QString& name) { return QStringLiteral("Invalid name \"%1\"").arg(name); }

} // namespace

// The arguments come by value because the coroutine's frame must own them: a reference could
// outlive the caller's object once the work is suspended.
QCoro::Task<> LibraryManager::createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                                           bool registerUndo)
{
    QCoro::Task<> creating = createFolderImpl(std::move(parentURL), std::move(name), std::move(library),
                                              registration(registerUndo));
    co_await creating;
}

QCoro::Task<> LibraryManager::deleteFolder(QString folderURL, SampleLibraryPtr library, bool registerUndo)
{
    QCoro::Task<> deleting = deleteFolderImpl(std::move(folderURL), std::move(library), registration(registerUndo));
    co_await deleting;
}

QCoro::Task<> LibraryManager::renameItem(QString oldURL, QString newURL, SampleLibraryPtr library, bool registerUndo)
{
    QCoro::Task<> renaming = renameItemImpl(std::move(oldURL), std::move(newURL), std::move(library),
                                            registration(registerUndo));
    co_await renaming;
}

QCoro::Task<> LibraryManager::createFolderImpl(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                                               Registration undo)
{
    const QString libraryURL = clean(library->url());
    LibraryAccess access(libraryURL);
    // Without a parent the folder goes to the top level. isInside has to accept the library's own
    // folder for that, as the check below runs in this case too.
    const QString parent = clean(parentURL.value_or(libraryURL));
    if (!FileOperations::isSafeName(name) || !FileOperations::isInside(parent, libraryURL)) {
        reportFailure("Failed to create folder: ", invalidName(name));
        co_return;
    }
    const QString url = QDir(parent).filePath(name);
    // An existing folder or file of that name ends the call silently: no tree item is added twice,
    // and no undo step is registered that would delete something not created here.
    if (FileOperations::exists(url))
        co_return;
    if (const FileResult failed = FileOperations::createFolders(url)) {
        reportFailure("Failed to create folder: ", failed->text());
        co_return;
    }

    // The new folder has no samples yet, so only the tree changes and the sample list stays as it
    // is.
    const FileSystemItemPtr node = FileSystemItem::create(url, true);
    placeTreeItem(library, node, parent);
    revalidateStructure(library);

    if (undo) {
        registerInverse(
            [url, library](LibraryManager& manager, UndoManager::Origin origin) {
                return manager.deleteFolderImpl(url, library, origin);
            },
            *undo);
        undoManager_->setActionName(QStringLiteral("Create Folder"));
        updateUndoState();
    }
}

QCoro::Task<> LibraryManager::deleteFolderImpl(QString folderURL, SampleLibraryPtr library, Registration undo)
{
    const QString libraryURL = clean(library->url());
    LibraryAccess access(libraryURL);
    const QString folder = clean(folderURL);
    // Only a folder strictly inside the library is ever deleted.
    if (folder == libraryURL || !FileOperations::isInside(folder, libraryURL)) {
        reportFailure("Failed to delete folder: ", FileError(EACCES).text());
        co_return;
    }

    // Asked before anything is removed, because the answer is needed again at the end, when the
    // folder can no longer be listed.
    const bool removedEmpty = isEmptyFolder(folder);
    if (removedEmpty) {
        // rmdir refuses a folder that gained contents meanwhile.
        if (::rmdir(QFile::encodeName(folder).constData()) != 0) {
            reportFailure("Failed to delete folder: ", FileError::last().text());
            co_return;
        }
    } else {
        QFile trashed(folder);
        if (!trashed.moveToTrash()) {
            reportFailure("Failed to delete folder: ", trashed.errorString());
            co_return;
        }
    }

    removeTreeItem(library, folder);
    QList<SamplePtr> kept;
    // The slash keeps neighbours apart: deleting "/L/Kick" drops "/L/Kick/a.wav" from the list but
    // keeps "/L/Kicks/a.wav".
    const QString prefix = folder + QLatin1Char('/');
    for (const SamplePtr& sample : library->samples())
        if (!sample->url().startsWith(prefix))
            kept.append(sample);
    library->setSamples(kept);
    revalidateStructure(library);
    // Runs from the event loop after this call has moved on. It captures only the path, so it does
    // not depend on the manager still being there.
    QTimer::singleShot(0, [folder] { MetadataStore::shared().removePitchesUnderFolder(folder); });

    // Only an empty folder can be brought back by creating it again, so a trashed one gets no undo
    // step. For "/L/Drums/Empty" the inverse creates "Empty" in "/L/Drums".
    if (removedEmpty && undo) {
        registerInverse(
            [parent = PathNames::cleanParent(folder), name = PathNames::cleanName(folder), library](LibraryManager& manager,
                                                                         UndoManager::Origin origin) {
                return manager.createFolderImpl(parent, name, library, origin);
            },
            *undo);
        undoManager_->setActionName(QStringLiteral("Delete Folder"));
        updateUndoState();
    }
}

QCoro::Task<> LibraryManager::renameItemImpl(QString oldURL, QString newURL, SampleLibraryPtr library,
                                             Registration undo)
{
    QPointer<LibraryManager> self(this);
    const QString libraryURL = clean(library->url());
    LibraryAccess access(libraryURL);
    if (clean(oldURL) == clean(newURL))
        co_return;
    // A rename stays in its folder: the new name is one safe component beside the old one.
    const QString folder = PathNames::cleanParent(oldURL);
    // With "/L/Kicks/a.wav" renamed to "/L/Kicks/b.wav", the folder has 8 characters and mid(9)
    // gives "b.wav". A new path in another folder leaves the name empty, and the message below
    // then shows the last part of `newURL` instead.
    const QString newName = newURL.startsWith(folder + QLatin1Char('/')) ? newURL.mid(folder.size() + 1) : QString();
    // The library's own folder is tested separately, since isInside counts it as inside.
    if (!FileOperations::isSafeName(newName) || clean(oldURL) == libraryURL
        || !FileOperations::isInside(oldURL, libraryURL)) {
        reportFailure("Failed to rename item: ", invalidName(newName.isEmpty() ? PathNames::cleanName(newURL) : newName));
        co_return;
    }
    const QString from = clean(oldURL);
    const QString to = clean(newURL);
    // The disk decides first: if the move fails, stored entries, list and tree still describe the
    // old name, which is still the right one.
    if (const FileResult failed = FileOperations::moveNoReplace(from, to)) {
        reportFailure("Failed to rename item: ", failed->text());
        co_return;
    }
    QCoro::Task<SamplePtr> carrying = handleFileRename(library, from, to);
    co_await carrying;
    // The manager may have been destroyed during the wait, and the undo members below belong to
    // it.
    if (!self)
        co_return;

    if (undo) {
        // The inverse is the same rename with both paths swapped, so it passes the same checks
        // when it runs.
        registerInverse(
            [from, to, library](LibraryManager& manager, UndoManager::Origin origin) {
                return manager.renameItemImpl(to, from, library, origin);
            },
            *undo);
        undoManager_->setActionName(QStringLiteral("Rename"));
        updateUndoState();
    }
}

// Carries a rename already made on disk into the stored entries, the list and the tree. Returns
// the new sample for a file, and null for a folder, for a file the list does not hold, or when the
// manager is gone.
QCoro::Task<SamplePtr> LibraryManager::handleFileRename(SampleLibraryPtr library, QString oldURL, QString newURL)
{
    QPointer<LibraryManager> self(this);
    for (const FileSystemItemPtr& item : library->rootItems()) {
        // The tree tells whether the old path was a folder; the disk no longer can, as nothing is
        // left under that name.
        if (containsFolder(item, oldURL)) {
            QCoro::Task<> carrying = handleFolderRename(library, oldURL, newURL);
            co_await carrying;
            co_return SamplePtr();
        }
    }
    QCoro::Task<> rekeying = moveStoredEntries(oldURL, newURL);
    co_await rekeying;
    if (!self)
        co_return SamplePtr();

    QList<SamplePtr> samples = library->samples();
    // The search runs on a local copy, so the library keeps its old list until setSamples hands
    // over the changed one.
    const auto found = std::find_if(samples.begin(), samples.end(),
                                    [&](const SamplePtr& sample) { return sample->url() == oldURL; });
    if (found == samples.end())
        co_return SamplePtr();
    const SamplePtr replacement = makeReplacement(*found, newURL, library);
    *found = replacement;
    library->setSamples(samples);

    // The tree item is made from the same replacement that went into the list, so both refer to
    // one sample.
    replaceTreeItem(library, oldURL, FileSystemItem::create(replacement));
    revalidateStructure(library);
    co_return replacement;
}

QCoro::Task<> LibraryManager::handleFolderRename(SampleLibraryPtr library, QString oldURL, QString newURL)
{
    QPointer<LibraryManager> self(this);
    QCoro::Task<> rekeying = moveStoredEntriesUnderFolder(oldURL, newURL);
    co_await rekeying;
    if (!self)
        co_return;

    // As in a deletion, the slash limits the match to paths below the folder.
    const QString prefix = oldURL + QLatin1Char('/');
    QHash<QString, SamplePtr> samplesByPath;
    QList<SamplePtr> samples = library->samples();
    for (SamplePtr& sample : samples) {
        if (!sample->url().startsWith(prefix))
            continue;
        // Only the leading part changes: with "/L/A" renamed to "/L/B", "/L/A/x/k.wav" keeps
        // "x/k.wav" and becomes "/L/B/x/k.wav".
        const QString path = newURL + QLatin1Char('/') + sample->url().mid(prefix.size());
        sample = makeReplacement(sample, path, library);
        // Keyed by the new path, so that the tree can be given the very samples that now stand in
        // the list.
        samplesByPath.insert(path, sample);
    }
    library->setSamples(samples);
    rebaseTreeItems(library, oldURL, newURL, samplesByPath);
    revalidateStructure(library);
}

// Moves what is stored under a file's path: the analysis cache entry first, then pitch and
// metadata. After the wait only shared stores are used and no member, so the check for a vanished
// manager is left to the callers.
QCoro::Task<> LibraryManager::moveStoredEntries(QString from, QString to)
{
    QFuture<bool> rekeying = AudioAnalyzer::shared().cache().moveEntryAsync(from, to);
    co_await rekeying;
    MetadataStore::shared().movePitch(from, to);
    MetadataStore::shared().moveMetadata(from, to);
}

QCoro::Task<> LibraryManager::moveStoredEntriesUnderFolder(QString from, QString to)
{
    QFuture<void> rekeying = AudioAnalyzer::shared().cache().moveEntriesAsync(from, to);
    co_await rekeying;
    MetadataStore::shared().movePitchesUnderFolder(from, to);
    MetadataStore::shared().moveMetadataUnderFolder(from, to);
}

void LibraryManager::placeTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item,
                                   const QString& parentURL)
{
    // Both sides are cleaned, so a trailing slash cannot send a top-level item to insertTreeItem.
    if (clean(parentURL) != clean(library->url())) {
        insertTreeItem(library, item, parentURL);
        return;
    }
    // The top level is the library's own list: insertTreeItem never adds there.
    QList<FileSystemItemPtr> items = library->rootItems();
    items.append(item);
    sortTreeItems(items);
    library->setRootItems(items);
}

// Builds a sample for the new path and copies over what was learned from the file's contents,
// which a rename leaves alone, so no new analysis is needed.
SamplePtr LibraryManager::makeReplacement(const SamplePtr& old, const QString& newURL,
                                          const SampleLibraryPtr& library) const
{
    SamplePtr sample = Sample::create(newURL, old->libraryURL());
    sample->setSampleRate(old->sampleRate());
    sample->setBitDepth(old->bitDepth());
    sample->setChannelCount(old->channelCount());
    sample->setDuration(old->duration());
    sample->setFileSize(old->fileSize());
    sample->setIsAnalyzed(old->isAnalyzed());
    sample->setCuePoints(old->cuePoints());
    // Issues about the old filename are dropped and the new name is checked afresh; the others
    // carry over. A sample that was never validated stays so.
    if (const auto& validation = old->validation()) {
        QList<ValidationIssue> issues;
        for (const ValidationIssue& issue : validation->issues())
            if (issue.kind() != ValidationIssue::Kind::invalidFilename)
                issues.append(issue);
        // The filename rules also get the path within the library: "/L/Kicks/b.wav" in library
        // "/L" becomes "Kicks/b.wav".
        QString relative = newURL;
        relative.remove(library->url() + QLatin1Char('/'));
        issues += library->collectionType().spec().validateFilename(QFileInfo(newURL).fileName(), relative);
        sample->setValidation(SampleValidation(issues));
    }
    return sample;
}
