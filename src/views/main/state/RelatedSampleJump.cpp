#include "views/main/state/RelatedSampleJump.h"

#include "library/manager/LibraryManager.h"
#include "views/main/SidebarExpansion.h"
#include "views/main/state/BrowseOptions.h"
#include "views/main/state/SidebarFolderSelection.h"
#include "views/main/state/WindowSelection.h"

#include <utility>

void RelatedSampleJump::navigateToSample(const QString& path)
{
    SampleLibraryPtr library;
    SamplePtr sample;
    for (const SampleLibraryPtr& candidate : libraryManager_.libraries()) {
        if ((sample = candidate->pathIndex().sampleAt(path))) {
            library = candidate;
            break;
        }
    }
    if (!sample)
        return;

    isNavigatingProgrammatically_ = true;
    ++samplesOnTheirWay_;
    const FolderPath found = findFolderPath(sample, library->rootItems());
    // Named before the library is selected, which resolves it: the library's previous folder,
    // perhaps a large one, is then never inspected only to be replaced in the same turn.
    SidebarFolderSelection& folderSelection = *window_.folderSelection;
    const bool folderChanged = folderSelection.remember(library, found.folder);
    libraryManager_.setSelectedLibrary(library);
    window_.browseOptions->setBrowseFilter(BrowseFilter::none());
    SidebarExpansion& expansion = *window_.expansion;
    QSet<QString> libraries = expansion.expandedLibraryPaths();
    libraries.insert(library->url());
    expansion.setExpandedLibraryPaths(libraries);
    QSet<QString> folders = expansion.expandedFolders();
    for (const QString& id : found.ids)
        folders.insert(id);
    expansion.setExpandedFolders(folders);
    // Within the same library nothing has resolved it yet.
    if (folderChanged)
        folderSelection.resolve();
    window_.selection->setSelectedFolderItem(nullptr);
    if (found.folder)
        expansion.setScrollToFolderID(found.folder->id());
    window_.showInspector();

    // The selection waits a turn of the event loop, after the columns have taken the new
    // library; the flag falls a turn after that.
    QMetaObject::invokeMethod(
        window_.context,
        [this, sample] {
            --samplesOnTheirWay_;
            window_.selection->setSelectedSampleIDs({sample->id()});
            window_.scrollToSample(sample->id());
            window_.selection->setInspectedSample(sample);
            QMetaObject::invokeMethod(
                window_.context, [this] { isNavigatingProgrammatically_ = false; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

namespace {

bool holdsSample(const FileSystemItem& folder, const QUuid& sampleID)
{
    for (const FileSystemItemPtr& child : *folder.children()) {
        if (!child->isFolder() && child->sample() && child->sample()->id() == sampleID)
            return true;
    }
    return false;
}

// The trail grows and shrinks with the walk: one list for the whole search, not one per folder.
FileSystemItemPtr folderHolding(const QUuid& sampleID, const QList<FileSystemItemPtr>& items, QStringList& trail)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item->isFolder() || !item->children())
            continue;
        trail.append(item->id());
        if (holdsSample(*item, sampleID))
            return item;
        if (FileSystemItemPtr found = folderHolding(sampleID, *item->children(), trail))
            return found;
        trail.removeLast();
    }
    return {};
}

// In a tree as a scan makes it, the folders holding a file are those whose paths start its
// path: the walk goes down them alone instead of through every folder.
FileSystemItemPtr folderOnPath(const Sample& sample, const QList<FileSystemItemPtr>& items, QStringList& trail)
{
    const QString& path = sample.url();
    const QList<FileSystemItemPtr>* level = &items;
    while (level) {
        const QList<FileSystemItemPtr>* next = nullptr;
        for (const FileSystemItemPtr& item : *level) {
            const QString& id = item->id();
            if (!item->isFolder() || !item->children() || path.size() <= id.size() || path.at(id.size()) != u'/'
                || !path.startsWith(id))
                continue;
            trail.append(id);
            if (holdsSample(*item, sample.id()))
                return item;
            next = &*item->children();
            break;
        }
        level = next;
    }
    return {};
}

} // namespace

RelatedSampleJump::FolderPath RelatedSampleJump::findFolderPath(const SamplePtr& sample,
                                                                const QList<FileSystemItemPtr>& items,
                                                                const QStringList& path)
{
    QStringList trail = path;
    FileSystemItemPtr folder = folderOnPath(*sample, items, trail);
    if (!folder) {
        // A tree whose paths do not nest (made by hand) is searched whole.
        trail = path;
        folder = folderHolding(sample->id(), items, trail);
    }
    if (!folder)
        return {};
    return {std::move(folder), std::move(trail)};
}
