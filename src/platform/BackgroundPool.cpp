#include "platform/BackgroundPool.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

QList<BackgroundPool*>& registry()
{
    static QList<BackgroundPool*> pools;
    return pools;
}

// Never destroyed: a task may still run while statics are torn down at exit.
BackgroundPool& shared(int maxThreads)
{
    return *new BackgroundPool(maxThreads);
}

} // namespace

BackgroundPool::BackgroundPool(int maxThreads, QThread::Priority priority)
{
    setMaxThreadCount(std::max(1, maxThreads));
    if (priority != QThread::InheritPriority)
        setThreadPriority(priority);
    const std::lock_guard lock(registryMutex());
    registry().append(this);
}

BackgroundPool::~BackgroundPool()
{
    {
        const std::lock_guard lock(registryMutex());
        registry().removeOne(this);
    }
    waitForDone();
}

QList<BackgroundPool*> BackgroundPool::all()
{
    // The shared pools are made on first use: made here, they are listed before they are used.
    BackgroundPools::fileWork();
    BackgroundPools::audioEdits();
    BackgroundPools::waveforms();
    BackgroundPools::storeQueries();
    BackgroundPools::folderListings();
    BackgroundPools::releases();
    const std::lock_guard lock(registryMutex());
    return registry();
}

namespace BackgroundPools {

QThreadPool& fileWork()
{
    static QThreadPool& pool = shared(std::max(2, QThread::idealThreadCount()));
    return pool;
}

QThreadPool& audioEdits()
{
    static QThreadPool& pool = shared(2);
    return pool;
}

QThreadPool& waveforms()
{
    static QThreadPool& pool = shared(std::max(2, QThread::idealThreadCount()));
    return pool;
}

QThreadPool& storeQueries()
{
    static QThreadPool& pool = shared(2);
    return pool;
}

QThreadPool& folderListings()
{
    static QThreadPool& pool = shared(std::max(2, QThread::idealThreadCount()));
    return pool;
}

QThreadPool& releases()
{
    // One thread, kept when idle: what it frees waits for nothing, and starting a thread would
    // cost the main thread a good part of what handing the work over saves.
    static QThreadPool& pool = []() -> QThreadPool& {
        QThreadPool& made = shared(1);
        made.setExpiryTimeout(-1);
        return made;
    }();
    return pool;
}

void setUpQtFillPool()
{
    // A paint hands Qt's global pool its large fills part by part (some forty times in an
    // inspector switch) and waits for every part, and each thread woken for a part may be a
    // halted core to wake first. One thread makes a fill wake one thread rather than up to one
    // per core: forty tall fills took 2-3 ms that way against 7-9 ms with four or eight, and
    // switches under load waited less. A full-window translucent fill, rare here, is slower by
    // well under a millisecond. The thread is kept when idle: starting one costs a paint ~0.2 ms.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
}
} // namespace BackgroundPools
