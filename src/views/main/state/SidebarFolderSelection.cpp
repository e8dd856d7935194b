#include "views/main/state/SidebarFolderSelection.h"

#include "library/manager/LibraryManager.h"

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

    FileSystemItemPtr resolved;
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    if (reference_ && library && library->id() == reference_->libraryID) {
        const QString& path = reference_->path;
        const auto again = [this] { resolve(); };
        // A rescan may replace nodes without a change of ids, which notifies no list: the end of
        // a scan and a new structure check, which every rescan makes, are heard as well.
        for (auto signal : {&SampleLibrary::rootItemsChanged, &SampleLibrary::samplesChanged,
                            &SampleLibrary::isScanningChanged, &SampleLibrary::structureValidationChanged})
            connections_.append(connect(library.get(), signal, this, again));
        // Down the folders whose path leads to the wanted one; each list on the way is
        // watched, since replacing or removing any node on it may change the answer.
        const QList<FileSystemItemPtr>* level = &library->rootItems();
        while (level && !resolved) {
            const QList<FileSystemItemPtr>* next = nullptr;
            for (const FileSystemItemPtr& item : *level) {
                if (!item->isFolder() || !item->children())
                    continue;
                if (item->id() == path) {
                    resolved = item;
                    break;
                }
                if (path.startsWith(item->id()) && path.at(item->id().size()) == u'/') {
                    connections_.append(connect(item->notifier(), &FileSystemItemNotifier::childrenChanged, this, again));
                    next = &*item->children();
                    break;
                }
            }
            level = next;
        }
    }
    if (resolved == folder_)
        return;
    folder_ = resolved;
    emit folderChanged();
}
