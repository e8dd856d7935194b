#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <utility>

// Holds every thread of a pool, so that work handed to it waits until the gate lets it through,
// in the order it was handed over.
class PoolGate {
public:
    explicit PoolGate(QThreadPool& pool) : pool_(pool)
    {
        pool_.waitForDone();
        threads_ = pool_.maxThreadCount();
        for (int i = 0; i < threads_; ++i)
            hold();
        started_.acquire(threads_);
    }
    ~PoolGate() { open(); }
    // Lets the first piece of waiting work run, and returns once it has.
    void passOne()
    {
        // Queued behind that work: it starts on the freed thread when the work is done.
        hold();
        open_.release(1);
        started_.acquire(1);
    }
    // Lets all the waiting work run and waits until it has.
    void open()
    {
        if (threads_ == 0)
            return;
        open_.release(std::exchange(threads_, 0));
        pool_.waitForDone();
    }

private:
    void hold()
    {
        pool_.start([this] {
            started_.release();
            open_.acquire();
        });
    }

    QThreadPool& pool_;
    QSemaphore started_;
    QSemaphore open_;
    int threads_ = 0;
};
