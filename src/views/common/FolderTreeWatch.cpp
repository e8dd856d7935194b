#include "views/common/FolderTreeWatch.h"

#include <QObject>

void FolderTreeWatch::watch(const QList<FileSystemItemPtr>& items, QObject* context,
                            const std::function<void()>& changed)
{
    clear();
    add(items, context, changed);
}

void FolderTreeWatch::clear()
{
    // Disconnecting is safe while one of them is being delivered; deleting its receiver is not.
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
}

void FolderTreeWatch::add(const QList<FileSystemItemPtr>& items, QObject* context,
                          const std::function<void()>& changed)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item || !item->isFolder())
            continue;
        connections_ << QObject::connect(item->notifier(), &FileSystemItemNotifier::childrenChanged, context, changed);
        if (item->children())
            add(*item->children(), context, changed);
    }
}
