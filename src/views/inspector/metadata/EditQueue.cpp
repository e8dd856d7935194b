/*
 * Runs queued coroutines one at a time through a single drain loop, which enqueue() starts when
 * none is active and which ends when the deque is empty.
 */
#include "views/inspector/metadata/EditQueue.h"

std::shared_ptr<EditQueue> EditQueue::create()
{
    return std::shared_ptr<EditQueue>(new EditQueue);
}

void EditQueue::enqueue(Operation operation)
{
    pending_.push_back(std::move(operation));
    if (!running_) {
        // Set before drain(), which starts executing within the call: an operation that enqueues
        // another must find the queue running and only append.
        running_ = true;
        drain(shared_from_this());
    }
}

QCoro::Task<> EditQueue::drain(std::shared_ptr<EditQueue> self)
{
    while (!self->pending_.empty()) {
        Operation operation = std::move(self->pending_.front());
        self->pending_.pop_front();
        QCoro::Task<> running = operation();
        co_await running;
    }
    self->running_ = false;
}
