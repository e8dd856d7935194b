/*
 * Checks the peak arithmetic of WaveformPeaks on plain arrays, without files or a cache. Frames
 * are split into equal buckets, each bucket gives its largest magnitude, and mono peaks are then
 * divided by the loudest. Signed peaks and raw 16-bit samples are checked on their own.
 */
#include "audio/waveform/WaveformPeaks.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(WaveformPeaks, BucketArithmetic)
{
    // The size is frames / points rounded down, but at least 1: 44100 / 200 gives 220, and 150 /
    // 200 gives 0, raised to 1. The count never exceeds the frames, so 150 frames give 150 buckets
    // and no frames give none.
    struct Case {
        qsizetype frames;
        int points;
        qsizetype size, count;
    } cases[] = {
        {44100, 200, 220, 200},
        {150, 200, 1, 150},
        {1000, 300, 3, 300},
        {0, 200, 1, 0},
    };
    for (const Case& c : cases) {
        const auto b = WaveformPeaks::buckets(c.frames, c.points);
        EXPECT_EQ(b.size, c.size) << c.frames;
        EXPECT_EQ(b.count, c.count) << c.frames;
    }
}

TEST(WaveformPeaks, MonoNormalisesToLoudestBucketAndSkipsTail)
{
    std::vector<float> a(1000, 0.1f), b(1000, 0.0f);
    // Buckets have 3 frames, so frame 10 is in bucket 3. The peak is taken over both channels, and
    // the rest become 0.1 / 0.8 = 0.125.
    b[10] = -0.8f; // loudest, in bucket 3, on the second channel
    a[950] = 5.0f; // in the unbucketed tail: never looked at
    const float* channels[] = {a.data(), b.data()};
    const auto peaks = WaveformPeaks::mono(channels, 1000, 300);
    ASSERT_EQ(peaks.size(), 300);
    EXPECT_FLOAT_EQ(peaks[3], 1.0f);
    EXPECT_FLOAT_EQ(peaks[0], 0.125f);
    EXPECT_FLOAT_EQ(peaks[299], 0.125f);
}

TEST(WaveformPeaks, SilenceAndEmptyGiveHalves)
{
    std::vector<float> silent(500, 0.0f);
    const float* channels[] = {silent.data()};
    EXPECT_EQ(WaveformPeaks::mono(channels, 500, 200), QList<float>(200, 0.5f));
    // Zero frames make zero buckets, yet the list has the 200 points asked for.
    EXPECT_EQ(WaveformPeaks::mono(channels, 0, 200), QList<float>(200, 0.5f));
}

// A broken sample neither sets the scale nor leaves a point that cannot be drawn.
TEST(WaveformPeaks, NormalisesByTheLoudestFinitePeak)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Infinite becomes 1 and not-a-number becomes 0, while finite peaks are divided by the largest
    // finite one: 0.25 / 0.5 = 0.5. With neither a finite peak above zero nor an infinite one, the
    // list counts as silence and is all 0.5.
    struct Case {
        const char* what;
        QList<float> peaks;
        QList<float> drawn;
    } cases[] = {
        {"infinite beside finite", {0.25f, inf, 0.5f}, {0.5f, 1.0f, 1.0f}},
        {"not-a-number beside finite", {nan, 0.5f, 0.25f}, {0.0f, 1.0f, 0.5f}},
        {"infinite beside silence", {0.0f, inf, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"nothing but not-a-number", {nan, 0.0f}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveformPeaks::normalised(c.peaks, int(c.peaks.size())), c.drawn) << c.what;
}

TEST(WaveformPeaks, SignedPeakKeepsFirstExtremeWithSign)
{
    // Two buckets of four samples. In the first, -0.8 and 0.8 tie and the earlier one stays.
    const std::vector<float> samples = {0.1f, -0.8f, 0.8f, 0.0f, 0.0f, 0.0f, 0.5f, -0.25f};
    EXPECT_EQ(WaveformPeaks::signedChannelPeaks(samples.data(), 8, 2, 1.0f),
              (QList<float>{-0.8f, 0.5f}));
    // The last argument is a divisor: -0.8 / 2 = -0.4 and 0.5 / 2 = 0.25.
    EXPECT_EQ(WaveformPeaks::signedChannelPeaks(samples.data(), 8, 2, 2.0f),
              (QList<float>{-0.4f, 0.25f}));
    EXPECT_EQ(WaveformPeaks::channelPeaks(samples.data(), 8, 2), (QList<float>{0.8f, 0.5f}));
}

TEST(WaveformPeaks, RawSamplesIgnoreOddByte)
{
    // Low byte first, these are 32767, then -32768, then a lone byte that is ignored. The length
    // is explicit because of the zero byte inside.
    const QByteArray bytes("\xff\x7f\x00\x80\x01", 5);
    const auto samples = WaveformPeaks::rawSamples(bytes);
    ASSERT_EQ(samples.size(), 2);
    EXPECT_FLOAT_EQ(samples[0], 1.0f);
    // Samples are divided by 32767, so the lowest one lands just below -1 and is not clamped.
    EXPECT_LT(samples[1], -1.0f);
}
