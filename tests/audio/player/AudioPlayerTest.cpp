/*
 * Drives AudioPlayer against a virtual output whose clock moves only when a test advances it, and
 * compares every sample heard with the frame numbers stored in generated files. A test starts
 * playback, lets run() advance the device and deliver the player's reports through the Qt event
 * loop, then looks at the player's state, the recorded samples and the polling interval. Positions
 * are refreshed by a polling task that runs on real time, so polledPosition() waits for a signal
 * before it reads. The tests also watch the count of open accesses to the library folder, which
 * must fall back to 0 when playback ends.
 */
#include "audio/io/PcmBuffer.h"
#include "audio/player/AudioPlayer.h"
#include "audio/player/AudioPlayerDelegate.h"
#include "audio/player/FilePlayer.h"
#include "audio/player/PollingTask.h"
#include "audio/player/PositionFollower.h"
#include "platform/SecurityScopedAccess.h"
#include "platform/UserMessages.h"
#include "platform/UserDefaults.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"
#include "support/VirtualAudioOutput.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Ramp fixtures: frame f holds f / 2^18 (channel 1 the negative), exact in a float file, so
// every heard sample tells which frame of the file it was.
constexpr double rampScale = 262144.0;

// The order of the members matters. They are built from top to bottom, so the outputs exist before
// the player takes their factory and the player exists before the follower takes its pointer. They
// are destroyed in reverse, so none of them outlives what it uses.
class PlayerTest : public ::testing::Test {
protected:
    TestSandbox sandbox;
    VirtualOutputs outputs;
    std::unique_ptr<AudioPlayer> player = std::make_unique<AudioPlayer>(outputs.factory());
    QString library = sandbox.path("Library");
    // A shown view whose text changes at every frame, so that the player polls for it.
    PositionFollower follower{player.get(), [](double) { return 0.0; }, {}};

    PlayerTest() { follower.setFollowing(true); }

    QString rampWav(const QString& name, double rate, int channels, qint64 frames)
    {
        // The length is set as a frame count and not in seconds, so no rounding can change it.
        // Float storage keeps the ramp exact, since a float holds whole numbers up to 2^24 and
        // dividing by a power of two loses nothing.
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0, rate, channels);
        spec.isFloat = true;
        spec.frames = frames;
        std::vector<std::vector<float>> data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
        // Odd channels carry the negated ramp, so a swap of channels shows in the sign.
        for (qint64 f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                data[size_t(c)][size_t(f)] = float((c % 2 ? -1.0 : 1.0) * double(f) / rampScale);
        const QString path = sandbox.path("Library/" + name);
        QString error;
        EXPECT_TRUE(AudioFixtures::write(path, data, spec, &error)) << error.toStdString();
        return path;
    }

    // Headerless 16-bit mono; frame f holds f modulo 32768.
    QString rawFile(const QString& name, qint64 bytes)
    {
        // An odd byte count leaves one zero byte at the end that belongs to no frame.
        QByteArray data(bytes, '\0');
        for (qint64 f = 0; f < bytes / 2; ++f) {
            const quint16 v = quint16(f % 32768);
            // The low byte goes first, so frame 258 is stored as 02 01.
            data[2 * f] = char(v & 0xff);
            data[2 * f + 1] = char(v >> 8);
        }
        const QString path = sandbox.path("Library/" + name);
        EXPECT_TRUE(AudioFixtures::writeBytes(path, data));
        return path;
    }

    SamplePtr sample(const QString& path) { return Sample::create(path, library); }

    static void settle()
    {
        // Handling one event can post another, so a single pass might leave work behind; several
        // passes let such chains run out.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Lets the device clock run in 10 ms periods, handling the player's reports in between.
    void run(double seconds)
    {
        VirtualAudioOutput* out = outputs.latest();
        ASSERT_TRUE(out);
        // The rate is read once, from the output present at the start, so a run must not span a
        // change to another rate. At 8000 Hz a step is 80 frames.
        const int rate = out->format().sampleRate;
        qint64 left = std::llround(seconds * rate);
        while (left > 0) {
            // Looked up again in each step, because handling the reports can end playback and take
            // the output away; the pointer from the previous step must not be used after that.
            out = outputs.latest();
            if (!out)
                break;
            const qint64 n = std::min<qint64>(left, rate / 100);
            out->advance(n);
            left -= n;
            settle();
        }
    }

    // The position after the next polling round.
    double polledPosition()
    {
        // Waits in real time for up to two seconds. The device clock stands still meanwhile, so
        // the position can be compared almost exactly. If no signal comes, the position is
        // returned as it is.
        QSignalSpy spy(player.get(), &AudioPlayer::playbackPositionChanged);
        spy.wait(2000);
        return player->playbackPosition();
    }

    // Frame numbers of channel 0 of everything heard, for a ramp of `channels` channels.
    std::vector<qint64> heardFrames(int channels, double scale = rampScale) const
    {
        // What was heard is interleaved, so every channels-th value belongs to channel 0. Rounding
        // recovers the frame number from the scaled sample; raw files need a scale of 32768 in
        // place of the ramp's.
        const auto& heard = outputs.heard();
        std::vector<qint64> frames;
        for (size_t i = 0; i + size_t(channels) <= heard.size(); i += size_t(channels))
            frames.push_back(std::llround(double(heard[i]) * scale));
        return frames;
    }

    // A slice that fails after its file was opened keeps the file's length.
    void expectIdle(bool lengthKept = false)
    {
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(player->isPaused());
        EXPECT_FALSE(player->isPlayingSlice());
        EXPECT_FALSE(player->currentSample());
        EXPECT_EQ(player->playbackPosition(), 0);
        if (!lengthKept) {
            EXPECT_EQ(player->duration(), 0);
        }
        // Each start opens the library folder, so a path that forgets to close it again leaves the
        // count above 0.
        EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
        EXPECT_FALSE(player->isAccessingSecurityScope());
    }
};

// Counts up from `from` and stops before from + count, the frames expected from playback without a
// gap.
std::vector<qint64> range(qint64 from, qint64 count)
{
    std::vector<qint64> v(static_cast<size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        v[size_t(i)] = from + i;
    return v;
}

TEST_F(PlayerTest, ModeStartsFromTheStoredDefaultWhenItIsARawValue)
{
    // An absent value and an unknown one such as "Shuffle" both fall back to loop. The strings are
    // the stored form and differ from the names in code: "One Shot" stands for oneshot.
    const struct {
        std::optional<QString> stored;
        SlicePlaybackMode mode;
    } cases[] = {
        {std::nullopt, SlicePlaybackMode::loop},
        {"Continuous", SlicePlaybackMode::continuous},
        {"One Shot", SlicePlaybackMode::oneshot},
        {"loop", SlicePlaybackMode::loop},
        {"Shuffle", SlicePlaybackMode::loop},
    };
    for (const auto& c : cases) {
        if (c.stored)
            UserDefaults::standard().setString("defaultPlaybackMode", *c.stored);
        else
            UserDefaults::standard().remove("defaultPlaybackMode");
        AudioPlayer fresh(outputs.factory());
        EXPECT_EQ(fresh.slicePlaybackMode(), c.mode) << c.stored.value_or("absent").toStdString();
        // Setting the mode that is already active must not emit a signal.
        QSignalSpy modeSpy(&fresh, &AudioPlayer::slicePlaybackModeChanged);
        fresh.setSlicePlaybackMode(c.mode);
        EXPECT_EQ(modeSpy.count(), 0);
    }
}

TEST_F(PlayerTest, WholeFilePlaysOnceAndThenLeavesOnlyTheDisplayedSample)
{
    // 4000 frames at 8000 Hz last 0.5 s, so the run of 0.7 s below goes past the end. The
    // selection from 0.1 to 0.2 is there to show that it neither limits what is heard nor gets
    // cleared.
    const SamplePtr s = sample(rampWav("a.wav", 8000, 2, 4000));
    player->setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    player->setSelectionRange(SelectionRange{0.1, 0.2});
    player->play(s);

    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->currentSample(), s);
    EXPECT_EQ(player->displayedSample(), s);
    EXPECT_DOUBLE_EQ(player->duration(), 0.5);
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 1);
    ASSERT_TRUE(player->updateTask());
    EXPECT_EQ(player->updateTask()->intervalMs(), std::max(20, PollingTask::displayFrameMs()));
    EXPECT_EQ(outputs.latest()->format().channelCount, 2);

    run(0.7);
    expectIdle();
    EXPECT_EQ(player->displayedSample(), s);
    EXPECT_TRUE(player->selectionRange());
    EXPECT_EQ(heardFrames(2), range(0, 4000));
    const auto& heard = outputs.heard();
    // Channel 1 of frame 1234 sits at 2 * 1234 + 1 and holds the negated ramp.
    EXPECT_FLOAT_EQ(heard[2 * 1234 + 1], float(-1234 / rampScale));
}

TEST_F(PlayerTest, LoopedFileRepeatsWithoutAGapUntilTheModeLeavesLoop)
{
    // One pass is 800 frames, or 0.1 s. After 0.35 s, 2800 frames have been heard and the fourth
    // pass is half done, so leaving loop mode must end playback at 4 * 800 = 3200.
    const SamplePtr s = sample(rampWav("loop.wav", 8000, 1, 800));
    player->play(s);
    run(0.35);
    EXPECT_TRUE(player->isPlaying());
    std::vector<qint64> expected;
    for (qint64 i = 0; i < 2800; ++i)
        expected.push_back(i % 800);
    EXPECT_EQ(heardFrames(1), expected);
    ASSERT_TRUE(player->player());
    EXPECT_FALSE(player->player()->nextProgressDue().played) << "an endless loop has no end to wait for";

    // The mode change creates an end that did not exist before, so the output has to plan again
    // when it next reports.
    const int replans = outputs.latest()->replanCount();
    player->setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    EXPECT_GT(outputs.latest()->replanCount(), replans);
    EXPECT_EQ(player->player()->nextProgressDue().played, 3200) << "the end of the pass it is in";
    run(0.2);
    expectIdle();
    // Playback ran on to the end of the pass it was in, no further.
    EXPECT_EQ(heardFrames(1).size(), 3200u);
}

TEST_F(PlayerTest, StartTimeSeekAndPositionOfAWholeFile)
{
    const SamplePtr s = sample(rampWav("b.wav", 8000, 1, 8000));
    // At 8000 Hz a start of 0.25 s is frame 2000, and 0.2 s of playback brings the position to
    // 0.45. The seek to 0.1 lands on frame 800, from which 0.05 s gives 400 frames.
    player->play(s, 0.25);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0.25);
    run(0.2);
    EXPECT_NEAR(polledPosition(), 0.45, 1e-9);
    EXPECT_EQ(heardFrames(1).front(), 2000);

    outputs.clearHeard();
    player->seek(0.1);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0.1);
    run(0.05);
    EXPECT_EQ(heardFrames(1), range(800, 400));
    EXPECT_NEAR(polledPosition(), 0.15, 1e-9);
}

// Polling runs only for what is shown, as often as the soonest shown change needs (the path's
// own interval or a frame at the most, a second at the least), and not at all while paused or
// stopped.
TEST_F(PlayerTest, PollsOnlyForShownPositionsAtThePaceTheyNeed)
{
    // Switches off the follower that the fixture turned on, so no shown view needs the position.
    // The task still exists then, but it does not run.
    follower.setFollowing(false);
    const SamplePtr s = sample(rampWav("long.wav", 8000, 1, 80000));
    player->play(s);
    ASSERT_TRUE(player->updateTask());
    EXPECT_FALSE(player->updateTask()->isRunning());
    QSignalSpy moved(player.get(), &AudioPlayer::playbackPositionChanged);
    run(0.3);
    EXPECT_EQ(moved.count(), 0);

    // A label in whole seconds, shown at 0.3 s: the position is read at once, the next poll
    // comes just after 1 s.
    std::vector<double> asked;
    PositionFollower seconds(player.get(), [&asked](double position) {
        asked.push_back(position);
        return PositionFollower::untilNextStep(position, 1);
    }, {});
    seconds.setFollowing(true);
    EXPECT_NEAR(player->playbackPosition(), 0.3, 1e-9);
    ASSERT_FALSE(asked.empty());
    EXPECT_NEAR(asked.back(), 0.3, 1e-9);
    // From 0.3 s to the next whole second is 700 ms, and one more millisecond puts the poll just
    // behind the step instead of just before it.
    EXPECT_EQ(player->updateTask()->intervalMs(), 701);
    // One that changes at every frame sets the pace while it is shown.
    follower.setFollowing(true);
    EXPECT_EQ(player->updateTask()->intervalMs(), std::max(20, PollingTask::displayFrameMs()));
    follower.setFollowing(false);
    // When the fast view goes, the slower one sets the pace again; the clock has not moved, so its
    // interval is the same as before.
    EXPECT_EQ(player->updateTask()->intervalMs(), 701);
    // After a seek the label's steps fall elsewhere.
    player->seek(2.25);
    // From 2.25 s the next whole second is 750 ms away, plus the one millisecond.
    EXPECT_EQ(player->updateTask()->intervalMs(), 751);

    // Pausing removes the task altogether, and resuming makes one with the interval worked out
    // from the unchanged position.
    player->pause();
    EXPECT_FALSE(player->updateTask());
    player->resume();
    EXPECT_EQ(player->updateTask()->intervalMs(), 751);
    seconds.setFollowing(false);
    EXPECT_FALSE(player->updateTask()->isRunning());

    // Nothing shown changes: a second at the most. A loop folds back at its end, sooner.
    PositionFollower still(player.get(), [](double) { return std::numeric_limits<double>::infinity(); }, {});
    still.setFollowing(true);
    // The view never needs an update, so the upper limit of one second applies.
    EXPECT_EQ(player->updateTask()->intervalMs(), 1000);
    player->setSlicePlaybackMode(SlicePlaybackMode::loop);
    player->playSlice(s, 0.5, 0.8);
    // The slice is 0.3 s long, and at its end the position jumps back to 0.5. That jump has to be
    // shown, so the poll comes after 300 + 1 ms although the view itself asks for none.
    EXPECT_EQ(player->updateTask()->intervalMs(), 301);
    // Played once, the end stops playback: no poll waits for it.
    player->playSlice(s, 0.5, 0.8, SlicePlaybackMode::oneshot);
    EXPECT_EQ(player->updateTask()->intervalMs(), 1000);

    player->stop();
    EXPECT_FALSE(player->updateTask());
}

// However often the shown views would change, each path waits at least its own interval
// between polls, and at least the display's frame: started, after a seek, after rounds of
// polling and after a pause.
TEST_F(PlayerTest, EachPathPollsNoSoonerThanItsOwnIntervalAndAFrame)
{
    // Both files last two seconds: 16000 frames at 8000 Hz, and 176400 bytes, or 88200 frames, at
    // 44100 Hz. The starts and seeks at 0.5 and 1.0 therefore fall inside them.
    const SamplePtr wav = sample(rampWav("a.wav", 8000, 1, 16000));
    const SamplePtr raw = sample(rawFile("a.raw", 176400));
    const struct {
        const char* name;
        std::function<void()> start;
        int pathMs;
    } cases[] = {
        {"file", [&] { player->play(wav); }, 20},
        {"file after a seek", [&] { player->play(wav); player->seek(1.0); }, 20},
        {"raw", [&] { player->play(raw); }, 50},
        {"raw from a start time", [&] { player->play(raw, 0.5); }, 50},
        {"raw after a seek", [&] { player->play(raw); player->seek(1.0); }, 50},
        {"looping slice", [&] { player->playSlice(wav, 0.5, 1.5, SlicePlaybackMode::loop); }, 15},
        {"slice played once", [&] { player->playSlice(wav, 0.5, 1.5, SlicePlaybackMode::oneshot); }, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        // The larger of the two wins. With a display frame of 17 ms, a slice's 15 ms becomes 17,
        // while the 20 ms of a file and the 50 ms of a raw file stay.
        const int shortest = std::max(c.pathMs, PollingTask::displayFrameMs());
        ASSERT_TRUE(player->updateTask());
        EXPECT_EQ(player->updateTask()->intervalMs(), shortest);
        run(0.1);
        // Called only to let polling rounds happen; the position itself is not looked at here.
        polledPosition();
        EXPECT_EQ(player->updateTask()->intervalMs(), shortest);
        player->pause();
        player->resume();
        EXPECT_EQ(player->updateTask()->intervalMs(), shortest);
        player->stop();
    }
}

TEST_F(PlayerTest, ToggleDecidesBetweenPauseResumeAndPlay)
{
    const SamplePtr a = sample(rampWav("a.wav", 8000, 1, 8000));
    const SamplePtr b = sample(rampWav("b.wav", 8000, 1, 8000));
    // The same sample pauses when it is playing and resumes when it is paused; another sample
    // starts from its beginning.
    player->togglePlayback(a);
    run(0.1);
    player->togglePlayback(a);
    EXPECT_TRUE(player->isPaused());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->updateTask());
    // A paused output takes no frames, so advancing its clock yields 0.
    EXPECT_EQ(outputs.latest()->advance(100), 0);

    player->togglePlayback(a);
    EXPECT_TRUE(player->isPlaying());
    run(0.1);
    // The 800 frames before the pause and the 800 after it join up, so pausing neither drops nor
    // repeats one.
    EXPECT_EQ(heardFrames(1), range(0, 1600));
    EXPECT_NEAR(polledPosition(), 0.2, 1e-9);

    outputs.clearHeard();
    player->togglePlayback(b);
    EXPECT_EQ(player->currentSample(), b);
    // The access held for the first sample must be closed when the second takes over, or the count
    // would be 2.
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 1);
    run(0.01);
    EXPECT_EQ(heardFrames(1).front(), 0);
}

TEST_F(PlayerTest, ShowingAnotherSampleLeavesPlaybackRunning)
{
    const SamplePtr a = sample(rampWav("a.wav", 8000, 1, 8000));
    const SamplePtr b = sample(rampWav("b.wav", 8000, 1, 8000));
    // The file itself lasts one second. The differing value shows that the duration comes from the
    // sample on display and not from the one playing.
    b->setDuration(3.0);
    player->play(a);
    run(0.1);
    player->setPendingStartPosition(0.5);
    // Showing the sample that is already shown keeps the pending start position; showing a
    // different one clears it, because it belonged to the first.
    player->showSample(a);
    EXPECT_DOUBLE_EQ(player->duration(), 1.0);
    EXPECT_EQ(player->pendingStartPosition(), 0.5);

    player->showSample(b);
    EXPECT_EQ(player->displayedSample(), b);
    EXPECT_EQ(player->currentSample(), a);
    EXPECT_DOUBLE_EQ(player->duration(), 3.0);
    EXPECT_FALSE(player->pendingStartPosition());
    EXPECT_TRUE(player->isPlaying());
    run(0.1);
    EXPECT_NEAR(polledPosition(), 0.2, 1e-9);

    // Setting the current sample to what it already is emits nothing.
    QSignalSpy sampleSpy(player.get(), &AudioPlayer::currentSampleChanged);
    player->setCurrentSample(a);
    EXPECT_EQ(sampleSpy.count(), 0);
}

TEST_F(PlayerTest, EditedCopyPlaysInsteadWhileTheScopeIsTheLibrary)
{
    const SamplePtr s = sample(rampWav("a.wav", 8000, 1, 8000));
    // The rate of 22050 tells the edited copy from the original at 8000, so the output's format
    // shows which file was opened. The access that is counted is still the one to the library.
    player->setEditedAudioURL(rampWav("edited.wav", 22050, 1, 2205), s->id());
    player->play(s);
    EXPECT_EQ(outputs.latest()->format().sampleRate, 22050);
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 1);

    player->playSlice(s, 0.0, 0.05);
    EXPECT_EQ(outputs.latest()->format().sampleRate, 22050);
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 1);
    player->stop();
    // Stopping closes the access but keeps the edited copy for the next start.
    EXPECT_TRUE(player->editedAudioURL());
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
}

TEST_F(PlayerTest, FailedStartsPrintOneLineAndLeaveThePlayerIdle)
{
    const QString wav = rampWav("a.wav", 8000, 1, 8000);
    const QString raw = rawFile("a.raw", 4410);
    const QString emptyRaw = rawFile("empty.raw", 0);
    const QString missing = library + "/missing.wav";
    const QString noDevice = "No audio output device is available";
    const struct {
        const char* name;
        std::function<void()> start;
        QString device;
        QString line;
    } cases[] = {
        {"missing file", [&] { player->play(sample(missing)); }, {}, "Playback error: "},
        {"no device", [&] { player->play(sample(wav)); }, noDevice, "Playback error: " + noDevice},
        {"raw without device", [&] { player->play(sample(raw)); }, noDevice, "RAW playback error: " + noDevice},
        {"empty raw", [&] { player->play(sample(emptyRaw)); }, {}, "RAW playback error: Failed to create audio buffer"},
        {"missing raw", [&] { player->play(sample(library + "/none.raw")); }, {}, "RAW playback error: "},
        {"empty slice", [&] { player->playSlice(sample(wav), 0.5, 0.5); }, {}, "Slice playback error: Invalid slice range"},
        {"inverted slice", [&] { player->playSlice(sample(wav), 0.6, 0.5); }, {}, "Slice playback error: Invalid slice range"},
        {"slice past the end", [&] { player->playSlice(sample(wav), 5.0); }, {}, "Slice playback error: Invalid slice range"},
        {"infinite start", [&] { player->playSlice(sample(wav), INFINITY); }, {}, "Slice playback error: Invalid slice range"},
        {"end not a number", [&] { player->playSlice(sample(wav), 0, NAN); }, {}, "Slice playback error: Invalid slice range"},
        {"slice without device", [&] { player->playSlice(sample(wav), 0, 0.5); }, noDevice, "Slice playback error: " + noDevice},
        {"slice of a missing file", [&] { player->playSlice(sample(missing), 0, 0.5); }, {}, "Slice playback error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, so that a device failure from one row does not carry over into the
        // next.
        outputs.setFailure(c.device);
        // Empties messages left by earlier cases, so that the count of one below belongs to this
        // start alone.
        UserMessages::shared().take();
        testing::internal::CaptureStdout();
        c.start();
        const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(printed.startsWith(c.line)) << printed.toStdString();
        EXPECT_EQ(printed.count('\n'), 1);
        // The window says the same.
        const QList<UserMessages::Message> told = UserMessages::shared().take();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].text + ": " + told[0].details + "\n", printed);
        // A slice that fails after its file was opened still reports a duration, so the check for
        // 0 is left out for all slice rows.
        expectIdle(c.line.startsWith("Slice"));
        EXPECT_FALSE(player->audioEngine());
        EXPECT_FALSE(player->player());
    }
}

TEST_F(PlayerTest, RawFilePlaysFromItsStartTimeAndSeeks)
{
    // The odd last byte is ignored: 882001 bytes give 441000 frames, which is 10 s at 44100 Hz.
    // The upper-case extension must be recognised as well.
    const SamplePtr s = sample(rawFile("Tone.RAW", 882001));
    player->play(s, 2.0);
    EXPECT_DOUBLE_EQ(player->duration(), 10.0);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 2.0);
    EXPECT_EQ(player->rawBuffer()->frameLength(), 441000u);
    EXPECT_EQ(player->updateTask()->intervalMs(), std::max(50, PollingTask::displayFrameMs()));
    EXPECT_EQ(outputs.latest()->format().channelCount, 1);
    EXPECT_EQ(outputs.latest()->format().sampleRate, 44100);

    run(0.5);
    EXPECT_NEAR(polledPosition(), 2.5, 1e-9);
    // Starting at 2 s means frame 88200. The stored numbers wrap at 32768, so the first value
    // heard is 88200 - 2 * 32768 = 22664.
    EXPECT_EQ(heardFrames(1, 32768).front(), 88200 % 32768);

    player->pause();
    EXPECT_EQ(outputs.latest()->advance(100), 0);
    player->resume();
    run(0.5);
    EXPECT_NEAR(polledPosition(), 3.0, 1e-9);

    outputs.clearHeard();
    player->seek(4.0);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 4.0);
    run(0.01);
    EXPECT_EQ(heardFrames(1, 32768).front(), 176400 % 32768);
    // A seek must lie from 0 up to but not including the duration, so 10.0 itself is ignored, as
    // are negative values and not-a-number.
    for (double ignored : {-1.0, 10.0, 11.0, double(NAN)}) {
        player->seek(ignored);
        EXPECT_DOUBLE_EQ(player->playbackPosition(), 4.0) << ignored;
    }

    // Nearly 6 s remain after the seek to 4.0, so this runs past the end.
    run(6.1);
    expectIdle();
}

TEST_F(PlayerTest, RawStartBeyondTheEndPlaysTheWholeFile)
{
    const SamplePtr s = sample(rawFile("a.raw", 882000));
    player->setSlicePlaybackMode(SlicePlaybackMode::loop);
    // The file lasts 10 s, so a start at 12 s lies beyond it and playback begins at 0 instead of
    // failing.
    player->play(s, 12.0);
    EXPECT_EQ(player->playbackPosition(), 0);
    run(0.01);
    EXPECT_EQ(heardFrames(1, 32768).front(), 0);
}

TEST_F(PlayerTest, ReportsOfReplacedBuffersDoNotStopWhatFollowed)
{
    // Each case lets the device take the last frame (its report is on its way), then replaces
    // the playback before the report is handled.
    const QString wav = rampWav("a.wav", 8000, 1, 800);
    const QString raw = rawFile("a.raw", 8820);
    // The frame counts cover exactly what each start plays: 800 for the whole file, 8820 / 2 =
    // 4410 for the raw one, and 0.05 s * 8000 = 400 for a slice.
    const struct {
        const char* name;
        std::function<void()> start;
        qint64 frames;
        std::function<void()> replace;
    } cases[] = {
        {"file seek", [&] { player->setSlicePlaybackMode(SlicePlaybackMode::oneshot); player->play(sample(wav)); },
         800, [&] { player->seek(0.0); }},
        {"raw seek", [&] { player->play(sample(raw)); }, 4410, [&] { player->seek(0.05); }},
        {"raw restart", [&] { player->play(sample(raw)); }, 4410, [&] { player->play(sample(raw)); }},
        {"slice mode change", [&] { player->playSlice(sample(wav), 0, 0.05, SlicePlaybackMode::oneshot); },
         400, [&] { player->setSlicePlaybackMode(SlicePlaybackMode::loop); }},
        {"new slice", [&] { player->playSlice(sample(wav), 0, 0.05, SlicePlaybackMode::oneshot); },
         400, [&] { player->playSlice(sample(wav), 0, 0.05); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        // Advances the output directly and not through run(), which would handle the report
        // straight away and end playback before the replacement.
        ASSERT_EQ(outputs.latest()->advance(c.frames), c.frames);
        c.replace();
        // Only now does the old report arrive. It must be recognised as belonging to the replaced
        // buffer, or it would stop the new playback.
        settle();
        EXPECT_TRUE(player->isPlaying());
        EXPECT_TRUE(player->currentSample());
        player->stop();
    }
}

TEST_F(PlayerTest, SliceReadsItsRangeAndPlaysOnce)
{
    const SamplePtr s = sample(rampWav("c.wav", 48000, 1, 144000));
    // In continuous mode a slice without a mode of its own is played once, like oneshot.
    player->setSlicePlaybackMode(SlicePlaybackMode::continuous);
    player->playSlice(s, 1.0, 2.0);
    // One second at 48000 Hz, frames 48000 to 95999. The buffer holds just the slice, while
    // positions and the duration are still given in the time of the whole file.
    EXPECT_EQ(player->engineSliceBuffer()->frameLength(), 48000u);
    EXPECT_DOUBLE_EQ(player->sliceStartTime(), 1.0);
    EXPECT_DOUBLE_EQ(player->sliceEndTime(), 2.0);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 1.0);
    EXPECT_DOUBLE_EQ(player->duration(), 3.0);
    EXPECT_TRUE(player->isPlayingSlice());
    EXPECT_EQ(player->updateTask()->intervalMs(), std::max(15, PollingTask::displayFrameMs()));

    run(0.5);
    EXPECT_NEAR(polledPosition(), 1.5, 1e-9);
    // Seeking has no effect while a slice plays: the position stays at 1.5.
    player->seek(0.1);
    EXPECT_NEAR(player->playbackPosition(), 1.5, 1e-9);
    run(0.6);
    EXPECT_EQ(heardFrames(1), range(48000, 48000));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPlayingSlice());
    // Unlike a whole file, a finished slice keeps its sample as the current one and keeps the
    // engine.
    EXPECT_EQ(player->currentSample(), s);
    EXPECT_TRUE(player->audioEngine());

    // After the slice, the same sample toggles into whole-file playback from the start.
    player->togglePlayback(s);
    EXPECT_TRUE(player->player());
    EXPECT_EQ(player->playbackPosition(), 0);

    // An end beyond the file and no end at all both mean the end of the file, 3.0 s or 144000
    // frames.
    for (std::optional<double> end : {std::optional<double>(20.0), std::optional<double>()}) {
        player->playSlice(s, 0, end);
        EXPECT_DOUBLE_EQ(player->sliceEndTime(), 3.0);
        EXPECT_EQ(player->engineSliceBuffer()->frameLength(), 144000u);
    }
}

TEST_F(PlayerTest, LoopingSliceIsSeamlessAndFollowsModeChanges)
{
    const SamplePtr s = sample(rampWav("d.wav", 8000, 1, 16000));
    player->playSlice(s, 0.5, 1.0);
    // The slice is 4000 frames from frame 4000. In 2.2 s the output takes 17600 frames, four
    // passes and 1600 frames of the fifth, so the position is 0.5 + 1600 / 8000 = 0.7.
    run(2.2);
    EXPECT_TRUE(player->isPlaying());
    std::vector<qint64> expected;
    for (qint64 i = 0; i < 17600; ++i)
        expected.push_back(4000 + i % 4000);
    EXPECT_EQ(heardFrames(1), expected);
    EXPECT_NEAR(polledPosition(), 0.7, 1e-9);

    player->pause();
    EXPECT_FALSE(player->updateTask());
    player->resume();
    EXPECT_EQ(player->updateTask()->intervalMs(), std::max(15, PollingTask::displayFrameMs()));
    run(0.2);
    EXPECT_NEAR(polledPosition(), 0.9, 1e-9);

    outputs.clearHeard();
    // A mode change restarts a slice from its beginning: all 4000 frames are heard again, not just
    // the rest from 0.9. A whole file differs here and finishes the pass it is in.
    player->setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    run(0.6);
    EXPECT_EQ(heardFrames(1), range(4000, 4000));
    EXPECT_FALSE(player->isPlaying());

    player->playSlice(s, 0.5, 1.0, SlicePlaybackMode::oneshot);
    run(0.1);
    outputs.clearHeard();
    // The change from oneshot to loop restarts it too, so the first frame heard is 4000 and not
    // the one at 0.6 s.
    player->setSlicePlaybackMode(SlicePlaybackMode::loop);
    run(0.6);
    EXPECT_EQ(heardFrames(1).front(), 4000);
    EXPECT_TRUE(player->isPlaying());
}

}
