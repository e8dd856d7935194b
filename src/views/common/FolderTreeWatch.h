#pragma once

#include "model/library/FileSystemItem.h"

#include <QList>
#include <QMetaObject>

#include <functional>

class QObject;

// Hears every folder node of a library's tree. A move or a rescan inside a folder replaces
// that folder's children and tells only the folder, so a view that shows the tree must hear
// each folder, not just the library's top level. New folder nodes are only heard once the
// tree is watched again.
class FolderTreeWatch {
public:
    FolderTreeWatch() = default;
    FolderTreeWatch(const FolderTreeWatch&) = delete;
    FolderTreeWatch& operator=(const FolderTreeWatch&) = delete;
    ~FolderTreeWatch() { clear(); }

    // Drops the folders heard so far and hears those of `items` and below: `changed` runs in
    // `context` whenever one of their children lists changes.
    void watch(const QList<FileSystemItemPtr>& items, QObject* context, const std::function<void()>& changed);
    void clear();

private:
    void add(const QList<FileSystemItemPtr>& items, QObject* context, const std::function<void()>& changed);

    QList<QMetaObject::Connection> connections_;
};
