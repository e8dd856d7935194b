#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/SampleLibrary.h"
#include "views/common/FolderTreeWatch.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class LibraryManager;

// The folder chosen in the sidebar, remembered by library and path, not by node: a rescan
// replaces nodes and another library may become the selected one. It stands for the node at
// that path in the selected library's current tree, and for none when the selected library is
// another one or has no folder there. Main thread only.
class SidebarFolderSelection : public QObject {
    Q_OBJECT
public:
    struct FolderReference {
        QUuid libraryID;
        QString path;
        bool operator==(const FolderReference&) const = default;
    };

    explicit SidebarFolderSelection(LibraryManager& libraryManager, QObject* parent = nullptr);

    const std::optional<FolderReference>& reference() const { return reference_; }
    // The node the reference stands for now, or none.
    const FileSystemItemPtr& folder() const { return folder_; }
    // No library or no folder: none.
    void select(const SampleLibraryPtr& library, const FileSystemItemPtr& folder);
    // The same reference, found at the next resolve: a jump names the folder before it selects
    // its library, so the library's previous folder is not shown (nor inspected) on the way.
    // Returns whether the reference changed.
    bool remember(const SampleLibraryPtr& library, const FileSystemItemPtr& folder);
    // Finds the node the reference stands for and listens to its library's tree. The window
    // calls it when another library is selected.
    void resolve();

signals:
    void folderChanged();

private:
    LibraryManager& libraryManager_;
    std::optional<FolderReference> reference_;
    FileSystemItemPtr folder_;
    QList<QMetaObject::Connection> connections_;
    FolderTreeWatch folders_;
};
