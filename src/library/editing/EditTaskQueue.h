#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>

// Runs an editor's file tasks one at a time, in the order they were queued, on the main
// thread: a command always finds the working copy that the one before it left, and a removal
// never overtakes a task that still uses the file. A queued task starts on a later turn of the
// event loop, never inside enqueue().
class EditTaskQueue : public QObject {
    Q_OBJECT
public:
    using Job = std::function<QCoro::Task<>()>;

    using QObject::QObject;

    void enqueue(Job job);
    bool isIdle() const { return !running_; }

signals:
    // The last queued task has ended.
    void idle();

private:
    QCoro::Task<> drain();

    std::deque<Job> jobs_;
    bool running_ = false;
};
