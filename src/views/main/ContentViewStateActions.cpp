// The sidebar's folder choice and the toolbar's actions.

#include "views/main/ContentViewModel.h"

#include "library/manager/LibraryManager.h"

// --- the sidebar's state callback ------------------------------------------------------------------------

void ContentViewModel::selectFolder(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    libraryManager_.setSelectedLibrary(library);
    sidebarFolderSelection_->select(library, folder);
    if (!relatedSampleJump_->isNavigatingProgrammatically()) {
        selection_->setSelectedSampleIDs({});
        selection_->setSelectedFolderItem(nullptr);
        selection_->setInspectedSample(nullptr);
    }
}

// --- toolbar --------------------------------------------------------------

void ContentViewModel::refresh()
{
    libraryRequests_->rescanLibrary();
}
