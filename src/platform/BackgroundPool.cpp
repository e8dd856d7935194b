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

} // namespace BackgroundPools
