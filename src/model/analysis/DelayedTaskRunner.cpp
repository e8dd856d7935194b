#include "model/analysis/DelayedTaskRunner.h"

ThreadDelayedTaskRunner::ThreadDelayedTaskRunner()
    : thread_([this] { run(); })
{
}

ThreadDelayedTaskRunner::~ThreadDelayedTaskRunner()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

DelayedTaskRunner::Token ThreadDelayedTaskRunner::schedule(std::chrono::milliseconds delay,
                                                           std::function<void()> task)
{
    Token token;
    bool sooner;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        const Clock::time_point deadline = Clock::now() + delay;
        pending_.emplace(token, Pending{deadline, std::move(task)});
        sooner = deadline < sleepingUntil_;
    }
    // A debounced save reschedules on every change, always later than the deadline the
    // thread sleeps towards: that thread wakes then anyway and finds the new one.
    if (sooner)
        wake_.notify_all();
    return token;
}

void ThreadDelayedTaskRunner::cancel(Token token)
{
    std::lock_guard lock(mutex_);
    pending_.erase(token);
}

void ThreadDelayedTaskRunner::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            sleepingUntil_ = Clock::time_point::max();
            wake_.wait(lock);
            sleepingUntil_ = Clock::time_point::min();
            continue;
        }
        auto due = pending_.begin();
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->second.deadline < due->second.deadline)
                due = it;
        }
        // A copy: a cancel while waiting erases the entry the deadline lives in.
        const Clock::time_point deadline = due->second.deadline;
        if (Clock::now() < deadline) {
            sleepingUntil_ = deadline;
            wake_.wait_until(lock, deadline);
            sleepingUntil_ = Clock::time_point::min();
            continue;
        }
        std::function<void()> task = std::move(due->second.task);
        pending_.erase(due);
        // Unlocked so that the task may schedule or cancel.
        lock.unlock();
        task();
        lock.lock();
    }
}
