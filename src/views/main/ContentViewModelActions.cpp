// The sidebar's folder choice, the toolbar's actions and the jump to a related sample.

#include "views/main/ContentViewModel.h"

#include "audio/player/AudioPlayer.h"
#include "library/manager/LibraryManager.h"

#include <QPointer>

// --- the sidebar's state callback ------------------------------------------------------------------------

void ContentViewModel::selectFolder(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    libraryManager_.setSelectedLibrary(library);
    sidebarFolderSelection_->select(library, folder);
    // While navigateToSample holds the flag, the selection is left alone, because the jump sets
    // its own from a queued call and a reset here could undo it.
    if (!isNavigatingProgrammatically_) {
        setSelectedSampleIDs({});
        setSelectedFolderItem(nullptr);
        setInspectedSample(nullptr);
    }
}

// --- toolbar and the related-sample jump --------------------------------------------------------------

void ContentViewModel::refresh()
{
    libraryRequests_->rescanLibrary();
}

// Looks the path up by exact match in every library's samples and takes the first hit. An unknown
// path returns before any state has changed.
void ContentViewModel::navigateToSample(const QString& path)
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
        // The inner break leaves only the current library's samples; this one ends the search over
        // libraries.
        if (sample)
            break;
    }
    if (!sample)
        return;

    // Raised before the library and folder change, so that selectFolder does not clear the
    // selection while the jump is under way.
    setIsNavigatingProgrammatically(true);
    libraryManager_.setSelectedLibrary(library);
    setBrowseFilter(BrowseFilter::none());
    // The set is copied, extended and written back, so libraries and folders the user has already
    // opened stay open.
    QSet<QString> libraries = sidebarExpansion_->expandedLibraryPaths();
    libraries.insert(library->url());
    sidebarExpansion_->setExpandedLibraryPaths(libraries);
    const FolderPath found = findFolderPath(sample, library->rootItems());
    QSet<QString> folders = sidebarExpansion_->expandedFolders();
    for (const QString& id : found.ids)
        folders.insert(id);
    sidebarExpansion_->setExpandedFolders(folders);
    sidebarFolderSelection_->select(library, found.folder);
    setSelectedFolderItem(nullptr);
    if (found.folder)
        sidebarExpansion_->setScrollToFolderID(found.folder->id());
    setShowingInspector(true);

    // The selection waits a turn of the event loop, after the columns have taken the new
    // library; the flag falls a turn after that.
    QMetaObject::invokeMethod(
        this,
        [this, sample] {
            // The lambda holds its own copy of the sample pointer, since the local one is gone by
            // the time this runs.
            setSelectedSampleIDs({sample->id()});
            setScrollToSampleID(sample->id());
            setInspectedSample(sample);
            QMetaObject::invokeMethod(
                this, [this] { setIsNavigatingProgrammatically(false); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Depth-first search for the folder that directly holds the sample, matched by id, with the ids of
// all folders from the top down to it. For a sample in B inside A, the outer call passes [A] down
// and the inner one returns B with [A, B]. A sample lying directly among the top items has no
// folder, so the result is empty.
ContentViewModel::FolderPath ContentViewModel::findFolderPath(const SamplePtr& sample,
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
