/*
 * Drives the Space key through the window model and checks what the audio player does in response.
 * Space toggles the shown sample between playing and paused, but starts afresh when a pending
 * position or another selection calls for it. With nothing shown, it turns to the inspected
 * sample, the selected folder or the selected samples. Each test arranges player and selection
 * first, then presses the key by calling its handler.
 */
#include "views/main/ContentViewState.h"

#include "MainWindowFixture.h"
#include "audio/player/AudioPlayer.h"
#include "audio/player/AudioPlayerDelegate.h"
#include "audio/player/FilePlayer.h"
#include "views/common/TextEditingState.h"

namespace space_key_test {
namespace {

using namespace mainwindowtest;
using KeyPress = SpaceKeyPlayback::KeyPress;

// Space against a real player whose outputs are virtual devices. The library's samples are one
// second long.
class SpaceKeyTest : public WindowModelFixture {
protected:
    SamplePtr first;
    SamplePtr second;

    void SetUp() override
    {
        WindowModelFixture::SetUp();
        first = Sample::create(writeSecond("one.wav"), samplesRoot);
        second = Sample::create(writeSecond("two.wav"), samplesRoot);
        // With a length of 1.0, the ends of a selection and the slice times in seconds are the
        // same numbers: 0.25 to 0.75 is expected as 0.25 s to 0.75 s.
        first->setDuration(1.0);
        second->setDuration(1.0);
    }

    void TearDown() override
    {
        // The editing flag is shared between tests. Left on, it would make the key ignored in
        // those that follow.
        TextEditingState::shared().setIsEditing(false);
        WindowModelFixture::TearDown();
    }

    QString writeSecond(const QString& name)
    {
        const QString path = sandbox.path("Clips/" + name);
        QString error;
        // An ASSERT cannot be used here because it returns without a value, so a failed write is
        // reported and the path is still returned.
        EXPECT_TRUE(AudioFixtures::write(path, AudioFixtures::Spec::seconds(1.0), &error)) << error.toStdString();
        return path;
    }

    AudioPlayer& player() { return model->audioPlayer(); }
    // Without a file player this gives -1, which fails the comparisons with 0 and 0.5 instead of
    // dereferencing null.
    double position() { return player().player() ? player().player()->currentTime() : -1; }
    KeyPress space() { return model->spaceKeyPlayback().handleSpaceKey(); }
};

} // namespace

TEST_F(SpaceKeyTest, PausesAndResumesTheShownSample)
{
    player().showSample(first);
    EXPECT_EQ(space(), KeyPress::handled);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(player().currentSample(), first);
    EXPECT_EQ(space(), KeyPress::handled);
    EXPECT_TRUE(player().isPaused());
    EXPECT_EQ(space(), KeyPress::handled);
    EXPECT_TRUE(player().isPlaying());
    // A fresh start adds an output, so a count still at 1 after pausing and resuming shows that
    // the same playback went on.
    EXPECT_EQ(outputs.count(), 1) << "resumed, not started again";

    // While a text field edits, the key is the field's.
    TextEditingState::shared().setIsEditing(true);
    EXPECT_EQ(space(), KeyPress::ignored);
    EXPECT_TRUE(player().isPlaying());
}

TEST_F(SpaceKeyTest, APendingStartPositionStartsAfreshFromIt)
{
    player().showSample(first);
    space();
    space();
    ASSERT_TRUE(player().isPaused());
    // Setting a position while paused overrides the resume: the next press opens a second output
    // at 0.5 s.
    player().setPendingStartPosition(0.5);
    space();
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(outputs.count(), 2) << "a new start";
    EXPECT_NEAR(position(), 0.5, 0.01);
}

TEST_F(SpaceKeyTest, APausedSliceResumesOnlyWhileTheSelectionIsThatSlice)
{
    player().showSample(first);
    player().setSelectionRange(SelectionRange{0.25, 0.75});
    space();
    EXPECT_TRUE(player().isPlayingSlice());
    EXPECT_NEAR(player().sliceStartTime(), 0.25, 1e-9);
    EXPECT_NEAR(player().sliceEndTime(), 0.75, 1e-9);
    space();
    ASSERT_TRUE(player().isPaused());
    const int started = outputs.count();
    space();
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(outputs.count(), started) << "resumed";

    space();
    // The paused slice ran from 0.25 to 0.75 and no longer matches the selection, so the next
    // press must drop it and start at 0.5.
    player().setSelectionRange(SelectionRange{0.5, 1.0});
    space();
    EXPECT_TRUE(player().isPlayingSlice());
    EXPECT_NEAR(player().sliceStartTime(), 0.5, 1e-9) << "the new selection from its start";
    EXPECT_NEAR(player().sliceEndTime(), 1.0, 1e-9);
}

TEST_F(SpaceKeyTest, StartsTheShownSampleWhileAnotherPlays)
{
    // The playing sample is not the shown one, so Space must switch to the shown one rather than
    // pause.
    player().play(first, 0);
    player().showSample(second);
    space();
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(player().currentSample(), second);
}

TEST_F(SpaceKeyTest, WithNothingShownPlaysTheFallback)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr top = sample(library, "top.wav");
    const SamplePtr kick = sample(library, "Drums/Kicks/Deep/kick.wav");

    // A folder without samples below it: the selected samples are not asked.
    model->selection().setSelectedSampleIDs({top->id()});
    // The selected folder outranks the selected samples even when it yields nothing. The key still
    // counts as handled although no playback starts.
    model->selection().setSelectedFolderItem(folder(library, "Empty"));
    EXPECT_EQ(space(), KeyPress::handled);
    EXPECT_FALSE(player().isPlaying());

    // Drums lists the folder Kicks before snare.wav.
    model->selection().setSelectedFolderItem(folder(library, "Drums"));
    EXPECT_EQ(model->spaceKeyPlayback().playbackFallbackSample(), kick) << "depth first, pre-order";
    model->selection().setSelectedFolderItem(nullptr);
    // With the folder cleared, the sample selected at the beginning is used again.
    EXPECT_EQ(model->spaceKeyPlayback().playbackFallbackSample(), top);

    // The inspected sample comes before the selection, which still holds top.wav.
    model->selection().setInspectedSample(first);
    space();
    EXPECT_EQ(player().currentSample(), first);
    EXPECT_NEAR(position(), 0, 0.01);
}

TEST_F(SpaceKeyTest, ASampleWithoutALengthPlaysWholeDespiteASelection)
{
    for (const std::optional<double> length : {std::optional<double>(), std::optional<double>(0.0)}) {
        // The first round leaves the sample playing. Without this stop, Space in the second round
        // would pause it instead of starting it.
        player().stop();
        second->setDuration(length);
        player().showSample(second);
        player().setSelectionRange(SelectionRange{0.5, 0.75});
        space();
        EXPECT_TRUE(player().isPlaying());
        EXPECT_FALSE(player().isPlayingSlice());
        EXPECT_EQ(player().currentSample(), second);
        EXPECT_NEAR(position(), 0, 0.01);
    }
}

} // namespace space_key_test
