/*
 * Runs WaveformGenerator on small audio files written by each test and compares the points with
 * values worked out by hand. The compute calls read the file directly, while the generate calls
 * also store their result in the generator's cache and answer from it later. Mono points are
 * scaled so that the loudest finite bucket becomes 1, whereas stereo points keep the level of the
 * samples. The edge cases are broken samples, silence, empty files, headerless raw files and fewer
 * frames than points.
 */
#include "audio/waveform/WaveformGenerator.h"

#include "support/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class WaveformGeneratorTest : public testing::Test {
protected:
    // Declared before the generator, whose initialiser asks it for a path; members are built in
    // this order and destroyed in reverse, so the directory outlives the cache inside it.
    QTemporaryDir dir;
    WaveformGenerator generator{dir.filePath("cache")};

    // The first channel's length sets the frame count, so all channels must be equally long. Float
    // samples let infinite and not-a-number values reach the file. A failed write is reported but
    // the path is still returned.
    QString write(const QString& name, const std::vector<std::vector<float>>& channels,
                  double rate = 44100)
    {
        AudioFixtures::Spec spec;
        spec.sampleRate = rate;
        spec.channels = int(channels.size());
        spec.frames = channels.empty() ? 0 : int64_t(channels[0].size());
        spec.isFloat = true;
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(AudioFixtures::write(path, channels, spec, &error)) << qPrintable(error);
        return path;
    }
};

} // namespace

TEST_F(WaveformGeneratorTest, ClickStandsOutOfTwoHundredPoints)
{
    std::vector<float> mono(44100, 0.01f);
    // 44100 frames over 200 points give 220 whole frames per point, so this sample lies in bucket
    // 57. Its size, 0.9, sets the scale: point 57 becomes 1 and the others 0.01 / 0.9.
    mono[220 * 57 + 3] = -0.9f;
    const auto peaks = generator.computeWaveform(write("click.wav", {mono}), 200);
    ASSERT_TRUE(peaks);
    ASSERT_EQ(peaks->size(), 200);
    EXPECT_EQ((*peaks)[57], 1.0f);
    EXPECT_NEAR((*peaks)[0], 0.01f / 0.9f, 1e-6);
}

// Float files can hold infinite and not-a-number samples: the waveform still shows the rest of
// the file at its scale, and an infinite sample as a point at full height.
TEST_F(WaveformGeneratorTest, NonFiniteSamplesNeitherBlankNorPoisonTheWaveform)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> mono(44100, 0.01f);
    // Each broken or loud sample sits in a bucket of its own: 57 is the finite peak, 100 and 120
    // are infinite, 10 holds the not-a-number.
    mono[220 * 57 + 3] = -0.5f;
    mono[220 * 100 + 7] = inf;
    mono[220 * 120] = -inf;
    mono[220 * 10 + 1] = std::numeric_limits<float>::quiet_NaN();
    const QString path = write("broken.wav", {mono});

    const auto peaks = generator.computeWaveform(path, 200);
    ASSERT_TRUE(peaks);
    ASSERT_EQ(peaks->size(), 200);
    EXPECT_EQ((*peaks)[57], 1.0f) << "the loudest finite sample sets the scale";
    EXPECT_EQ((*peaks)[100], 1.0f);
    EXPECT_EQ((*peaks)[120], 1.0f);
    // The not-a-number sample is passed over and the rest of its bucket counts: 0.01 / 0.5 = 0.02,
    // as in an untouched bucket.
    EXPECT_NEAR((*peaks)[10], 0.02f, 1e-6);
    EXPECT_NEAR((*peaks)[0], 0.02f, 1e-6);

    const auto stereo = generator.computeStereoWaveform(path, 200);
    ASSERT_TRUE(stereo);
    ASSERT_TRUE(stereo->leftSigned);
    // Infinite samples become full height but keep their sign, while the finite peak stays at
    // -0.5, since stereo points are not scaled to the loudest.
    EXPECT_EQ((*stereo->leftSigned)[100], 1.0f);
    EXPECT_EQ((*stereo->leftSigned)[120], -1.0f);
    EXPECT_EQ((*stereo->leftSigned)[57], -0.5f);
    EXPECT_EQ(stereo->left[120], 1.0f);
    for (const QList<float>* drawn : {&*peaks, &stereo->left, &*stereo->leftSigned})
        EXPECT_TRUE(std::all_of(drawn->begin(), drawn->end(), [](float v) { return std::isfinite(v); }));

    std::vector<float> silent(1000, 0.0f);
    // Two points over 1000 frames split at frame 500, so the spike opens the second bucket. The
    // first stays at 0 instead of the 0.5 used for a wholly silent file.
    silent[500] = inf;
    EXPECT_EQ(generator.computeWaveform(write("spike.wav", {silent}), 2), (QList<float>{0.0f, 1.0f}))
        << "nothing finite to scale by";
}

TEST_F(WaveformGeneratorTest, PointCountsFollowFrameCount)
{
    // With fewer frames than points each frame becomes one point, so the list is shorter than
    // asked for.
    const auto shortOne = generator.computeWaveform(write("short.wav", {std::vector<float>(150, 0.3f)}), 200);
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->size(), 150);
    // 300 buckets of 3 frames cover frames 0 to 899. The loud sample at 950 must not set the
    // scale; if it did, the points would be 0.1 instead of 1.
    std::vector<float> tail(1000, 0.1f);
    tail[950] = 1.0f; // beyond the 300 buckets of 3 frames
    const auto buckets = generator.computeWaveform(write("tail.wav", {tail}), 300);
    ASSERT_TRUE(buckets);
    EXPECT_EQ(*buckets, QList<float>(300, 1.0f));
}

TEST_F(WaveformGeneratorTest, SilenceAndEmptyFiles)
{
    const QString silent = write("silent.wav", {std::vector<float>(5000, 0.0f), std::vector<float>(5000, 0.0f)});
    // Silence has no peak to divide by: mono gives a flat 0.5, stereo gives 0.
    EXPECT_EQ(generator.computeWaveform(silent, 200), QList<float>(200, 0.5f));
    const auto stereo = generator.computeStereoWaveform(silent, 200);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->left, QList<float>(200, 0.0f));
    EXPECT_TRUE(stereo->isStereo);

    const QString empty = write("empty.wav", {std::vector<float>{}});
    // No frames still yields the full number of points asked for, unlike a short file, which
    // yields one per frame.
    EXPECT_EQ(generator.computeWaveform(empty, 200), QList<float>(200, 0.5f));
    const auto emptyStereo = generator.computeStereoWaveform(empty, 20000);
    ASSERT_TRUE(emptyStereo);
    EXPECT_EQ(emptyStereo->left, QList<float>(20000, 0.0f));
    EXPECT_EQ(emptyStereo->right, emptyStereo->left);
    // Having no frames, the file counts as not stereo and carries no signed points.
    EXPECT_FALSE(emptyStereo->isStereo);
    EXPECT_FALSE(emptyStereo->leftSigned);
}

TEST_F(WaveformGeneratorTest, RawFiles)
{
    const QString three = dir.filePath("three.RAW");
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string. The first two bytes, low byte first, are 0x4000 = 16384, and the odd third byte is
    // dropped. The upper-case extension must still be taken as raw.
    AudioFixtures::writeBytes(three, QByteArray("\x00\x40\x7f", 3));
    // One sample gives one point, scaled by itself to 1; the stereo form below shows its level,
    // 16384 / 32767.
    EXPECT_EQ(generator.computeWaveform(three, 200), QList<float>{1.0f});
    const auto stereo = generator.computeStereoWaveform(three, 200);
    ASSERT_TRUE(stereo);
    EXPECT_NEAR(stereo->left[0], 16384.0f / 32767.0f, 1e-6);
    EXPECT_FALSE(stereo->isStereo);
    EXPECT_FALSE(stereo->leftSigned);

    const QString one = dir.filePath("one.raw");
    AudioFixtures::writeBytes(one, QByteArray("\x01", 1));
    // A single byte holds no whole sample. Here stereo gives 0.5 too, not the 0 of an empty float
    // file.
    EXPECT_EQ(generator.computeWaveform(one, 200), QList<float>(200, 0.5f));
    EXPECT_EQ(generator.computeStereoWaveform(one, 200)->left, QList<float>(200, 0.5f));
}

TEST_F(WaveformGeneratorTest, StereoUsesFirstTwoChannelsMonoUsesAll)
{
    std::vector<float> a(400, 0.0f), b(400, 0.0f), c(400, 0.0f), d(400, 0.0f);
    // Equal in size and opposite in sign: the signed point must keep the first one, -0.8. With 400
    // frames and 2 points a bucket has 200 frames, so both samples fall in the first.
    a[0] = -0.8f;
    a[1] = 0.8f;
    d[200] = 0.9f; // loudest, but only in the fourth channel
    const QString path = write("quad.wav", {a, b, c, d});
    const auto mono = generator.computeWaveform(path, 2);
    // The fourth channel's 0.9 sets the mono scale, giving 0.8 / 0.9 and 1, yet it leaves no trace
    // in the stereo points below.
    EXPECT_EQ(mono, (QList<float>{0.8f / 0.9f, 1.0f}));
    const auto stereo = generator.computeStereoWaveform(path, 2);
    ASSERT_TRUE(stereo);
    EXPECT_TRUE(stereo->isStereo);
    EXPECT_EQ(stereo->left, (QList<float>{0.8f, 0.0f}));
    EXPECT_EQ(stereo->right, (QList<float>{0.0f, 0.0f}));
    EXPECT_EQ(stereo->leftSigned, (QList<float>{-0.8f, 0.0f}));
    EXPECT_EQ(stereo->globalPeak, 1.0f);

    // A one-channel file fills the right side with the same points as the left, so a caller can
    // draw both without a special case.
    const auto single = generator.computeStereoWaveform(write("one.wav", {a}), 2);
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->isStereo);
    EXPECT_EQ(single->right, single->left);
    EXPECT_EQ(single->rightSigned, single->leftSigned);
}

TEST_F(WaveformGeneratorTest, CachedUntilInvalidated)
{
    const QString path = write("kick.wav", {std::vector<float>(1000, 0.2f)});
    // Asking the cache computes nothing, so there is no answer before the first generate call.
    EXPECT_FALSE(generator.loadCachedWaveform(path, 200));
    const auto first = generator.generateWaveform(path, 200);
    const auto firstStereo = generator.generateStereoWaveform(path, 20000);
    ASSERT_TRUE(first && firstStereo);
    EXPECT_EQ(generator.memoryCachedWaveform(path, 200), first);
    EXPECT_EQ(generator.memoryCachedStereoWaveform(path, 20000), firstStereo);

    // The cached values come back without the file being opened.
    QFile::remove(path);
    EXPECT_EQ(generator.generateWaveform(path, 200), first);
    EXPECT_EQ(generator.generateStereoWaveform(path, 20000), firstStereo);

    // With the cached entries gone, the generator has to open the file, which was removed above,
    // and so fails.
    generator.waveformCache().invalidate(path);
    // Starts with the other kind of error, so finding an AudioFileError afterwards proves that the
    // call wrote it.
    WaveformFailure failure = WaveformError(WaveformError::Kind::noFloatData);
    EXPECT_FALSE(generator.generateWaveform(path, 200, &failure));
    EXPECT_TRUE(std::holds_alternative<AudioFileError>(failure));
    EXPECT_FALSE(generator.generateStereoWaveform(path, 20000, &failure));
    // A failed attempt must leave nothing behind in the cache.
    EXPECT_FALSE(generator.loadCachedWaveform(path, 200));
}
