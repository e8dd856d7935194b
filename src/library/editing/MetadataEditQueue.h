#pragma once

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

// One metadata editor's changes, run strictly one after another in the order they were asked
// for, so that a quick second change can never overtake or undo the first at a wait. The
// running work keeps the queue alive: when the editor goes away, what it asked for still
// completes.
class MetadataEditQueue : public std::enable_shared_from_this<MetadataEditQueue> {
public:
    using Operation = std::function<QCoro::Task<>()>;

    static std::shared_ptr<MetadataEditQueue> create();

    void enqueue(Operation operation);
    bool isIdle() const { return !running_ && pending_.empty(); }

private:
    MetadataEditQueue() = default;
    static QCoro::Task<> drain(std::shared_ptr<MetadataEditQueue> self);

    std::deque<Operation> pending_;
    bool running_ = false;
};
