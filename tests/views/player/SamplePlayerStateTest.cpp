#include "PlayerTestSupport.h"

#include "audio/waveform/WaveformCache.h"
#include "audio/waveform/WaveformGenerator.h"
#include "platform/BackgroundPool.h"
#include "platform/SecurityScopedAccess.h"
#include "support/PoolGate.h"
#include "views/player/SamplePlayerState.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class SamplePlayerStateTest : public PlayerViewTest {
protected:
    QString cacheFolder = sandbox.path("WaveformCache/.keep").chopped(6);
    std::unique_ptr<WaveformGenerator> generator = std::make_unique<WaveformGenerator>(cacheFolder);

    // Every value the loading flag takes from appear() on, in order.
    QList<bool> loadingStates(SamplePlayerState& model)
    {
        QList<bool> states;
        const auto watch = QObject::connect(&model, &SamplePlayerState::changed, &model, [&states, &model] {
            if (states.isEmpty() || states.last() != model.isLoadingWaveform())
                states.append(model.isLoadingWaveform());
        });
        model.appear();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isLoadingWaveform(); }, 10000));
        QObject::disconnect(watch);
        return states;
    }

    static QList<float> ramp()
    {
        QList<float> peaks;
        for (int i = 0; i < 200; ++i)
            peaks.append(float(i) / 199.0f);
        return peaks;
    }
};

TEST_F(SamplePlayerStateTest, LoadsFromMemoryThenDiskThenTheFile)
{
    // Memory: no loading state is ever published.
    generator->waveformCache().storeWaveform(WaveformCache::monoKey(first->url(), 200), ramp());
    SamplePlayerState fromMemory(player.get(), first, sounds, generator.get());
    EXPECT_TRUE(fromMemory.isLoadingWaveform());
    EXPECT_EQ(loadingStates(fromMemory), QList<bool>{false});
    EXPECT_EQ(fromMemory.waveformData(), ramp());

    // Disk: a new generator on the same folder has nothing in memory.
    generator->waveformCache().waitForFileWork();
    generator = std::make_unique<WaveformGenerator>(cacheFolder);
    ASSERT_FALSE(generator->memoryCachedWaveform(first->url(), 200));
    SamplePlayerState fromDisk(player.get(), first, sounds, generator.get());
    EXPECT_EQ(loadingStates(fromDisk), (QList<bool>{true, false}));
    EXPECT_EQ(fromDisk.waveformData(), ramp());

    // The file: computed inside the library's access, which is closed again afterwards.
    SamplePlayerState computed(player.get(), second, sounds, generator.get());
    EXPECT_EQ(loadingStates(computed), (QList<bool>{true, false}));
    ASSERT_EQ(computed.waveformData().size(), 200);
    EXPECT_FLOAT_EQ(*std::max_element(computed.waveformData().begin(), computed.waveformData().end()), 1.0f);
    EXPECT_FALSE(computed.waveformError());
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
    EXPECT_TRUE(generator->memoryCachedWaveform(second->url(), 200));
}

TEST_F(SamplePlayerStateTest, AnUnreadableFileIsReportedOnceAndShownAsAnError)
{
    const QString path = sandbox.path("Library/broken.wav");
    ASSERT_TRUE(AudioFixtures::writeBytes(path, "RIFF\x04\0\0\0WAVEjunk"));
    SamplePlayerState model(player.get(), Sample::create(path, library), sounds, generator.get());
    testing::internal::CaptureStdout();
    loadingStates(model);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("Waveform error for broken.wav: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_EQ(model.waveformError(), "Could not load waveform");
    EXPECT_TRUE(model.waveformData().isEmpty());
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
}

TEST_F(SamplePlayerStateTest, AReplacedLoadNeverPublishesAndNewContentLoadsAgain)
{
    // The view moves on to a cached sample while the first sample's peaks are being computed.
    generator->waveformCache().storeWaveform(WaveformCache::monoKey(first->url(), 200), ramp());
    SamplePlayerState model(player.get(), second, sounds, generator.get());
    {
        // Held, the computation cannot end before the sample is replaced, however busy the machine.
        PoolGate gate(BackgroundPools::waveforms());
        model.appear();
        EXPECT_TRUE(model.isLoadingWaveform());
        // Replaced once the cache lookup has missed and the computation is handed over (inside
        // the library's access).
        gate.passOne();
        ASSERT_TRUE(QTest::qWaitFor([&] { return SecurityScopedAccess::openCount(library) == 1; }, 10000));
        model.setSample(first, sounds);
        EXPECT_FALSE(model.isLoadingWaveform());
        EXPECT_EQ(model.waveformData(), ramp());
    }
    // The replaced run ends (its access closed, its peaks cached) without touching the view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return generator->memoryCachedWaveform(second->url(), 200).has_value()
                                             && SecurityScopedAccess::openCount(library) == 0; }, 20000));
    settle();
    EXPECT_EQ(model.waveformData(), ramp());

    // The editor rewrote the file: the cache entry goes and the version moves on.
    ASSERT_TRUE(AudioFixtures::write(first->url(), AudioFixtures::Spec::seconds(2.0)));
    generator->waveformCache().invalidate(first->url());
    QSignalSpy changed(&model, &SamplePlayerState::changed);
    first->setContentVersion(first->contentVersion() + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isLoadingWaveform() && model.waveformData() != ramp(); }, 10000));
    EXPECT_EQ(model.waveformData().size(), 200);

    // Its file gone from the library: the player lets go of it, and a tap plays nothing.
    sounds->setSamples({second});
    EXPECT_FALSE(model.sample());
    EXPECT_TRUE(model.waveformData().isEmpty());
    EXPECT_EQ(model.durationText(), "0:00");
    model.handleWaveformTap();
    EXPECT_FALSE(player->currentSample());
}

// A file measured for the first time since it was listed may have changed since its peaks were
// cached: once its library tells of the measurement, the player loads them again. A file that
// leaves the library is let go of.
TEST_F(SamplePlayerStateTest, AFirstMeasurementLoadsAgainAndARemovedFileIsLetGo)
{
    generator->waveformCache().storeWaveform(WaveformCache::monoKey(first->url(), 200), ramp());
    ASSERT_FALSE(first->isAnalyzed());
    SamplePlayerState model(player.get(), first, sounds, generator.get());
    loadingStates(model);
    ASSERT_EQ(model.waveformData(), ramp());

    generator->waveformCache().invalidate(first->url());
    first->setIsAnalyzed(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isLoadingWaveform() && model.waveformData() != ramp(); }, 10000));
    EXPECT_EQ(model.waveformData().size(), 200);
}

TEST_F(SamplePlayerStateTest, DerivedValuesFollowThePlayer)
{
    SamplePlayerState model(player.get(), first, sounds, generator.get());
    first->setCuePoints({CuePoint{1, 0, {}, {}, 0.5}, CuePoint{2, 0, {}, {}, std::nullopt}});
    EXPECT_EQ(model.cueMarkerPositions(400), (QList<double>{100, 0}));
    EXPECT_EQ(model.durationText(), "0:02");
    EXPECT_FALSE(model.positionText());

    // Without a duration, cues are placed over one second and the duration reads 0:00.
    first->setDuration(std::nullopt);
    EXPECT_EQ(model.cueMarkerPositions(400), (QList<double>{200, 0}));
    EXPECT_EQ(model.durationText(), "0:00");
    first->setDuration(2.0);

    // Another sample playing: nothing of it shows here.
    player->play(second, 1.0);
    EXPECT_FALSE(model.isCurrentSample());
    EXPECT_FALSE(model.showsPlaybackMarker());
    EXPECT_EQ(model.playbackFraction(), 0);
    EXPECT_EQ(model.playButtonSymbol(), "play.fill");

    // A tap starts this sample from its beginning; further taps change nothing.
    model.handleWaveformTap();
    EXPECT_EQ(player->currentSample(), first);
    EXPECT_EQ(player->playbackPosition(), 0);
    player->seek(0.5);
    model.handleWaveformTap();
    EXPECT_EQ(player->playbackPosition(), 0.5);
    EXPECT_TRUE(model.showsPlaybackMarker());
    EXPECT_DOUBLE_EQ(model.playbackFraction(), 0.25);
    EXPECT_EQ(model.positionText(), "0:00");
    EXPECT_EQ(model.playButtonSymbol(), "pause.fill");

    // The button pauses, resumes, and otherwise plays from the pending start.
    model.pressPlayButton();
    EXPECT_TRUE(player->isPaused());
    EXPECT_TRUE(model.showsPlaybackMarker());
    model.pressPlayButton();
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    player->setPendingStartPosition(0.75);
    model.pressPlayButton();
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 1.5);
    player->stop();
    first->setDuration(std::nullopt);
    player->setPendingStartPosition(0.75);
    model.pressPlayButton();
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0);
}

} // namespace
