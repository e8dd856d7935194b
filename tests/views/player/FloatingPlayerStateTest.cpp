/*
 * Drives the state behind the floating player against a real player object and checks its play
 * button, slider, texts, expansion and resizing. Most playback tests go through press, which calls
 * playPause and works out from the player what happened. Selections and pending positions are
 * fractions of the sample while the player reports seconds: in the 2 s sample used here, 0.25
 * means 0.5 s. The expanded and resizing flags belong to the fixture and reach the model by
 * pointer, so either side can change them.
 */
#include "PlayerTestSupport.h"

#include "platform/UserDefaults.h"
#include "views/player/FloatingPlayerState.h"

#include <QSignalSpy>

namespace {

class FloatingPlayerStateTest : public PlayerViewTest {
protected:
    // The flags and the counter are declared before model, which holds pointers to them; members
    // are destroyed in reverse order, so they outlive it.
    QProperty<bool> isExpanded{false};
    QProperty<bool> isResizing{false};
    int resizeStarts = 0;
    FloatingPlayerState model{player.get(), first, sounds, &isExpanded, &isResizing, [this] { ++resizeStarts; }};

    void SetUp() override { player->showSample(first); }

    // What a press of play/pause did.
    enum class Outcome { nothing, paused, resumed, playedFile, playedSlice };
    // A grown output count means a new playback, and this is tested first: starting a new slice
    // from a pause also goes from not playing to playing and would otherwise pass for a resume.
    Outcome press()
    {
        const int before = outputs.count();
        const bool wasPlaying = player->isPlaying();
        model.playPause();
        if (outputs.count() > before)
            return player->isPlayingSlice() ? Outcome::playedSlice : Outcome::playedFile;
        if (wasPlaying && player->isPaused())
            return Outcome::paused;
        if (!wasPlaying && player->isPlaying())
            return Outcome::resumed;
        return Outcome::nothing;
    }
};

TEST_F(FloatingPlayerStateTest, PlayStartsTheSelectionThenThePendingPositionThenTheBeginning)
{
    player->setSelectionRange(SelectionRange{0.25, 0.5});
    // Set along with the selection to show that the selection wins.
    player->setPendingStartPosition(0.75);
    EXPECT_EQ(press(), Outcome::playedSlice);
    EXPECT_DOUBLE_EQ(player->sliceStartTime(), 0.5);
    EXPECT_DOUBLE_EQ(player->sliceEndTime(), 1.0);

    player->stop();
    player->setSelectionRange(std::nullopt);
    player->setPendingStartPosition(0.75);
    EXPECT_EQ(press(), Outcome::playedFile);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 1.5);

    // The pending position does not outlast the playback it started, so the next press begins at
    // 0.
    player->stop();
    EXPECT_EQ(press(), Outcome::playedFile);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0);
    EXPECT_EQ(model.playPauseSymbol(), "pause.fill");
    EXPECT_EQ(model.playPauseHelp(), "Pause");
    EXPECT_EQ(press(), Outcome::paused);
    EXPECT_EQ(model.playPauseSymbol(), "play.fill");
    EXPECT_EQ(model.playPauseHelp(), "Play");
}

TEST_F(FloatingPlayerStateTest, PausedPlaybackResumesOnlyWhileNothingNewWasChosen)
{
    // A paused file with nothing chosen resumes.
    ASSERT_EQ(press(), Outcome::playedFile);
    ASSERT_EQ(press(), Outcome::paused);
    EXPECT_EQ(press(), Outcome::resumed);

    // A paused slice resumes while the selection still matches it within 0.01 s at both ends.
    player->setSelectionRange(SelectionRange{0.25, 0.5});
    // The whole file is still playing, so this press pauses it. What is paused is then no slice,
    // and the next press starts the selection.
    ASSERT_EQ(press(), Outcome::paused);
    EXPECT_EQ(press(), Outcome::playedSlice);
    ASSERT_EQ(press(), Outcome::paused);
    // 0.004 of 2 s is 0.008 s at each end, just inside the tolerance.
    player->setSelectionRange(SelectionRange{0.25 + 0.004, 0.5 - 0.004});
    EXPECT_EQ(press(), Outcome::resumed);

    // A changed selection starts the new slice.
    ASSERT_EQ(press(), Outcome::paused);
    player->setSelectionRange(SelectionRange{0.25, 0.75});
    EXPECT_EQ(press(), Outcome::playedSlice);
    EXPECT_DOUBLE_EQ(player->sliceEndTime(), 1.5);

    // A paused file with a new pending start position starts from there.
    player->setSelectionRange(std::nullopt);
    player->play(first, 0);
    ASSERT_EQ(press(), Outcome::paused);
    // Half of 2 s, hence the start at 1.0 s.
    player->setPendingStartPosition(0.5);
    EXPECT_EQ(press(), Outcome::playedFile);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 1.0);
}

// Without a length the selection's fractions can't be turned into seconds. A missing duration and
// one of zero are treated alike.
TEST_F(FloatingPlayerStateTest, ASampleWithoutDurationPlaysFromItsStartWhateverTheSelection)
{
    for (std::optional<double> duration : {std::optional<double>(), std::optional<double>(0.0)}) {
        first->setDuration(duration);
        player->stop();
        player->setSelectionRange(SelectionRange{0.25, 0.5});
        EXPECT_EQ(press(), Outcome::playedFile);
        EXPECT_DOUBLE_EQ(player->playbackPosition(), 0);
    }
}

TEST_F(FloatingPlayerStateTest, WhileAnotherSamplePlaysPlayStartsTheShownOne)
{
    player->play(second, 0);
    // Showing a sample leaves the other one playing, so the button speaks for the shown sample and
    // not for what is heard.
    player->setDisplayedSample(first);
    EXPECT_FALSE(model.isCurrentSample());
    EXPECT_EQ(model.playPauseSymbol(), "play.fill");
    EXPECT_EQ(model.playPauseHelp(), "Play");
    EXPECT_EQ(press(), Outcome::playedFile);
    EXPECT_EQ(player->currentSample(), first);
}

TEST_F(FloatingPlayerStateTest, StopReturnsToTheSelectionStartOrToZero)
{
    player->setSelectionRange(SelectionRange{0.25, 0.5});
    model.playPause();
    model.stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0.5);

    player->setSelectionRange(std::nullopt);
    player->play(first, 1.2);
    model.stop();
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0);
}

TEST_F(FloatingPlayerStateTest, SliderRangeTextsAndBadge)
{
    // Nothing loaded: the player's duration is 0 and the range is 0…0.1 s.
    player->stop();
    // The slider counts milliseconds, so the 0.1 s minimum gives 100 and the 2 s sample 2000.
    EXPECT_EQ(model.sliderMaximum(), 100);
    player->play(first, 1.5);
    EXPECT_EQ(model.sliderMaximum(), 2000);
    EXPECT_EQ(model.sliderValue(), 1500);
    // Whole seconds are cut, not rounded: 1.5 s shows as 0:01.
    EXPECT_EQ(model.positionText(), "0:01");
    model.sliderMovedByUser(750);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0.75);

    EXPECT_EQ(model.nameText(), "first");
    EXPECT_EQ(model.durationText(), "2.00");
    EXPECT_FALSE(model.sliceBadgeText());
    first->setCuePoints(QList<CuePoint>(4));
    EXPECT_EQ(model.sliceBadgeText(), "4 slices");
}

TEST_F(FloatingPlayerStateTest, ModesAndExpansionGoThroughTheirOwners)
{
    model.chooseMode(SlicePlaybackMode::oneshot);
    EXPECT_EQ(player->slicePlaybackMode(), SlicePlaybackMode::oneshot);

    EXPECT_EQ(model.expandSymbol(), "chevron.up");
    EXPECT_EQ(model.expandHelp(), "Expand player");
    // Connected before the toggle, so that its signal is counted.
    QSignalSpy expanded(&model, &FloatingPlayerState::expandedChanged);
    model.toggleExpanded();
    EXPECT_TRUE(isExpanded.value());
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_EQ(model.expandSymbol(), "chevron.down");
    EXPECT_EQ(model.expandHelp(), "Collapse player");
    // The host's own change reaches the panel too.
    isExpanded = false;
    EXPECT_EQ(expanded.count(), 2);
}

TEST_F(FloatingPlayerStateTest, ResizingFollowsThePointerWithinItsLimits)
{
    EXPECT_EQ(model.playerHeight(), 280);
    const QPointF start(100, 500);
    // Under the minimum distance nothing starts.
    model.resizeDragChanged(start, start + QPointF(3, -9));
    EXPECT_FALSE(isResizing.value());
    EXPECT_EQ(resizeStarts, 0);
    model.resizeDragEnded();

    QSignalSpy heights(&model, &FloatingPlayerState::playerHeightChanged);
    model.resizeDragChanged(start, start + QPointF(0, -20));
    EXPECT_TRUE(isResizing.value());
    EXPECT_EQ(model.playerHeight(), 300);
    // Once started, every move counts, even back inside the minimum distance.
    model.resizeDragChanged(start, start + QPointF(0, -5));
    // Measured from the height at the start of the drag, 280 + 5, and not from the 300 of the
    // previous move.
    EXPECT_EQ(model.playerHeight(), 285);
    model.resizeDragChanged(start, start + QPointF(0, -500));
    // 280 + 500 would be 780; the height stops at 600.
    EXPECT_EQ(model.playerHeight(), 600);
    EXPECT_EQ(resizeStarts, 1);
    model.resizeDragEnded();
    EXPECT_FALSE(isResizing.value());
    EXPECT_EQ(UserDefaults::standard().number("expandedPlayerHeight"), 600);
    // One signal each for 300, 285 and 600; ending the drag adds none.
    EXPECT_EQ(heights.count(), 3);

    // A new drag starts from the 600 reached before, and moving down shrinks the panel to its
    // lower limit of 200.
    model.resizeDragChanged(start, start + QPointF(0, 5000));
    model.resizeDragEnded();
    EXPECT_EQ(model.playerHeight(), 200);
    EXPECT_EQ(resizeStarts, 2);
}

} // namespace
