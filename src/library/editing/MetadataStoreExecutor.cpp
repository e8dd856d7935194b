#include "library/editing/MetadataStoreExecutor.h"

#include "platform/BackgroundPool.h"

#include <QCoreApplication>

QThreadPool& metadataStoreExecutor()
{
    static QThreadPool* pool = [] {
        auto* created = new BackgroundPool(1);
        // A store call still running when the application ends finishes before the store
        // itself (a static) is torn down.
        qAddPostRoutine([] { metadataStoreExecutor().waitForDone(); });
        return created;
    }();
    return *pool;
}
