/*
 * Tests pitch detection at three depths. The fixture tests write a generated signal to a WAV file,
 * run the full measuring pass over it and look at the pitch record that comes back. The
 * DetectFrequency test hands samples straight to the detector, and the NoteForFrequency test turns
 * a number into a note name and cents. Several limits and tolerances follow from the width of a
 * spectrum bin, the sample rate divided by 4096.
 */
#include "analysis/PitchDetector.h"

#include "analysis/FileMeasurement.h"
#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <nlohmann/json.hpp>

namespace {

using Spec = AudioFixtures::Spec;
using Signal = AudioFixtures::Signal;

class PitchDetectorTest : public ::testing::Test {
protected:
    // The default name gives the same path on every call, so a test measures one file before it
    // writes the next.
    QString write(const Spec& spec, const char* name = "f.wav")
    {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
        return path;
    }
    QTemporaryDir dir;
};

Spec sine(double frequency, double rate = 44100, int64_t frames = 44100)
{
    Spec spec;
    spec.frequency = frequency;
    spec.sampleRate = rate;
    spec.frames = frames;
    return spec;
}

std::vector<float> sineSamples(double frequency, double rate, int count = 4096)
{
    std::vector<float> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate));
    return out;
}

// The pitch record of one pass over the file, as the analyser takes it.
std::optional<PitchAnalysis> analyzePitch(const QString& path)
{
    auto reader = AudioFileReader::open(path);
    if (!reader)
        return std::nullopt;
    return FileMeasurement::measure(*reader).pitchAnalysis;
}

} // namespace

TEST_F(PitchDetectorTest, A440RefinesToOneCentSharp)
{
    const auto analysis = analyzePitch(write(sine(440)));
    ASSERT_TRUE(analysis);
    ASSERT_TRUE(analysis->frequency);
    // A bin is 44100 / 4096 = 10.77 Hz wide, and 440 Hz lies at bin 40.87. The expected estimate
    // between bins is 40.90, or 440.35 Hz, which is 1.4 cents sharp and rounds to +1.
    EXPECT_NEAR(*analysis->frequency, 40.90 * 44100 / 4096, 0.1);
    EXPECT_EQ(analysis->note, "A4");
    EXPECT_EQ(analysis->cents, 1);
    EXPECT_EQ(analysis->noteDisplay(), QString::fromUtf8("A4 +1¢"));
    EXPECT_NEAR(analysis->peakLoudnessLinear, 0.5, 1e-3);
    EXPECT_NEAR(analysis->peakLoudnessDB, 20 * std::log10(0.5), 1e-2);
}

TEST_F(PitchDetectorTest, SinesAcrossTheRange)
{
    const struct {
        double frequency;
        double rate;
        const char* note;
    } cases[] = {
        {41.2, 44100, "E1"},  {110, 44100, "A2"},  {261.63, 48000, "C4"}, {1000, 44100, "B5"},
        {3000, 44100, "F#7"}, {100, 8000, "G2"},   {3500, 8000, "A7"},    {880, 96000, "A5"},
        {2000, 192000, "B6"},
    };
    for (const auto& c : cases) {
        const auto analysis = analyzePitch(write(sine(c.frequency, c.rate, int64_t(c.rate))));
        ASSERT_TRUE(analysis) << c.frequency;
        ASSERT_TRUE(analysis->frequency) << c.frequency << " Hz at " << c.rate;
        // Within the spectrum's resolution: a quarter of a bin.
        EXPECT_NEAR(*analysis->frequency, c.frequency, 0.25 * c.rate / 4096) << c.frequency;
        // Stricter than the margin above for the lowest tone: a quarter of a bin at 44100 Hz is
        // 2.7 Hz, more than a semitone at 41.2 Hz.
        EXPECT_EQ(analysis->note, c.note) << c.frequency << " Hz at " << c.rate;
        EXPECT_LE(std::abs(*analysis->cents), 50);
    }
}

TEST_F(PitchDetectorTest, NoClearToneGivesOnlyThePeak)
{
    Spec silence = sine(440);
    silence.signal = Signal::silence;
    Spec noise = sine(440);
    noise.signal = Signal::noise;
    noise.amplitude = 0.8f;
    const struct {
        const char* what;
        Spec spec;
    } cases[] = {
        {"silence", silence},
        {"noise", noise},
        {"below 20 Hz", sine(10)},
        {"above 4000 Hz", sine(5000)},
        {"697 frames: too short to measure", sine(440, 44100, 697)},
    };
    for (const auto& c : cases) {
        const auto analysis = analyzePitch(write(c.spec));
        // The record itself must exist, since the peak is reported whether or not a tone is found.
        ASSERT_TRUE(analysis) << c.what;
        EXPECT_FALSE(analysis->frequency) << c.what;
        EXPECT_FALSE(analysis->note) << c.what;
        EXPECT_FALSE(analysis->cents) << c.what;
    }
    const auto silent = analyzePitch(write(silence));
    EXPECT_EQ(silent->peakLoudnessLinear, 0.0);
    EXPECT_EQ(silent->peakLoudnessDB, -std::numeric_limits<double>::infinity());
    // One frame more than the 697 that gave no pitch above, so the shortest measurable length at
    // this rate is pinned from both sides.
    EXPECT_TRUE(analyzePitch(write(sine(440, 44100, 698)))->frequency);

    // The analysis cache stores the record as JSON: minus infinity must come back as itself.
    const auto text = silent->toJson().dump();
    // The trip goes through text because JSON has no infinity: dump() writes a plain infinite
    // number as null, so the record needs its own way to carry it.
    const auto back = PitchAnalysis::fromJson(nlohmann::json::parse(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->peakLoudnessDB, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(back->peakLoudnessLinear, 0.0);
    EXPECT_FALSE(back->frequency);
}

TEST_F(PitchDetectorTest, PeakCoversTheWholeFile)
{
    // One click far beyond the pitch window and beyond the first read chunk.
    Spec spec = sine(440, 44100, 100000);
    spec.signal = Signal::click;
    spec.clickPositions = {90001};
    spec.amplitude = 0.75f;
    const auto analysis = analyzePitch(write(spec));
    ASSERT_TRUE(analysis);
    EXPECT_NEAR(analysis->peakLoudnessLinear, 0.75, 1e-4);
    EXPECT_NEAR(analysis->peakLoudnessDB, 20 * std::log10(0.75), 1e-3);
}

// Silence still gives a record with a peak of 0.0. Without frames there is no sample to take a
// peak from, and the whole record is absent.
TEST_F(PitchDetectorTest, AFileWithoutFramesGivesNoRecord)
{
    EXPECT_FALSE(analyzePitch(write(sine(440, 44100, 0), "empty.wav")));
}

TEST(DetectFrequency, SearchRangeFollowsTheRate)
{
    // At 8000 Hz the range is clipped to end with bin 2046.
    EXPECT_NEAR(*detectFrequency(sineSamples(2046 * 8000.0 / 4096, 8000), 8000), 3996.1, 0.1);
    // At 192 kHz bins are 46.9 Hz wide and the range stops below bin 85 (3984 Hz).
    EXPECT_FALSE(detectFrequency(sineSamples(86 * 192000.0 / 4096, 192000), 192000));
    // Bin 60 is 2812.5 Hz and is found, so the refusal of bin 86, 4031 Hz, comes from the range
    // and not from the high rate.
    EXPECT_TRUE(detectFrequency(sineSamples(60 * 192000.0 / 4096, 192000), 192000));
    // Fewer than 4096 samples are padded with zeros.
    EXPECT_NEAR(*detectFrequency(sineSamples(1000, 44100, 1000), 44100), 1000, 11);
    // Input that no frequency can be worked out from gives an empty result, not a number.
    EXPECT_FALSE(detectFrequency({}, 44100));
    EXPECT_FALSE(detectFrequency(sineSamples(440, 44100), 0));
}

TEST(NoteForFrequency, NamesAndCents)
{
    // The computed rows use 440 * 2^((n - 69) / 12) for semitone n, with A4 at 69. Names run from
    // 0, C-1, to 143, B10; 144 and -1 give nothing. The nearest semitone wins: 0.7 above A4 is 0.3
    // below A#4, hence -30 cents.
    const struct {
        std::optional<double> frequency;
        std::optional<std::pair<QString, int>> expected;
    } cases[] = {
        {440, std::pair{QString("A4"), 0}},
        {261.6256, std::pair{QString("C4"), 0}},
        {440 * std::pow(2, 0.3 / 12), std::pair{QString("A4"), 30}},
        {440 * std::pow(2, 0.7 / 12), std::pair{QString("A#4"), -30}},
        {440 * std::pow(2, -69.0 / 12), std::pair{QString("C-1"), 0}},
        {440 * std::pow(2, (143.0 - 69) / 12), std::pair{QString("B10"), 0}},
        {440 * std::pow(2, (144.0 - 69) / 12), std::nullopt},
        {440 * std::pow(2, -70.0 / 12), std::nullopt},
        {0.0, std::nullopt},
        {-440.0, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noteForFrequency(c.frequency), c.expected) << c.frequency.value_or(-1);
}
