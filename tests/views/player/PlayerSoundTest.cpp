/*
 * Plays a short stereo tone twice on the real output device: whole, from a click in the compact
 * player, then as a slice from the floating panel's play button. Both views share one player, so
 * the first playback has to end before the second starts. The test is skipped where no output
 * device exists.
 */
#include "audio/player/AudioPlayer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "support/AudioFixtures.h"
#include "support/SoundServer.h"
#include "support/TestSandbox.h"
#include "views/main/EmbeddedViews.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/SamplePlayerView.h"
#include "views/player/TransportBar.h"

#include <QMediaDevices>
#include <QAudioDevice>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// From a click in the views to the machine's sound device; in CI a sound server's null sink.
TEST(PlayerSound, CompactPlayerAndPanelPlayThroughTheSoundServer)
{
    findSoundServer();
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output device: start a sound server first "
                        "(pulseaudio --daemonize=yes --exit-idle-time=-1)";
    TestSandbox sandbox;
    const QString path = sandbox.path("Library/tone.wav");
    ASSERT_TRUE(AudioFixtures::write(path, AudioFixtures::Spec::seconds(0.3, 44100, 2)));
    const SamplePtr sample = Sample::create(path, sandbox.path("Library"));
    sample->setDuration(0.3);
    // Dropping the six characters of "/.keep" leaves the cache folder's own path.
    WaveformGenerator generator(sandbox.path("WaveformCache/.keep").chopped(6));

    AudioPlayer player;
    // Oneshot lets the slice end by itself, which the last wait depends on.
    player.setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    testing::internal::CaptureStdout();

    SamplePlayerView compact(sample, nullptr, &player, &generator);
    compact.resize(300, SamplePlayerView::panelHeight);
    compact.show();
    // The wait runs the event loop, through which the finished waveform load reaches the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compact.model()->isLoadingWaveform(); }, 10000));
    QTest::mouseClick(&compact, Qt::LeftButton, {}, QPoint(150, 60));
    EXPECT_TRUE(player.isPlaying());
    // The null sink renders in large blocks, so the end may take a few seconds to come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 30000));
    // Reaching the end also clears the current sample, so the panel below starts with none in the
    // player.
    EXPECT_FALSE(player.currentSample());

    // The panel holds pointers to these two, so they are declared before it and destroyed after
    // it.
    QProperty<bool> isExpanded{false};
    QProperty<bool> isResizing{false};
    // With a selection set, the same play button starts a slice, which isPlayingSlice reports.
    player.setSelectionRange(SelectionRange{0.25, 0.75});
    FloatingPlayerView panel(sample, nullptr, &player, &isExpanded, &isResizing, {}, editorMaker(&player, nullptr));
    panel.show();
    QTest::mouseClick(panel.transportBar()->playPauseButton(), Qt::LeftButton);
    EXPECT_TRUE(player.isPlayingSlice());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlayingSlice(); }, 30000));

    // Anything printed to standard output since the capture began, by either playback, fails the
    // test.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
