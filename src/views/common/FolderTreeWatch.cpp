#include "views/common/FolderTreeWatch.h"

#include <QObject>

void FolderTreeWatch::watch(const SampleLibraryPtr& library, QObject* context, const std::function<void()>& changed)
{
    clear();
    if (library)
        connection_ = QObject::connect(library.get(), &SampleLibrary::folderChildrenChanged, context, changed);
}

void FolderTreeWatch::clear()
{
    // Disconnecting is safe while it is being delivered; deleting its receiver is not.
    QObject::disconnect(connection_);
    connection_ = {};
}
