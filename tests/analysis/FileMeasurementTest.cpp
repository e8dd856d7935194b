/*
 * Checks what one measuring pass reports for small audio files that the tests write themselves.
 * The pass tests build samples in memory, write them into a sandbox, open the file again through
 * AudioFileReader and compare the FileMeasurement with numbers worked out from the samples. The
 * window test calls the length calculation directly and needs no file. Damaged input is judged
 * against a twin file with zeros in the same places, so the expected values come from the same
 * measuring pass.
 */
#include "analysis/FileMeasurement.h"

#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FileMeasurementWindows, EdgeWindowIsOneMillisecondAtMostHalfTheFile)
{
    struct Case {
        int64_t length;
        double rate;
        int64_t window;
    };
    // At 44100 Hz a millisecond is 44.1 frames and gives 44. The ten-frame file is capped at its
    // half, 5. One frame has no whole half, and at 500 Hz a millisecond is half a frame; both
    // still give 1, so the window never shrinks to nothing here.
    for (Case c : {Case{44100, 44100, 44}, Case{48000, 48000, 48}, Case{10, 44100, 5},
                   Case{1, 44100, 1}, Case{3, 44100, 1}, Case{100, 500, 1}}) {
        EXPECT_EQ(FileMeasurement::edgeWindow(c.length, c.rate), c.window) << c.length << " " << c.rate;
    }
}

TEST(FileMeasurementPass, PeakComesFromAnyChannelAndPitchFromTheFirst)
{
    TestSandbox sandbox;
    // Channel 0 silent, channel 1 a tone: a peak but no pitch.
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0.5, 44100, 2);
    auto channels = AudioFixtures::samples(spec);
    std::fill(channels[0].begin(), channels[0].end(), 0.0f);
    const QString path = sandbox.path(QStringLiteral("two.wav"));
    ASSERT_TRUE(AudioFixtures::write(path, channels, spec));

    auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader);
    const FileMeasurement measured = FileMeasurement::measure(*reader);
    EXPECT_EQ(measured.length, 22050);
    EXPECT_EQ(measured.duration, 0.5);
    EXPECT_EQ(measured.bitDepth, 16);
    ASSERT_TRUE(measured.pitchAnalysis);
    EXPECT_FALSE(measured.pitchAnalysis->frequency);
    // The tone peaks at 0.5, which is 20 * log10(0.5) = -6.02 dB; the margins leave room for
    // 16-bit rounding.
    EXPECT_NEAR(measured.pitchAnalysis->peakLoudnessLinear, 0.5, 0.001);
    EXPECT_NEAR(measured.pitchAnalysis->peakLoudnessDB, -6.02, 0.01);
}

// A damaged float file: a sample that is not a number counts as silence, so the file measures
// exactly as the same file with zeros there, every value finite and the pitch still found.
// Samples too large to square in a float keep a finite level.
TEST(FileMeasurementPass, SamplesThatAreNotFiniteCountAsSilence)
{
    TestSandbox sandbox;
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0.5, 44100, 2);
    spec.isFloat = true;
    auto zeroed = AudioFixtures::samples(spec);
    auto damaged = zeroed;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // In the first millisecond, the pitch window and the last millisecond, on either channel.
    const struct {
        size_t channel;
        size_t frame;
        float value;
    } bad[] = {{0, 3, nan}, {1, 0, inf}, {0, 1000, inf}, {0, 2000, nan}, {1, 22049, -inf}, {0, 22040, nan}};
    // The same frames change in both copies, so the two files differ in nothing but the bad
    // values.
    for (const auto& b : bad) {
        damaged[b.channel][b.frame] = b.value;
        zeroed[b.channel][b.frame] = 0;
    }
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this lambda
    // has to return one.
    const auto measure = [&](const QString& name, const std::vector<std::vector<float>>& channels) {
        const QString path = sandbox.path(name);
        EXPECT_TRUE(AudioFixtures::write(path, channels, spec));
        auto reader = AudioFileReader::open(path);
        EXPECT_TRUE(reader);
        return reader ? FileMeasurement::measure(*reader) : FileMeasurement{};
    };
    const FileMeasurement got = measure(QStringLiteral("damaged.wav"), damaged);
    const FileMeasurement expected = measure(QStringLiteral("zeroed.wav"), zeroed);

    ASSERT_TRUE(got.startAmplitude && got.endAmplitude && got.pitchAnalysis);
    EXPECT_EQ(got.startAmplitude, expected.startAmplitude);
    EXPECT_EQ(got.endAmplitude, expected.endAmplitude);
    EXPECT_EQ(got.pitchAnalysis->peakLoudnessLinear, expected.pitchAnalysis->peakLoudnessLinear);
    EXPECT_EQ(got.pitchAnalysis->peakLoudnessDB, expected.pitchAnalysis->peakLoudnessDB);
    EXPECT_EQ(got.pitchAnalysis->frequency, expected.pitchAnalysis->frequency);
    EXPECT_EQ(got.pitchAnalysis->note, QStringLiteral("A4"));
    for (double value : {double(*got.startAmplitude), double(*got.endAmplitude),
                         got.pitchAnalysis->peakLoudnessLinear, got.pitchAnalysis->peakLoudnessDB})
        EXPECT_TRUE(std::isfinite(value)) << value;

    std::vector<std::vector<float>> loud{std::vector<float>(4410, 0.0f)};
    // These 44 frames fill the first millisecond, so the expected level is 1e20 itself. Its
    // square, 1e40, is above the largest float, about 3.4e38.
    std::fill_n(loud[0].begin(), 44, 1e20f);
    // The lambda holds spec by reference, so the next write sees one channel.
    spec.channels = 1;
    const FileMeasurement huge = measure(QStringLiteral("huge.wav"), loud);
    ASSERT_TRUE(huge.startAmplitude && huge.pitchAnalysis);
    EXPECT_FLOAT_EQ(*huge.startAmplitude, 1e20f);
    EXPECT_EQ(huge.pitchAnalysis->peakLoudnessLinear, double(1e20f));
}
