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
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        pending_.emplace(token, Pending{Clock::now() + delay, std::move(task)});
    }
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
            wake_.wait(lock);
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
            wake_.wait_until(lock, deadline);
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
