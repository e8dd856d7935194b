/*
 * Runs queued jobs on one worker thread: enqueue() wakes run(), which takes them from the front,
 * and the destructor lets it drain the queue before joining.
 */
#include "audio/waveform/SerialWorkQueue.h"

SerialWorkQueue::SerialWorkQueue()
    : thread_([this] { run(); })
{
}

SerialWorkQueue::~SerialWorkQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialWorkQueue::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Called from a job it would wait forever, since busy_ stays set while that job runs.
void SerialWorkQueue::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialWorkQueue::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) // stopping, and nothing left to do
            return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set before unlocking, so an emptied queue is not taken for idle while the job runs.
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}
