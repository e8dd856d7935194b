/*
 * Hands out one shared thread pool whose single thread runs jobs one at a time.
 */
#include "views/inspector/metadata/MetadataStoreExecutor.h"

QThreadPool& metadataStoreExecutor()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}
