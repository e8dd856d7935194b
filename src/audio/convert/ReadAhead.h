#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Reads the next block on a thread of its own while the caller works on the block before, so
// that decoding a file overlaps resampling and writing it. The caller owns two slots (buffers)
// that are filled in turn; a slot handed out stays the caller's until the following next().
class ReadAhead {
public:
    enum class Fill { filled, end, failed };
    // Fills slot 0 or 1; runs on the reading thread only.
    using Filler = std::function<Fill(int slot)>;

    explicit ReadAhead(Filler filler);
    // Lets the block being read finish, then stops; the caller may stop before the end.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The slot holding the next block, or -1 at the end or after a failed read (failed()).
    int next();
    bool failed() const { return failed_; }
    // The slot whose read ended the blocks (its filler left the reason there).
    int lastSlot() const { return lastSlot_; }

private:
    enum class State { empty, filling, filled, end, failed };
    void run();

    Filler filler_;
    std::mutex mutex_;
    std::condition_variable changed_;
    State states_[2] = {State::empty, State::empty};
    int nextSlot_ = 0;
    int heldSlot_ = -1;
    bool stopping_ = false;
    bool finished_ = false;
    bool failed_ = false;
    int lastSlot_ = -1;
    std::thread thread_;
};
