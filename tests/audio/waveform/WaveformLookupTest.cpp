/*
 * Checks the coroutines in WaveformLookup that find a waveform in the caches or compute it. Each
 * lookup is run to its end with QCoro::waitFor, and the generator's memory is then asked what was
 * kept. A result has three outcomes: empty when the lookup was no longer wanted, otherwise either
 * the waveform or a failure.
 */
#include "audio/waveform/WaveformLookup.h"

#include "audio/waveform/WaveformGenerator.h"
#include "support/AudioFixtures.h"

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

class WaveformLookupTest : public testing::Test {
protected:
    QTemporaryDir dir;
    WaveformGenerator generator{dir.filePath("cache")};
    QString path = dir.filePath("hit.wav");

    // Replaces the file at the same path, so a second call plays an edit. The right channel is the
    // left one negated.
    void write(float level)
    {
        AudioFixtures::Spec spec;
        spec.sampleRate = 44100;
        spec.channels = 2;
        spec.frames = 4000;
        spec.isFloat = true;
        QString error;
        EXPECT_TRUE(AudioFixtures::write(path, {std::vector<float>(4000, level), std::vector<float>(4000, -level)},
                                         spec, &error))
            << qPrintable(error);
    }

    // Null both for an abandoned lookup and for a failed one. The pointer leads into the result,
    // which must therefore outlive it.
    template <typename Data>
    static const Data* found(const WaveformLookup::Found<Data>& result)
    {
        return result ? std::get_if<Data>(&*result) : nullptr;
    }
};

TEST_F(WaveformLookupTest, ALookupNoLongerWantedComputesNothingAndAWantedOneIsCached)
{
    write(0.5f);
    // The predicate says the answer is not wanted: the result is empty and, as the next check
    // shows, the memory has gained nothing.
    const auto abandoned = QCoro::waitFor(WaveformLookup::compact(&generator, path, 200, dir.path(), [] { return false; }));
    EXPECT_FALSE(abandoned);
    EXPECT_FALSE(WaveformLookup::compactInMemory(generator, path, 200));

    const auto computed = QCoro::waitFor(WaveformLookup::compact(&generator, path, 200, dir.path(), [] { return true; }));
    ASSERT_TRUE(found(computed));
    EXPECT_EQ(WaveformLookup::compactInMemory(generator, path, 200), *found(computed));

    const auto missing = QCoro::waitFor(
        WaveformLookup::compact(&generator, dir.filePath("gone.wav"), 200, dir.path(), [] { return true; }));
    // A file that is not there gives a result holding a failure, which a caller can tell from the
    // empty result of an abandoned lookup.
    ASSERT_TRUE(missing);
    EXPECT_TRUE(std::holds_alternative<WaveformFailure>(*missing));
}

TEST_F(WaveformLookupTest, EditedAudioSkipsTheCachesAndReplacesWhatTheyHeld)
{
    write(0.5f);
    const auto wanted = [] { return true; };
    const auto before = QCoro::waitFor(WaveformLookup::stereo(&generator, path, 2000, dir.path(), false, wanted));
    ASSERT_TRUE(found(before));
    // Same path, half the level. Stereo points keep the level, so old and new differ; mono points,
    // scaled to the loudest, would be the same for both.
    write(0.25f);

    // Unedited, the cache answers for the path.
    const auto cached = QCoro::waitFor(WaveformLookup::stereo(&generator, path, 2000, dir.path(), false, wanted));
    ASSERT_TRUE(found(cached));
    EXPECT_EQ(*found(cached), *found(before));

    // The true marks the audio as edited: the lookup passes over the older entry, reads the file
    // again and puts the new points in its place.
    const auto edited = QCoro::waitFor(WaveformLookup::stereo(&generator, path, 2000, dir.path(), true, wanted));
    ASSERT_TRUE(found(edited));
    EXPECT_NE(*found(edited), *found(before));
    EXPECT_EQ(WaveformLookup::stereoInMemory(generator, path, 2000), *found(edited));
}

} // namespace
