#pragma once

#include <QtGlobal>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

class Sample;

// The latest path changes of the samples that report to one library, oldest first, each with the
// path's hash before and after: its index by path, when behind, moves the slots of the few samples
// that changed instead of reading every sample again. A sample that goes to report elsewhere leaves
// a last entry, so that the index stops trusting the log for it. It holds a bounded number; a
// reader that fell further behind starts afresh. Paths change on any thread (a worker may move
// samples it is still making), so recording and reading take a lock; asking whether anything
// changed does not.
class SamplePathLog {
public:
    struct Change {
        // Only compared, never read through: the sample may be gone by the time it is read.
        const Sample* sample;
        quint32 oldHash;
        quint32 newHash;
        // The sample's later changes are recorded elsewhere; both hashes are the one it left with.
        bool left;
    };

    // As many as a folder rename of a few thousand files makes at once; past that, reading
    // every sample again costs no more than patching.
    static constexpr quint64 capacity = 4096;

    SamplePathLog() = default;
    SamplePathLog(const SamplePathLog&) = delete;
    SamplePathLog& operator=(const SamplePathLog&) = delete;

    void record(const Sample* sample, quint32 oldHash, quint32 newHash);
    void recordLeaving(const Sample* sample, quint32 hash);
    // How many changes were ever recorded: a reader that saw this count has seen every change.
    quint64 count() const { return count_.load(std::memory_order_acquire); }
    // The changes from number `from` (a count read earlier) up to number `to`, oldest first, into
    // `changes`; false, and nothing taken, when some of them are no longer held.
    bool read(quint64 from, quint64 to, std::vector<Change>& changes) const;

private:
    void append(const Change& change);

    mutable std::mutex mutex_;
    std::atomic<quint64> count_{0};
    std::array<Change, capacity> changes_{};
};
