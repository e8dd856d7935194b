#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A repeating round on the main thread: every interval it runs `round`, which answers whether
// to go on. Cancelling or destroying it ends it at once.
class PollingTask final : public QObject {
    Q_OBJECT
public:
    PollingTask(int intervalMs, std::function<bool()> round, QObject* parent = nullptr);

    int intervalMs() const { return timer_.interval(); }
    bool isRunning() const { return timer_.isActive(); }
    void cancel() { timer_.stop(); }

private:
    QTimer timer_;
    std::function<bool()> round_;
};
