/*
 * Drains a deque of jobs with a single coroutine; running_ stays true from the first enqueue until
 * the deque is empty, so a second drain cannot start.
 */
#include "library/editing/EditTaskQueue.h"

#include <QPointer>
#include <QTimer>

void EditTaskQueue::enqueue(Job job)
{
    jobs_.push_back(std::move(job));
    if (running_)
        return;
    running_ = true;
    QTimer::singleShot(0, this, [this] {
        QCoro::Task<> draining = drain();
        Q_UNUSED(draining); // a dropped task runs on to its end
    });
}

QCoro::Task<> EditTaskQueue::drain()
{
    QPointer<EditTaskQueue> self(this);
    while (!jobs_.empty()) {
        // Kept in this frame during the await, because the job's coroutine may still use its
        // captures.
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        QCoro::Task<> running = job();
        co_await running;
        // The queue may be destroyed during the await, so no member is touched before this check.
        if (!self)
            co_return;
    }
    running_ = false;
    emit idle();
}
