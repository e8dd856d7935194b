#pragma once

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

// One editor's changes, run strictly one after another in the order they were asked for, so
// that a quick second change can never overtake or undo the first at a wait. The running
// work keeps the queue alive: when the editor goes away, what it asked for still completes.
class EditQueue : public std::enable_shared_from_this<EditQueue> {
public:
    using Operation = std::function<QCoro::Task<>()>;

    static std::shared_ptr<EditQueue> create();

    void enqueue(Operation operation);
    bool isIdle() const { return !running_ && pending_.empty(); }

private:
    EditQueue() = default;
    static QCoro::Task<> drain(std::shared_ptr<EditQueue> self);

    std::deque<Operation> pending_;
    bool running_ = false;
};
