/*
 * Drains the queued operations in one coroutine that awaits each before taking the next and ends
 * when none are left.
 */
#include "library/editing/MetadataEditQueue.h"

std::shared_ptr<MetadataEditQueue> MetadataEditQueue::create()
{
    return std::shared_ptr<MetadataEditQueue>(new MetadataEditQueue);
}

void MetadataEditQueue::enqueue(Operation operation)
{
    pending_.push_back(std::move(operation));
    if (!running_) {
        running_ = true;
        drain(shared_from_this());
    }
}

QCoro::Task<> MetadataEditQueue::drain(std::shared_ptr<MetadataEditQueue> self)
{
    while (!self->pending_.empty()) {
        // Taken out before the wait, since an operation may enqueue more and change the deque.
        Operation operation = std::move(self->pending_.front());
        self->pending_.pop_front();
        QCoro::Task<> running = operation();
        co_await running;
    }
    self->running_ = false;
}
