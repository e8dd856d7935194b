#include "analysis/FileMeasurement.h"

#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"

#include <gtest/gtest.h>

TEST(FileMeasurementWindows, EdgeWindowIsOneMillisecondAtMostHalfTheFile)
{
    struct Case {
        int64_t length;
        double rate;
        int64_t window;
    };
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
    EXPECT_NEAR(measured.pitchAnalysis->peakLoudnessLinear, 0.5, 0.001);
    EXPECT_NEAR(measured.pitchAnalysis->peakLoudnessDB, -6.02, 0.01);
}
