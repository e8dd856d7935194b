/*
 * Keeps the changes in a ring: each goes to the slot of its number modulo the capacity, over the
 * oldest once the ring is full.
 */
#include "model/library/SamplePathLog.h"

void SamplePathLog::record(const Sample* sample, quint32 oldHash, quint32 newHash)
{
    append({sample, oldHash, newHash, false});
}

void SamplePathLog::recordLeaving(const Sample* sample, quint32 hash)
{
    append({sample, hash, hash, true});
}

void SamplePathLog::append(const Change& change)
{
    const std::lock_guard lock(mutex_);
    const quint64 number = count_.load(std::memory_order_relaxed);
    changes_[number % capacity] = change;
    count_.store(number + 1, std::memory_order_release);
}

bool SamplePathLog::read(quint64 from, quint64 to, std::vector<Change>& changes) const
{
    const std::lock_guard lock(mutex_);
    const quint64 count = count_.load(std::memory_order_relaxed);
    // At a count of 5000, `from` 904 is the oldest still held and 903 fails; the earlier tests
    // keep the subtraction from wrapping.
    if (from > to || to > count || count - from > capacity)
        return false;
    for (quint64 number = from; number < to; ++number)
        changes.push_back(changes_[number % capacity]);
    return true;
}
