/*
 * Drives ReadAhead with fill callbacks that write numbered blocks into two slots, so a lost,
 * repeated or overwritten block shows up as a wrong number. next() gives the slot holding the next
 * block, or -1 once the source has ended or failed, and failed() then tells the two apart. One
 * test drains finite sources; the other stops an endless one early.
 */
#include "audio/convert/ReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Blocks are numbered 1..count; slot contents show which block the caller was handed.
struct Source {
    int count = 0;
    int failAt = 0; // 0: never
    int produced = 0;
    int buffers[2] = {0, 0};

    ReadAhead::Fill fill(int slot)
    {
        // produced moves on only after a successful fill, so it stays at the last good block: with
        // failAt 17 it stops at 16.
        const int block = produced + 1;
        if (block == failAt)
            return ReadAhead::Fill::failed;
        if (block > count)
            return ReadAhead::Fill::end;
        produced = block;
        buffers[slot] = block;
        return ReadAhead::Fill::filled;
    }
};

} // namespace

TEST(ReadAhead, HandsOutEveryBlockInOrderThenReportsTheEndOrTheFailure)
{
    struct Case {
        int count;
        int failAt;
        int expectedBlocks;
        bool failed;
    };
    for (const Case& c : {Case{0, 0, 0, false}, Case{1, 0, 1, false}, Case{50, 0, 50, false},
                          Case{50, 1, 0, true}, Case{50, 17, 16, true}}) {
        Source source{c.count, c.failAt};
        ReadAhead ahead([&](int slot) { return source.fill(slot); });
        std::vector<int> seen;
        for (int slot = ahead.next(); slot >= 0; slot = ahead.next())
            seen.push_back(source.buffers[slot]);
        ASSERT_EQ(int(seen.size()), c.expectedBlocks) << c.count << " " << c.failAt;
        for (int i = 0; i < int(seen.size()); ++i)
            EXPECT_EQ(seen[i], i + 1);
        EXPECT_EQ(ahead.failed(), c.failed);
        EXPECT_EQ(ahead.next(), -1); // stays ended
    }
}

TEST(ReadAhead, AHeldBlockIsNotOverwrittenAndStoppingEarlyEndsTheReader)
{
    std::atomic<int> fills{0};
    int buffers[2] = {0, 0};
    {
        ReadAhead ahead([&](int slot) {
            buffers[slot] = ++fills;
            return ReadAhead::Fill::filled; // an endless source
        });
        const int first = ahead.next();
        ASSERT_GE(first, 0);
        // While the caller holds its block the reader can fill only the other slot.
        for (int i = 0; i < 1000 && fills < 2; ++i)
            std::this_thread::yield();
        EXPECT_EQ(buffers[first], 1);
        const int second = ahead.next();
        EXPECT_NE(second, first);
        EXPECT_EQ(buffers[second], 2);
    }
    // The second next() gave back the first slot, so the reader may have filled block 3 there, but
    // it has no free slot for a fourth.
    EXPECT_LE(fills.load(), 3);
}
