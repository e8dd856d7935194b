/*
 * Checks that work begun on one sample leaves no trace on the sample or edit that follows it. The
 * fixture writes two WAV files, keeps their bytes and opens the editor on the first. The tests ask
 * for an edit or a save, then switch samples or discard before or during that work, and let it end
 * with finish before comparing files, versions and pending audio. The last test starts no audio
 * work and checks that a switch resets the view, cue and selection state.
 */
#include "EditorTestSupport.h"

#include <QFile>

namespace {

class StaleTasksTest : public EditorTest {
protected:
    // The order of these members matters: each initializer uses members declared above it, and the
    // bytes are read before the editor opens the file.
    QString first = rampWav("first.wav", 4000);
    QString second = rampWav("second.wav", 4000);
    QByteArray firstBytes = bytes(first);
    QByteArray secondBytes = bytes(second);
    SamplePtr firstSample = analysed(first);
    SamplePtr secondSample = analysed(second);
    std::unique_ptr<WaveformEditorState> editor = editorFor(firstSample);

    // Comparing the bytes of both files catches a late command that wrote to either of them, not
    // just one that changed the editor's state.
    void expectCleanSecondSample()
    {
        EXPECT_EQ(editor->sample(), secondSample);
        EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
        EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
        EXPECT_EQ(editor->work().editVersion(), 0);
        EXPECT_EQ(player->editedAudioURL(), std::nullopt);
        EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(", ").toStdString();
        EXPECT_EQ(bytes(first), firstBytes);
        EXPECT_EQ(bytes(second), secondBytes);
    }
};

TEST_F(StaleTasksTest, ACommandAskedForOnThePreviousSampleNeverReachesTheNextOne)
{
    select(*player, 0.0, 0.5);
    editor->commands().perform(EditCommand::cropToSelection);
    // The switch follows the request directly; only the finish after it waits for the work.
    editor->setSample(secondSample, sounds);
    finish(*editor);
    expectCleanSecondSample();

    // The same while the command is already at work on its files.
    select(*player, 0.0, 0.5);
    editor->commands().perform(EditCommand::cutSelection);
    // The handler acts only while isProcessing reads true, and this flag keeps it to one switch
    // even if setSample sets off the signal again.
    bool switched = false;
    QObject::connect(&editor->work(), &EditWork::isProcessingChanged, editor.get(), [&] {
        if (editor->work().isProcessing() && !switched) {
            switched = true;
            editor->setSample(firstSample, sounds);
        }
    });
    finish(*editor);
    // Without this the checks below could pass although the switch never happened during the work.
    ASSERT_TRUE(switched);
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
    EXPECT_EQ(editor->work().editVersion(), 0);
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(", ").toStdString();
    EXPECT_EQ(bytes(first), firstBytes);
    EXPECT_EQ(bytes(second), secondBytes);
}

TEST_F(StaleTasksTest, ADiscardWhileACommandWorksLeavesNothingBehind)
{
    // The first fade is finished, so the later discard has to drop both a completed edit and the
    // crop still at work.
    select(*player, 0.0, 0.5);
    editor->commands().perform(EditCommand::fadeInLinear);
    finish(*editor);
    select(*player, 0.5, 1.0);
    editor->commands().perform(EditCommand::cropToSelection);
    bool discarded = false;
    QObject::connect(&editor->work(), &EditWork::isProcessingChanged, editor.get(), [&] {
        if (editor->work().isProcessing() && !discarded) {
            discarded = true;
            editor->commands().discardAudioChanges();
        }
    });
    finish(*editor);
    ASSERT_TRUE(discarded);
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
    EXPECT_EQ(editor->work().pendingAudio().editedDuration, std::nullopt);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_EQ(bytes(first), firstBytes);
}

TEST_F(StaleTasksTest, ASaveFinishesOnItsOwnSampleAfterTheEditorMovesOn)
{
    select(*player, 0.0, 0.5);
    editor->commands().perform(EditCommand::fadeInLinear);
    finish(*editor);
    // The edited bytes are read before the save because no temporary file may be left after it.
    const QByteArray edited = bytes(*editor->work().pendingAudio().editedAudioURL);
    editor->work().saveAudioChanges();
    editor->setSample(secondSample, sounds);
    finish(*editor);

    EXPECT_EQ(bytes(first), edited);
    EXPECT_EQ(firstSample->contentVersion(), 1);
    EXPECT_EQ(secondSample->contentVersion(), 0);
    EXPECT_FALSE(editor->work().isSaving());
    EXPECT_EQ(editor->sample(), secondSample);
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_EQ(bytes(second), secondBytes);
}

TEST_F(StaleTasksTest, SwitchingSamplesResetsTheView)
{
    // Each value is moved off its reset state first, so a missed reset shows. One zoom step gives
    // 1.5, so the content is 600 wide in a 400 view and an offset of 50 is within reach.
    editor->viewport().setViewportWidth(400);
    editor->viewport().zoomIn();
    editor->viewport().setScrollOffset(50);
    editor->setPlayheadPosition(0.4);
    editor->cues().addCuePoint(true, 1.0);
    editor->cues().setEditingSliceIndex(0);
    editor->cues().setEditingLabelText("x");
    select(*player, 0.1, 0.3);
    editor->selection().setSelectionStart(0.1);

    editor->setSample(secondSample, sounds);
    EXPECT_EQ(editor->viewport().zoomSliderValue(), 0);
    EXPECT_EQ(editor->viewport().lastAppliedZoom(), 1.0);
    EXPECT_EQ(editor->viewport().scrollOffset(), 0);
    EXPECT_EQ(editor->playheadPosition(), std::nullopt);
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
    EXPECT_TRUE(editor->cues().cueUndoStack().isEmpty());
    EXPECT_EQ(editor->cues().editingSliceIndex(), std::nullopt);
    EXPECT_EQ(editor->cues().editingLabelText(), QString());
    EXPECT_FALSE(player->selectionRange());
    EXPECT_EQ(editor->selection().selectionStart(), std::nullopt);
    EXPECT_EQ(editor->waveformTaskID().sampleID, secondSample->id());
}

} // namespace
