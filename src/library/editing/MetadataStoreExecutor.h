#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// The metadata store's own executor for its editors: one thread, so store calls run one at a
// time in the order they were made, and never on the main thread.
QThreadPool& metadataStoreExecutor();

template <typename Work>
auto onMetadataStore(Work&& work)
{
    return QtConcurrent::run(&metadataStoreExecutor(), std::forward<Work>(work));
}
