#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// A repeating round on the main thread: it runs `round`, which answers whether to go on, then
// asks `schedule` when the next round is due (in ms; absent: not until reschedule() asks
// again). Cancelling or destroying it ends it at once.
class PollingTask final : public QObject {
    Q_OBJECT
public:
    using Schedule = std::function<std::optional<int>()>;

    PollingTask(int intervalMs, std::function<bool()> round, QObject* parent = nullptr);
    PollingTask(Schedule schedule, std::function<bool()> round, QObject* parent = nullptr);

    // The wait before the next round; 0 while the task idles or has ended.
    int intervalMs() const { return timer_.isActive() ? timer_.interval() : 0; }
    bool isRunning() const { return timer_.isActive(); }
    bool hasEnded() const { return ended_; }
    void cancel();
    // Asks the schedule again, from now.
    void reschedule();
    // Runs a round at once, then goes on by the schedule.
    void pollNow();

    // The display's frame period, the shortest wait worth polling for what is shown.
    static int displayFrameMs();

private:
    void runRound();

    QTimer timer_;
    Schedule schedule_;
    std::function<bool()> round_;
    bool ended_ = false;
};
