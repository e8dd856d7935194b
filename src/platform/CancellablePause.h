#pragma once

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>

// co_await CancellablePause(10ms, token): resumes on the main thread's event loop after the
// duration, or as soon as the token is stopped (at once when it already is). No thread sleeps;
// a cancelled pause ends without error. Needs a running QCoreApplication event loop.
// Copies share one state: the coroutine machinery may copy an awaiter.
class CancellablePause {
public:
    CancellablePause(std::chrono::milliseconds duration, std::stop_token token);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() noexcept;

private:
    struct State;
    // Whichever of the timer and the stop fires first resumes the coroutine; the other finds
    // the pause done.
    struct StopWake {
        std::weak_ptr<State> state;
        void operator()() const;
    };
    struct State {
        std::coroutine_handle<> handle;
        bool done = false;
        std::optional<std::stop_callback<StopWake>> onStop;
        void wake();
    };

    std::chrono::milliseconds duration_;
    std::stop_token token_;
    std::shared_ptr<State> state_;
};
