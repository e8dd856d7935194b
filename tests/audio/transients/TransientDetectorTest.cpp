/*
 * Runs the transient detector on synthesized signals whose onset times are known and checks which
 * positions come back. Most cases build a mono sample vector, pass it through a helper that calls
 * the detector, and turn the reported seconds into 64-frame hops so that they can be compared as
 * integers. The last case takes the same signal through a WAV file and expects what the in-memory
 * run gives, which ties the file path to the sample path. The tests share no mutable state and can
 * run in any order.
 */
#include "audio/transients/TransientDetector.h"

#include "support/AudioFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 44100;

// Silence with decaying 200 Hz bursts (0.2 s each) starting at the given times.
std::vector<float> bursts(double seconds, const std::vector<double>& starts, double decay = 0.03,
                          double rate = kRate)
{
    // Start times must not be negative, since they are cast to an unsigned index.
    std::vector<float> samples(static_cast<size_t>(seconds * rate), 0.0f);
    for (double start : starts) {
        const auto first = static_cast<size_t>(start * rate);
        // The second condition cuts off a burst that would run past the end of the vector.
        for (size_t i = 0; i < static_cast<size_t>(0.2 * rate) && first + i < samples.size(); ++i) {
            const double t = double(i) / rate;
            // Samples are assigned, not added, so a burst that starts within 0.2 s of the previous
            // one replaces its tail.
            samples[first + i] =
                float(std::exp(-t / decay) * std::sin(2 * std::numbers::pi * 200 * t));
        }
    }
    return samples;
}

QList<DetectedTransient> run(const std::vector<float>& mono, TransientSensitivity s,
                             const QList<double>& existing = {}, double rate = kRate)
{
    const float* channels[] = {mono.data()};
    return TransientDetector::detect(channels, qsizetype(mono.size()), rate, s, existing);
}

QList<qsizetype> hopsOf(const QList<DetectedTransient>& found)
{
    QList<qsizetype> hops;
    for (const auto& t : found)
        hops << qsizetype(std::lround(t.timePosition * kRate / 64));
    return hops;
}

const std::vector<double> kBurstStarts = {0.25, 0.75, 1.25, 1.5};

} // namespace

TEST(TransientDetector, FindsBurstOnsetsAtKnownHops)
{
    const auto mono = bursts(2.0, kBurstStarts);
    for (TransientSensitivity s : allTransientSensitivities()) {
        const auto found = run(mono, s);
        // Onsets are reported slightly early: the burst at 0.25 s starts at frame 11025, in hop
        // 172, and is found at hop 167, frame 10688.
        EXPECT_EQ(hopsOf(found), (QList<qsizetype>{167, 511, 856, 1028})) << qPrintable(toString(s));
        for (const auto& t : found) {
            EXPECT_NEAR(t.strength, 1.0f, 0.05f);
            const double hop = t.timePosition * kRate / 64;
            // Positions must lie on the hop grid itself, which the rounding in hopsOf would
            // otherwise hide.
            EXPECT_NEAR(hop, std::round(hop), 1e-9);
        }
    }
}

TEST(TransientDetector, ExistingCuePointExcludesNearbyOnset)
{
    // The cue at 0.75 s removes the onset reported at hop 511, about 0.742 s, so a cue excludes by
    // nearness and not by an exact match.
    const auto found = run(bursts(2.0, kBurstStarts), TransientSensitivity::normal, {0.75});
    EXPECT_EQ(hopsOf(found), (QList<qsizetype>{167, 856, 1028}));
}

TEST(TransientDetector, LoneClickOnDigitalSilenceIsFound)
{
    // One sample lies in two 128-frame windows, so its onset strength is a two-hop plateau.
    for (const double seconds : {0.5, 0.5 + 32.0 / kRate}) {
        // The two click positions, frames 22050 and about 22082, fall in neighbouring hops, 344
        // and 345.
        std::vector<float> mono(size_t(kRate), 0.0f);
        mono[size_t(seconds * kRate)] = 0.8f;
        for (TransientSensitivity s : allTransientSensitivities()) {
            const auto found = run(mono, s);
            ASSERT_EQ(found.size(), 1) << seconds << " " << qPrintable(toString(s));
            EXPECT_LE(found[0].timePosition, seconds);
            EXPECT_GT(found[0].timePosition, seconds - 0.010);
        }
    }
}

TEST(TransientDetector, StereoCopyMatchesMono)
{
    const auto mono = bursts(2.0, kBurstStarts);
    const float* stereo[] = {mono.data(), mono.data()};
    EXPECT_EQ(TransientDetector::detect(stereo, qsizetype(mono.size()), kRate,
                                        TransientSensitivity::high, {}),
              run(mono, TransientSensitivity::high));
}

TEST(TransientDetector, MinimumGapDependsOnSensitivity)
{
    // Short clicks 35 ms (24 hops) apart: far enough for high (20 hops), too close for normal
    // (34 hops), which keeps every other one.
    std::vector<double> starts;
    for (int i = 0; i < 8; ++i)
        starts.push_back(0.2 + 0.035 * i);
    const auto mono = bursts(1.0, starts, 0.002);
    const auto normal = hopsOf(run(mono, TransientSensitivity::normal));
    const auto high = hopsOf(run(mono, TransientSensitivity::high));
    EXPECT_EQ(high.size(), 8);
    EXPECT_EQ(normal.size(), 4);
    // The 8 hops of slack still leave a minimum of 26, more than the 24 between adjacent clicks,
    // so two neighbours both kept would fail here.
    for (qsizetype i = 1; i < normal.size(); ++i)
        EXPECT_GE(normal[i] - normal[i - 1], 34 - 8);
}

TEST(TransientDetector, TooShortOrSilentGivesNothing)
{
    struct Case {
        const char* name;
        std::vector<float> samples;
        double rate;
    };
    std::vector<float> click4410(4410, 0.0f), click4411(4411, 0.0f);
    for (auto* v : {&click4410, &click4411})
        for (size_t i = 2000; i < 2200; ++i)
            (*v)[i] = 0.9f;
    // The second case lasts 0.2 s, so it is not the 0.1 s limit that leaves it empty.
    const Case cases[] = {
        {"exactly 0.1 s", click4410, kRate},
        {"200 frames at 1 kHz", std::vector<float>(200, 0.5f), 1000},
        {"silence", std::vector<float>(44100, 0.0f), kRate},
        {"empty", {}, kRate},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(run(c.samples, TransientSensitivity::high, {}, c.rate).isEmpty()) << c.name;
    // One frame more than the first case, with the same click, is enough for a result: the length
    // must exceed 0.1 s.
    EXPECT_FALSE(run(click4411, TransientSensitivity::high).isEmpty());
}

TEST(TransientSensitivity, RawValues)
{
    EXPECT_EQ(toString(TransientSensitivity::normal), "Normal");
    EXPECT_EQ(transientSensitivityFromString("High"), TransientSensitivity::high);
    // Lookup is case-sensitive, and an unknown name gives an empty result.
    EXPECT_FALSE(transientSensitivityFromString("high"));
}

TEST(TransientDetector, ReadsFilesAndSkipsMarkedOnsets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bursts.wav");
    const auto mono = bursts(2.0, kBurstStarts);
    AudioFixtures::Spec spec;
    spec.frames = qsizetype(mono.size());
    // Float samples avoid integer rounding, so the file's result can be compared for equality with
    // the in-memory run.
    spec.isFloat = true;
    ASSERT_TRUE(AudioFixtures::write(path, {mono}, spec));
    CuePoint marked;
    marked.timePosition = 0.75;
    const QList<CuePoint> cues = {CuePoint{}, marked}; // a cue without a time is ignored
    EXPECT_EQ(detectTransients(path, TransientSensitivity::normal, cues),
              run(mono, TransientSensitivity::normal, {0.75}));
    EXPECT_EQ(detectTransients(path, TransientSensitivity::normal, {}).size(), 4);

    const QString garbage = dir.filePath("garbage.wav");
    AudioFixtures::writeBytes(garbage, QByteArray(5000, 'x'));
    // Unreadable and missing files both give an empty list, the same as a file without onsets.
    EXPECT_TRUE(detectTransients(garbage, TransientSensitivity::high, {}).isEmpty());
    EXPECT_TRUE(detectTransients(dir.filePath("missing.wav"), TransientSensitivity::high, {}).isEmpty());
}
