// The sidebar's folder choice and the toolbar's actions.

#include "views/main/ContentViewState.h"

#include "library/manager/LibraryManager.h"

// --- the sidebar's state callback ------------------------------------------------------------------------

void ContentViewState::selectFolder(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    libraryManager_.setSelectedLibrary(library);
    sidebarFolderSelection_->select(library, folder);
    // While the related-sample jump navigates, the selection, the browser's folder and the
    // inspected sample stay as they are, so that choosing the folder on its way does not wipe what
    // it set. Otherwise all three belong to the folder just left and are cleared.
    if (!relatedSampleJump_->isNavigatingProgrammatically()) {
        selection_->setSelectedSampleIDs({});
        selection_->setSelectedFolderItem(nullptr);
        selection_->setInspectedSample(nullptr);
    }
}

// --- toolbar --------------------------------------------------------------

void ContentViewState::refresh()
{
    libraryRequests_->rescanLibrary();
}
