/*
 * Decides what a drop on a sidebar row does and calls the matching callback of its
 * SidebarDropTarget. performDrop() splits the two paths: samples dragged inside the application
 * are known from the shared SampleDragState and handled before it returns, while other payloads go
 * to readDroppedItems(), a coroutine that resolves the item providers and calls the target later.
 * There a folder comes before a sample, and a sample before files. A callback left empty in the
 * target turns its kind of drop into nothing, so each one is tested before it is called.
 */
#include "views/main/sidebar/SidebarDropDelegate.h"

#include "library/manager/LibraryManager.h"
#include "model/library/FolderTransferable.h"
#include "platform/FileOperations.h"
#include "platform/PathNames.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/DropResolver.h"

#include <QDir>

namespace SidebarDropDelegate {

using DropTarget = SidebarDropTarget;

const QStringList& acceptedTypes()
{
    static const QStringList types{DragTypes::json, DragTypes::fileURL, DragTypes::plainText, folderTransferType()};
    return types;
}

namespace {

// The samples of sample libraries anywhere inside the folder, in their library's order.
QList<QUuid> sampleLibrarySamplesIn(const QString& folder, const QList<SampleLibraryPtr>& libraries)
{
    QList<QUuid> ids;
    for (const SampleLibraryPtr& library : libraries) {
        // Only a sample library that holds the folder can contribute, so collections and unrelated
        // libraries are passed over without walking their samples.
        if (!library->isMasterLibrary() || !FileOperations::isInside(folder, library->url()))
            continue;
        // The trailing slash keeps out siblings that share a prefix: for "/A/Kick" the test is
        // "/A/Kick/", which "/A/Kicks/x.wav" does not match.
        const QString inside = folder + QLatin1Char('/');
        for (const SamplePtr& sample : library->samples())
            if (sample->url().startsWith(inside))
                ids << sample->id();
    }
    return ids;
}

// A folder payload: moved here, or nothing when it would go into itself or stay put. A folder
// of another library is copied into a collection, as its samples would be: a move would take
// the unconverted originals out of the library they belong to.
void dropFolder(const DropTarget& target, const QString& source, const QList<SampleLibraryPtr>& libraries)
{
    // Dropping "/A/Kicks" on "/A/Kicks/Old" would move it into itself, and on "/A" would leave it
    // where it is. cleanPath() drops a trailing slash, so "/A/" still counts as the same parent.
    if (FileOperations::isInside(target.destinationURL, source)
        || PathNames::cleanParent(source) == QDir::cleanPath(target.destinationURL))
        return;
    // Once this branch is taken there is no falling back to the move: a foreign folder without
    // sample-library samples does nothing.
    if (target.onSamplesDrop && !FileOperations::isInside(source, target.library->url())) {
        if (const QList<QUuid> ids = sampleLibrarySamplesIn(source, libraries); !ids.isEmpty())
            target.onSamplesDrop(target.destinationURL, ids);
    } else if (target.onMoveFolderToFolder) {
        target.onMoveFolderToFolder(source, target.destinationURL);
    }
}

} // namespace

bool validateDrop(const QStringList& offered)
{
    // An in-application drag is accepted whatever types it offers, because performDrop() takes its
    // samples from the drag state and not from the providers.
    if (!SampleDragState::shared().draggedSampleIDs().isEmpty())
        return true;
    const QStringList& types = acceptedTypes();
    return std::any_of(types.cbegin(), types.cend(), [&](const QString& type) { return DragTypes::offered(offered, type); });
}

Qt::DropAction proposal()
{
    return SampleDragState::shared().draggedSampleIDs().isEmpty() ? Qt::CopyAction : Qt::MoveAction;
}

bool performDrop(const DropTarget& target, const QList<ItemProviderPtr>& providers, LibraryManager* manager)
{
    const QList<QUuid> ids = SampleDragState::shared().draggedSampleIDs();
    if (ids.isEmpty()) {
        QCoro::Task<> reading = readDroppedItems(target, providers, QPointer<LibraryManager>(manager));
        Q_UNUSED(reading); // a dropped task runs on to its end
        return false;
    }
    // The copy callback wins when set. Otherwise the samples are moved, but only on a folder row
    // and only those found in the row's own library; ids from elsewhere are dropped. The result is
    // true even if neither applies.
    if (target.onSamplesDrop) {
        target.onSamplesDrop(target.destinationURL, ids);
    } else if (target.folder && target.onMoveToFolder) {
        QList<SamplePtr> samples;
        for (const SamplePtr& sample : target.library->samples())
            if (ids.contains(sample->id()))
                samples << sample;
        if (!samples.isEmpty())
            target.onMoveToFolder(samples, target.destinationURL);
    }
    return true;
}

QCoro::Task<> readDroppedItems(DropTarget target, QList<ItemProviderPtr> providers, QPointer<LibraryManager> manager)
{
    // The parameters are taken by value since the caller returns while this still runs. The
    // manager is a QPointer, tested again after the wait because it may be gone by then.
    DropResolver::Rules rules;
    rules.folderType = DragTypes::json;
    rules.folderFlagRequired = true;
    rules.libraries = manager ? manager->libraries() : QList<SampleLibraryPtr>{};
    rules.samples = target.library->samples();
    rules.textNamesSample = true;
    rules.acceptedTypes = acceptedTypes();
    // Lives in the coroutine's frame until the import below has been awaited, so files it holds
    // are still there while being imported.
    TemporaryCopies copies;
    QCoro::Task<DropResolver::Resolution> resolving = DropResolver::resolve(std::move(providers), rules, &copies);
    const DropResolver::Resolution drop = co_await resolving;
    if (drop.folder) {
        dropFolder(target, *drop.folder, manager ? manager->libraries() : QList<SampleLibraryPtr>{});
    } else if (drop.sample) {
        if (target.onMoveToFolder)
            target.onMoveToFolder({drop.sample}, target.destinationURL);
    } else if (!drop.files.isEmpty() && target.onImportToFolder) {
        QCoro::Task<> importing = target.onImportToFolder(drop.files, target.destinationURL);
        co_await importing;
    }
}

} // namespace SidebarDropDelegate
