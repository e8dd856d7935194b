#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs jobs one after another on a single background thread, in the order they were queued,
// so that a later job (a delete) can never overtake an earlier one (a write of the same file).
class SerialWorkQueue {
public:
    SerialWorkQueue();
    ~SerialWorkQueue(); // finishes the queued jobs first
    SerialWorkQueue(const SerialWorkQueue&) = delete;
    SerialWorkQueue& operator=(const SerialWorkQueue&) = delete;

    void enqueue(std::function<void()> job);
    // Blocks until every job queued before the call has finished.
    void waitUntilIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
