#include "JourneyFixture.h"

#include "platform/BackgroundPool.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/main/ContentView.h"
#include "views/player/FloatingPlayerView.h"

#include <QImage>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace journeys {
namespace {

// Every thread of the given pools taken by a task that waits to be let go. A watchdog lets them
// go after `patience`, so that main-thread work waiting on a held pool ends the test with a
// failure rather than hanging it.
class HeldPools {
public:
    HeldPools(const QList<QThreadPool*>& pools, std::chrono::seconds patience)
    {
        for (QThreadPool* pool : pools) {
            for (int i = 0; i < pool->maxThreadCount(); ++i) {
                ++threads_;
                pool->start([this] {
                    started_.release();
                    gate_.acquire();
                    finished_.release();
                });
            }
        }
        // A pool busy with earlier work takes its threads once that work is done.
        allHeld_ = started_.tryAcquire(threads_, 30000);
        watchdog_ = std::thread([this, patience] {
            std::unique_lock lock(mutex_);
            if (!released_.wait_for(lock, patience, [this] { return isReleased_; })) {
                timedOut_ = true;
                letGoLocked();
            }
        });
    }
    // Waits for every task, also one that a busy pool starts only now: it uses the semaphores.
    ~HeldPools()
    {
        release();
        watchdog_.join();
        finished_.acquire(threads_);
    }

    bool allHeld() const { return allHeld_; }
    // Whether the watchdog had to let the pools go.
    bool timedOut()
    {
        const std::lock_guard lock(mutex_);
        return timedOut_;
    }
    void release()
    {
        const std::lock_guard lock(mutex_);
        letGoLocked();
        released_.notify_all();
    }

private:
    void letGoLocked()
    {
        if (!isReleased_)
            gate_.release(threads_);
        isReleased_ = true;
    }

    QSemaphore started_;
    QSemaphore gate_;
    QSemaphore finished_;
    int threads_ = 0;
    bool allHeld_ = false;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    bool timedOut_ = false;
    std::thread watchdog_;
};

QList<QThreadPool*> projectPools()
{
    QList<QThreadPool*> pools;
    for (BackgroundPool* pool : BackgroundPool::all())
        pools.append(pool);
    return pools;
}

using BusyPoolsJourneyTest = JourneyTest;

// Qt's raster engine splits large fills and image conversions over its global pool and waits
// for the parts: the window paints whatever the project's own pools are doing, and the work a
// click hands off waits on those pools, not on that one.
TEST_F(BusyPoolsJourneyTest, TheWindowPaintsWhileEveryPoolOfTheProjectIsHeld)
{
    const QString root = homeFolder("Sounds");
    writeSlicedSample(root + "/Chopped Break.wav");
    writeSlicedSample(root + "/Second Break.wav");
    start();
    window->resize(1600, 1000);
    chooseFolder = root;
    QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
    waitUntilSettled();

    HeldPools held(projectPools(), std::chrono::seconds(20));
    ASSERT_TRUE(held.allHeld());
    // The sample goes into the player panel, whose editor asks for its waveform.
    clickRow("Second Break");
    FloatingPlayerView* player = this->player();
    ASSERT_TRUE(player && playerEditor());
    const QImage frame = window->grab().toImage();
    EXPECT_FALSE(held.timedOut()) << "the paint waited for a held pool";
    EXPECT_EQ(frame.size(), window->size() * window->devicePixelRatio());
    EXPECT_TRUE(playerEditor()->state()->isLoadingWaveform()) << "the waveform was loaded on Qt's global pool";

    held.release();
    EXPECT_TRUE(waitFor([&] { return !playerEditor()->state()->isLoadingWaveform(); }, 20000));
    EXPECT_FALSE(held.timedOut());
}

// Every large fill waits for the threads Qt's global pool wakes for its parts: the application
// gives that pool a single thread, kept when idle, as it starts.
TEST_F(BusyPoolsJourneyTest, QtsFillPoolHasOneKeptThreadFromTheStart)
{
    QThreadPool* fills = QThreadPool::globalInstance();
    fills->setMaxThreadCount(QThread::idealThreadCount() + 1);
    fills->setExpiryTimeout(30000);
    start();
    EXPECT_EQ(fills->maxThreadCount(), 1);
    EXPECT_EQ(fills->expiryTimeout(), -1);
    const QImage frame = window->grab().toImage();
    EXPECT_EQ(frame.size(), window->size() * window->devicePixelRatio());
}

} // namespace
} // namespace journeys
