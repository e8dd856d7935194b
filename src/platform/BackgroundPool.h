#pragma once

#include <QList>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <utility>

// The thread pools of the project's own work off the main thread. Qt's raster engine splits
// large fills and image conversions over QThreadPool::globalInstance() and waits for the parts,
// so a paint stalls for as long as that pool is full: work that can run long or block (file
// copies, audio edits, waveforms, store queries) never goes there, but to a pool of its purpose.
class BackgroundPool final : public QThreadPool {
public:
    explicit BackgroundPool(int maxThreads = QThread::idealThreadCount(),
                            QThread::Priority priority = QThread::InheritPriority);
    ~BackgroundPool() override;

    // Every pool alive, shared or owned by an object, so that a test can hold them all.
    static QList<BackgroundPool*> all();
};

// The shared pools, by purpose, as QThreadPool: QtConcurrent::run picks its pool overload only for
// that exact type (a pool of an object's own is passed as static_cast<QThreadPool*>(&pool)).
// They live until the process ends.
namespace BackgroundPools {
// Copies and conversions of samples, flushes of a card, moves of cache entries, dropped data.
QThreadPool& fileWork();
// The waveform editor's edits, saves, cue-point writes and transient detection.
QThreadPool& audioEdits();
// Waveforms loaded from the cache or made for the player and the editor.
QThreadPool& waveforms();
// The metadata store's queries behind the browser's filters and the window's counts.
QThreadPool& storeQueries();
// The folders of a walk (a scan, a new library, a dropped folder) listed side by side.
QThreadPool& folderListings();
// Large data the main thread has let go of, freed here (see releaseInBackground).
QThreadPool& releases();

// Sets up the pool Qt's raster engine hands its fills to, once at start-up: one thread, kept.
void setUpQtFillPool();
} // namespace BackgroundPools

// Frees `value` on the releases pool, for data whose freeing alone would hold the main thread: a
// list of a hundred thousand shared pointers takes each one's count down with a locked decrement.
// What it frees must be safe to destroy on a worker.
template <typename T>
void releaseInBackground(T value)
{
    class Release final : public QRunnable {
    public:
        explicit Release(T&& value) : value_(std::move(value)) {}
        // Freed within the task, so that waiting for the pool waits for the freeing too.
        void run() override { [[maybe_unused]] const T gone = std::move(value_); }

    private:
        T value_;
    };
    BackgroundPools::releases().start(new Release(std::move(value)));
}
