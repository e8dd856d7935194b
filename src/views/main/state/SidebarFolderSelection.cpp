#include "views/main/state/SidebarFolderSelection.h"

#include "library/manager/LibraryManager.h"
#include "library/services/LibraryTree.h"

SidebarFolderSelection::SidebarFolderSelection(LibraryManager& libraryManager, QObject* parent)
    : QObject(parent), libraryManager_(libraryManager)
{
}

void SidebarFolderSelection::select(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    if (remember(library, folder))
        resolve();
}

bool SidebarFolderSelection::remember(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    std::optional<FolderReference> reference;
    if (library && folder)
        reference = FolderReference{library->id(), folder->id()};
    if (reference == reference_)
        return false;
    reference_ = reference;
    return true;
}

void SidebarFolderSelection::resolve()
{
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    folders_.clear();

    FileSystemItemPtr resolved;
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    if (reference_ && library && library->id() == reference_->libraryID) {
        const auto again = [this] { resolve(); };
        // A rescan may replace nodes without a change of ids, which notifies no list: the end of
        // a scan and a new structure check, which every rescan makes, are heard as well.
        for (auto signal : {&SampleLibrary::rootItemsChanged, &SampleLibrary::samplesChanged,
                            &SampleLibrary::isScanningChanged, &SampleLibrary::structureValidationChanged})
            connections_.append(connect(library.get(), signal, this, again));
        // Replacing or removing any folder on the way down may change the answer.
        folders_.watch(library, this, again);
        resolved = LibraryTree::folderAt(reference_->path, library->rootItems());
    }
    if (resolved == folder_)
        return;
    folder_ = resolved;
    emit folderChanged();
}
