/*
 * Checks the limits of AudioFormat and PcmBuffer that the other audio code builds on. Impossible
 * formats and capacities give an empty result instead of an object, and a buffer's arrays follow
 * its sample type and layout.
 */
#include "audio/io/PcmBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AudioFormat, RefusesImpossibleFormats)
{
    EXPECT_TRUE(AudioFormat::make(SampleFormat::int16, 8000, 1));
    EXPECT_FALSE(AudioFormat::make(SampleFormat::float32, 0, 2));
    EXPECT_FALSE(AudioFormat::make(SampleFormat::float32, -44100, 2));
    EXPECT_FALSE(AudioFormat::make(SampleFormat::float32, std::nan(""), 2));
    EXPECT_FALSE(AudioFormat::make(SampleFormat::float32, 44100, 0));
    EXPECT_FALSE(AudioFormat::make(SampleFormat::float32, 44100, AudioFormat::maxChannels + 1));
}

TEST(PcmBuffer, ArraysFollowTheFormat)
{
    auto floats = PcmBuffer::create(*AudioFormat::standard(44100, 3), 10);
    ASSERT_TRUE(floats);
    EXPECT_EQ(floats->arrayCount(), 3);
    // Asking for a channel beyond the last, or for the other sample type, gives null.
    EXPECT_TRUE(floats->floatChannelData(2));
    EXPECT_FALSE(floats->floatChannelData(3));
    EXPECT_FALSE(floats->int16ChannelData(0));
    EXPECT_EQ(floats->frameLength(), 0u);
    // A length above the capacity is cut to the capacity and not refused.
    floats->setFrameLength(11);
    EXPECT_EQ(floats->frameLength(), 10u);

    auto ints = PcmBuffer::create(*AudioFormat::make(SampleFormat::int16, 44100, 2, true), 10);
    ASSERT_TRUE(ints);
    EXPECT_EQ(ints->arrayCount(), 1);
    EXPECT_FALSE(ints->floatChannelData(0));
    ASSERT_TRUE(ints->int16ChannelData(0));
    // Index 19 is the last sample: frame 9, channel 1, at 9 * 2 + 1.
    ints->int16ChannelData(0)[19] = 7; // the one array holds both channels
    EXPECT_FALSE(ints->int16ChannelData(1));
}

TEST(PcmBuffer, RefusesEmptyAndAbsurdCapacities)
{
    EXPECT_FALSE(PcmBuffer::create(*AudioFormat::standard(44100, 1), 0));
    // About a terabyte: refused up front rather than left to the out-of-memory killer.
    EXPECT_FALSE(PcmBuffer::create(*AudioFormat::standard(44100, AudioFormat::maxChannels), UINT32_MAX));
}

} // namespace
