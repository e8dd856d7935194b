#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The library operations the window's screens ask for, in one place: the application carries
// them out on the library manager, tests put a fake in its stead. Locations are file-system
// paths. A returned task may outlive the object that returned it.
class LibraryActions {
public:
    virtual ~LibraryActions() = default;

    // Adds the folder as a collection (no type) / as the sample library.
    virtual QCoro::Task<> addCollection(QString folderURL) = 0;
    virtual QCoro::Task<> addSampleLibrary(QString folderURL) = 0;
    // No destination: the library's root folder. A file of the same name is never overwritten.
    virtual QCoro::Task<> importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                                      std::optional<QString> destinationURL) = 0;
    // Moves, renames and new folders can be undone.
    virtual QCoro::Task<> moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library) = 0;
    virtual QCoro::Task<> moveFolder(QString sourceURL, QString destinationURL, SampleLibraryPtr library) = 0;
    virtual QCoro::Task<> renameItem(QString oldURL, QString newURL, SampleLibraryPtr library) = 0;
    // No parent: the library's root folder.
    virtual QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library) = 0;
    // To the Trash; false when the item could not go (the failure is reported).
    virtual QCoro::Task<bool> trashItem(QString url, SampleLibraryPtr library) = 0;
    virtual QCoro::Task<> rescanLibrary(SampleLibraryPtr library) = 0;
    // Measures the sample now, ahead of its library's analysis, by the rules of `type`.
    virtual QCoro::Task<> analyzeSample(SamplePtr sample, CollectionType type) = 0;
    // Sets and stores the type, then rescans without detection.
    virtual QCoro::Task<> setCollectionType(SampleLibraryPtr library, CollectionType type) = 0;
    // At once, without a task; each change is stored.
    virtual void toggleIgnored(const SamplePtr& sample) = 0;
    virtual void setAsSampleLibrary(const SampleLibraryPtr& library) = 0;
    virtual void unsetAsSampleLibrary(const SampleLibraryPtr& library) = 0;
    // None: the collection type's own colour again.
    virtual void setCustomColor(const SampleLibraryPtr& library, const std::optional<QString>& colorName) = 0;
    virtual void removeLibrary(const SampleLibraryPtr& library) = 0;
};

// Runs `operation` as a task of its own after the caller has returned (a drop handler, a menu),
// queued on `context`, which outlives the screen that asks (the library manager); nobody waits
// for it, and the actions are held until it has started.
inline void startLibraryAction(QObject* context, std::shared_ptr<LibraryActions> actions,
                               std::function<QCoro::Task<>(LibraryActions&)> operation)
{
    QMetaObject::invokeMethod(
        context,
        [actions = std::move(actions), operation = std::move(operation)] {
            QCoro::Task<> task = operation(*actions);
            Q_UNUSED(task); // a dropped task runs on to its end
        },
        Qt::QueuedConnection);
}
