#include "audio/player/AudioPlayer.h"
#include "audio/player/PositionFollower.h"
#include "audio/player/SinkAudioOutput.h"
#include "support/AudioFixtures.h"
#include "support/SoundServer.h"
#include "support/TestSandbox.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// Plays through the machine's real sound device; in CI that is a sound server's null sink.
TEST(RealSinkPlayback, FileAndSlicePlayToTheirEndThroughTheSoundServer)
{
    findSoundServer();
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output device: start a sound server first "
                        "(pulseaudio --daemonize=yes --exit-idle-time=-1)";
    TestSandbox sandbox;
    const QString path = sandbox.path("tone.wav");
    ASSERT_TRUE(AudioFixtures::write(path, AudioFixtures::Spec::seconds(0.3, 44100, 2)));
    const SamplePtr sample = Sample::create(path);

    AudioPlayer player;
    player.setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    // A shown view that changes at every frame, so that the position is polled.
    PositionFollower follower(&player, [](double) { return 0.0; }, {});
    follower.setFollowing(true);
    QSignalSpy positions(&player, &AudioPlayer::playbackPositionChanged);
    testing::internal::CaptureStdout();

    player.play(sample);
    EXPECT_TRUE(player.isPlaying());
    // The null sink renders in large blocks, so the end may take a few seconds to come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 30000));
    EXPECT_FALSE(player.currentSample());
    EXPECT_GE(positions.count(), 1);

    player.playSlice(sample, 0.1, 0.2);
    EXPECT_TRUE(player.isPlayingSlice());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlayingSlice(); }, 30000));
    EXPECT_EQ(player.currentSample(), sample);

    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A source that has a given number of frames ready and then runs dry, as a player's queue does
// between the passes of a looped slice.
class DrySource final : public RenderSource {
public:
    std::atomic<qint64> ready = 0;
    std::atomic<qint64> taken = 0;
    std::atomic<int> dryPulls = 0;

    qint64 render(float* interleaved, qint64 frames) override
    {
        const qint64 n = std::clamp<qint64>(ready - taken, 0, frames);
        std::fill_n(interleaved, n, 0.0f);
        taken += n;
        if (n == 0)
            ++dryPulls;
        return n;
    }
};

// The sink stops asking a source that had nothing for it: it must ask again once more is
// queued, or a loop whose queue ran dry at a seam stays silent.
TEST(RealSinkPlayback, SinkThatRanDryPullsAgainOnceMoreIsQueued)
{
    findSoundServer();
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output device";
    DrySource source;
    source.ready = 4410;
    SinkAudioOutput output;
    QString error;
    ASSERT_TRUE(output.start(OutputFormat{44100, 1}, &source, &error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.taken == 4410 && source.dryPulls > 0; }, 30000));

    source.ready = 8820;
    output.replanProgress();
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.taken == 8820; }, 30000));
    output.stop();
}
