#pragma once

#include "model/library/SampleLibrary.h"

#include <QMetaObject>

#include <functional>

class QObject;

// Hears every folder of a library's tree. A move or a rescan inside a folder replaces that
// folder's children and tells only the folder, which tells its library: a view that shows the
// tree hears them all in one connection, however large the tree, new folders included.
class FolderTreeWatch {
public:
    FolderTreeWatch() = default;
    FolderTreeWatch(const FolderTreeWatch&) = delete;
    FolderTreeWatch& operator=(const FolderTreeWatch&) = delete;
    ~FolderTreeWatch() { clear(); }

    // Drops the library heard so far and hears the folders of `library`'s tree: `changed` runs
    // in `context` whenever one of their children lists changes.
    void watch(const SampleLibraryPtr& library, QObject* context, const std::function<void()>& changed);
    void clear();

private:
    QMetaObject::Connection connection_;
};
