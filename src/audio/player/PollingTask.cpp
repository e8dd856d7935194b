#include "audio/player/PollingTask.h"

PollingTask::PollingTask(int intervalMs, std::function<bool()> round, QObject* parent)
    : QObject(parent)
    , round_(std::move(round))
{
    // Precise timers: coarse ones may slip by 5 %, which shows at 15 ms.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!round_())
            timer_.stop();
    });
    timer_.start();
}
