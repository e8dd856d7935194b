#include "views/main/state/RelatedSampleJump.h"

#include "library/manager/LibraryManager.h"
#include "views/main/ContentViewState.h"

void RelatedSampleJump::navigateToSample(const QString& path)
{
    SampleLibraryPtr library;
    SamplePtr sample;
    for (const SampleLibraryPtr& candidate : libraryManager_.libraries()) {
        for (const SamplePtr& each : candidate->samples()) {
            if (each->url() == path) {
                library = candidate;
                sample = each;
                break;
            }
        }
        if (sample)
            break;
    }
    if (!sample)
        return;

    isNavigatingProgrammatically_ = true;
    libraryManager_.setSelectedLibrary(library);
    window_.browseOptions().setBrowseFilter(BrowseFilter::none());
    SidebarExpansion& expansion = window_.sidebarExpansion();
    QSet<QString> libraries = expansion.expandedLibraryPaths();
    libraries.insert(library->url());
    expansion.setExpandedLibraryPaths(libraries);
    const FolderPath found = findFolderPath(sample, library->rootItems());
    QSet<QString> folders = expansion.expandedFolders();
    for (const QString& id : found.ids)
        folders.insert(id);
    expansion.setExpandedFolders(folders);
    window_.sidebarFolderSelection().select(library, found.folder);
    window_.selection().setSelectedFolderItem(nullptr);
    if (found.folder)
        expansion.setScrollToFolderID(found.folder->id());
    window_.setShowingInspector(true);

    // The selection waits a turn of the event loop, after the columns have taken the new
    // library; the flag falls a turn after that.
    QMetaObject::invokeMethod(
        &window_,
        [this, sample] {
            window_.selection().setSelectedSampleIDs({sample->id()});
            window_.setScrollToSampleID(sample->id());
            window_.selection().setInspectedSample(sample);
            QMetaObject::invokeMethod(
                &window_, [this] { isNavigatingProgrammatically_ = false; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

RelatedSampleJump::FolderPath RelatedSampleJump::findFolderPath(const SamplePtr& sample,
                                                                const QList<FileSystemItemPtr>& items,
                                                                const QStringList& path)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item->isFolder() || !item->children())
            continue;
        const QStringList here = path + QStringList{item->id()};
        for (const FileSystemItemPtr& child : *item->children()) {
            if (!child->isFolder() && child->sample() && child->sample()->id() == sample->id())
                return {item, here};
        }
        if (FolderPath found = findFolderPath(sample, *item->children(), here); found.folder)
            return found;
    }
    return {};
}
