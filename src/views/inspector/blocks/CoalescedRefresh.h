#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs its action once for any number of requests made before the event loop next gets
// control (or before the delay has passed): a burst of model changes, such as a scan
// analysing sample after sample, redraws once rather than once per change.
class CoalescedRefresh : public QObject {
    Q_OBJECT
public:
    CoalescedRefresh(std::function<void()> action, int delayMs, QObject* parent);

    void request();
    bool isPending() const { return timer_.isActive(); }
    // Runs a pending action now.
    void flush();

private:
    std::function<void()> action_;
    QTimer timer_;
};
