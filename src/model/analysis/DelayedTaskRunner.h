#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Runs a task after a delay unless it is cancelled first. The analysis cache debounces its
// saves through one; tests substitute a runner whose clock they drive.
class DelayedTaskRunner {
public:
    using Token = quint64;

    virtual ~DelayedTaskRunner() = default;
    // The task runs on a thread of the runner's choosing.
    virtual Token schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // A task that has already started is not interrupted.
    virtual void cancel(Token token) = 0;
};

// One background thread waiting for the earliest deadline on the steady clock.
class ThreadDelayedTaskRunner final : public DelayedTaskRunner {
public:
    ThreadDelayedTaskRunner();
    ~ThreadDelayedTaskRunner() override;

    Token schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(Token token) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point deadline;
        std::function<void()> task;
    };

    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<Token, Pending> pending_;
    Token nextToken_ = 1;
    // The deadline the thread waits for (max: none); min while it is awake.
    Clock::time_point sleepingUntil_ = Clock::time_point::min();
    bool stopping_ = false;
    std::thread thread_;
};
