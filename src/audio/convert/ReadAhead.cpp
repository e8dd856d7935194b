/*
 * Passes two slots back and forth between a filling thread and one caller, with a state per slot
 * guarded by a mutex. The thread fills slots 0, 1, 0 and so on, waiting until each is empty;
 * next() takes them in the same order. A fill that ends or fails also ends the thread.
 */
#include "audio/convert/ReadAhead.h"

ReadAhead::ReadAhead(Filler filler)
    : filler_(std::move(filler))
{
    thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReadAhead::run()
{
    for (int slot = 0;; slot = 1 - slot) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || states_[slot] == State::empty; });
            if (stopping_)
                return;
            states_[slot] = State::filling;
        }
        // Runs without the lock, so next() can take or give back the other slot meanwhile.
        const Fill result = filler_(slot);
        {
            std::lock_guard lock(mutex_);
            states_[slot] = result == Fill::filled ? State::filled
                            : result == Fill::end  ? State::end
                                                   : State::failed;
        }
        changed_.notify_all();
        if (result != Fill::filled)
            return;
    }
}

int ReadAhead::next()
{
    std::unique_lock lock(mutex_);
    // Giving back the slot handed out last is what lets the thread refill it.
    if (heldSlot_ >= 0) {
        states_[heldSlot_] = State::empty;
        heldSlot_ = -1;
        changed_.notify_all();
    }
    if (finished_)
        return -1;
    const int slot = nextSlot_;
    changed_.wait(lock, [&] { return states_[slot] != State::empty && states_[slot] != State::filling; });
    if (states_[slot] != State::filled) {
        // Remembered so that later calls return -1 at once.
        finished_ = true;
        failed_ = states_[slot] == State::failed;
        lastSlot_ = slot;
        return -1;
    }
    heldSlot_ = slot;
    nextSlot_ = 1 - slot;
    return slot;
}
