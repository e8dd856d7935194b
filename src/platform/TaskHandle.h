#pragma once

#include <memory>
#include <stop_token>

// The handle of a running background flow: compared by identity, cancelled through its stop
// source. The flow itself checks the token after every pause.
class TaskHandle {
public:
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    std::stop_token token() const { return stop_.get_token(); }

private:
    std::stop_source stop_;
};

using TaskHandlePtr = std::shared_ptr<TaskHandle>;
