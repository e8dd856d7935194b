#include "platform/CancellablePause.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

CancellablePause::CancellablePause(std::chrono::milliseconds duration, std::stop_token token)
    : duration_(duration), token_(std::move(token)), state_(std::make_shared<State>())
{
}

bool CancellablePause::await_ready() const noexcept
{
    return token_.stop_requested();
}

void CancellablePause::await_suspend(std::coroutine_handle<> handle)
{
    state_->handle = handle;
    QTimer::singleShot(duration_, QCoreApplication::instance(), [state = state_] { state->wake(); });
    // A stop requested meanwhile runs the callback right here; its wake is queued, so the
    // coroutine never resumes inside await_suspend.
    state_->onStop.emplace(token_, StopWake{state_});
}

void CancellablePause::await_resume() noexcept
{
    if (state_)
        state_->onStop.reset();
}

void CancellablePause::State::wake()
{
    if (done)
        return;
    done = true;
    handle.resume();
}

void CancellablePause::StopWake::operator()() const
{
    // The stop may be requested from any thread; the coroutine resumes on the main thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = state] {
            if (const auto locked = weak.lock())
                locked->wake();
        },
        Qt::QueuedConnection);
}
