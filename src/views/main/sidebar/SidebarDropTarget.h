#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>

// What a drop handler on a library or folder row works with: the destination, and the
// sidebar's callback and library actions with the row's library bound in. A callback that is
// empty makes its drop do nothing; sample libraries' rows take no in-app sample drop. Moves
// start after the drop has returned; the import is awaited.
struct SidebarDropTarget {
    SampleLibraryPtr library;
    FileSystemItemPtr folder; // none on a library's own row
    QString destinationURL;
    std::function<void(const QString& destinationURL, const QList<QUuid>& sampleIDs)> onSamplesDrop;
    std::function<void(const QList<SamplePtr>& samples, const QString& destinationURL)> onMoveToFolder;
    std::function<void(const QString& sourceURL, const QString& destinationURL)> onMoveFolderToFolder;
    // Awaited: the drop's temporary copies are removed once it returns.
    std::function<QCoro::Task<>(QList<QString> fileURLs, QString destinationURL)> onImportToFolder;
};
