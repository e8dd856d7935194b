#include "audio/player/PollingTask.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

PollingTask::PollingTask(int intervalMs, std::function<bool()> round, QObject* parent)
    : PollingTask([intervalMs]() -> std::optional<int> { return intervalMs; }, std::move(round), parent)
{
}

PollingTask::PollingTask(Schedule schedule, std::function<bool()> round, QObject* parent)
    : QObject(parent)
    , schedule_(std::move(schedule))
    , round_(std::move(round))
{
    // Precise timers: coarse ones may slip by 5 %, which shows at a frame's 16 ms.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PollingTask::runRound);
    reschedule();
}

void PollingTask::cancel()
{
    ended_ = true;
    timer_.stop();
}

void PollingTask::reschedule()
{
    if (ended_)
        return;
    const std::optional<int> wait = schedule_();
    if (!wait)
        timer_.stop();
    // A steady pace keeps its timer: starting one anew costs the event loop an allocation.
    else if (!timer_.isActive() || timer_.interval() != std::max(0, *wait))
        timer_.start(std::max(0, *wait));
}

void PollingTask::pollNow()
{
    if (!ended_)
        runRound();
}

void PollingTask::runRound()
{
    if (!round_()) {
        cancel();
        return;
    }
    reschedule();
}

int PollingTask::displayFrameMs()
{
    constexpr double fallbackHz = 60;
    double hz = fallbackHz;
    // Asked at every poll. The screen list is empty without a GUI application, so no cast of
    // the application is needed to know there is a screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->refreshRate() >= 1)
        hz = screen->refreshRate();
    return std::clamp(int(std::lround(1000.0 / hz)), 1, 100);
}
