/*
 * Edits cue points through an editor on a real WAV file and checks the pending list, the undo and
 * redo stacks, the sample and the file on disk. Edits go in through cues() or commands() and stay
 * pending in the editor until saveCuePoints writes them or discardCueEdits drops them. The fixture
 * runs at 1000 frames a second for 4 s, so a time in seconds times 1000 is the expected offset.
 * Saving and transient detection run as file tasks, which is why finish comes before their results
 * are checked.
 */
#include "EditorTestSupport.h"

#include "audio/cue/CuePointFile.h"
#include "platform/SecurityScopedAccess.h"
#include "platform/UserMessages.h"
#include "support/AudioFixtures.h"

#include <QFile>

#include <cmath>
#include <numbers>

namespace cue_editing_test {
namespace {

QStringList names(const QList<CueUndoEntry>& stack)
{
    QStringList out;
    for (const CueUndoEntry& entry : stack)
        out.append(entry.actionName);
    return out;
}

// Keeps the order of the list, so a comparison checks the sorting of the points as well as their
// offsets.
QList<quint32> offsets(const QList<CuePoint>& points)
{
    QList<quint32> out;
    for (const CuePoint& point : points)
        out.append(point.sampleOffset);
    return out;
}

// The members are built from top to bottom and each needs the one above: the sample reads its cues
// from the file, and the editor takes the sample. Tests address the marker by its id 7, so that id
// has to survive being written to the file and read back.
class CueEditingTest : public EditorTest {
protected:
    QString file = rampWav("loop.wav", 4000, 1, {CuePoint{7, 1000, QStringLiteral("A"), std::nullopt, std::nullopt}});
    SamplePtr sample = analysed(file);
    std::unique_ptr<WaveformEditorState> editor = editorFor(sample);
};

TEST_F(CueEditingTest, AddingPlacesAPointAndNeverGivesIdZero)
{
    editor->cues().addCuePoint(true, 1.5);
    // A time before the start is clamped to offset 0.
    editor->cues().addCuePoint(true, -2.0);
    // 1e12 s would be frame 1e15, beyond 32 bits, so the offset stops at 4294967295. It is not
    // held to the 4000 frames of the file.
    editor->cues().addCuePoint(true, 1e12);
    const QList<CuePoint> points = editor->cues().effectiveCuePoints();
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(offsets(points), (QList<quint32>{0, 1000, 1500, 4294967295u}));
    // The list is sorted by offset, not by when a point was added, so the point at 1.5 s is third,
    // after 0 and 1000.
    const CuePoint& added = points[2];
    EXPECT_EQ(added.timePosition, 1.5);
    EXPECT_EQ(added.normalizedPosition, 1.5 / 4.0);
    EXPECT_EQ(added.label, std::nullopt);
    for (const CuePoint& point : points)
        EXPECT_NE(point.id, 0u);
    // The file and the sample are untouched until the edits are saved.
    EXPECT_EQ(sample->cuePoints().size(), 1);
    EXPECT_EQ(readCuePoints(file, rate, 4000).size(), 1);

    // Points at the same time keep the order they were added in.
    editor->cues().addCuePoint(false, 2.0);
    // With 0, 1000 and 1500 before it, the new point at 2000 has index 3. A second one at 2000
    // must land behind it, leaving the same id there.
    const quint32 first = editor->cues().effectiveCuePoints()[3].id;
    editor->cues().addCuePoint(false, 2.0);
    EXPECT_EQ(editor->cues().effectiveCuePoints()[3].id, first);

    // Without a known rate or duration nothing is added and nothing recorded.
    const qsizetype recorded = editor->cues().cueUndoStack().size();
    sample->setSampleRate(std::nullopt);
    editor->cues().addCuePoint(true, 1.0);
    EXPECT_EQ(editor->cues().cueUndoStack().size(), recorded);
}

TEST_F(CueEditingTest, UndoAndRedoRestoreSnapshotsWithTheirNames)
{
    editor->cues().addCuePoint(true, 2.0);
    editor->cues().addCuePoint(true, 3.0);
    EXPECT_EQ(names(editor->cues().cueUndoStack()), (QStringList{"Add Cue Point", "Add Cue Point"}));
    editor->cues().undoCueEdit();
    EXPECT_EQ(offsets(editor->cues().effectiveCuePoints()), (QList<quint32>{1000, 2000}));
    editor->cues().redoCueEdit();
    EXPECT_EQ(offsets(editor->cues().effectiveCuePoints()), (QList<quint32>{1000, 2000, 3000}));
    EXPECT_TRUE(editor->cues().cueRedoStack().isEmpty());

    // A marker drag records nothing: the next undo takes it back with the edit before it.
    const quint32 id = editor->cues().effectiveCuePoints()[2].id;
    // The new time is 50 / 100 of 4.0 s, so 2 s and offset 2000. That equals the offset of the
    // point before it, and the two may share it.
    editor->cues().moveCuePoint(id, 50, 100, 4.0);
    EXPECT_EQ(offsets(editor->cues().effectiveCuePoints()), (QList<quint32>{1000, 2000, 2000}));
    EXPECT_EQ(editor->cues().effectiveCuePoints()[2].normalizedPosition, 0.5);
    // 500 / 100 would be five times the duration; the fraction stops at 1, which gives 4000.
    editor->cues().moveCuePoint(id, 500, 100, 4.0); // clamped to the end
    EXPECT_EQ(editor->cues().effectiveCuePoints().last().sampleOffset, 4000u);
    editor->cues().deleteCuePoint(7, true);
    // The label is kept as typed, with its surrounding spaces.
    editor->cues().renameCuePoint(id, QStringLiteral("  Snare "), true);
    EXPECT_EQ(editor->cues().effectiveCuePoints().last().label, QStringLiteral("  Snare "));
    // An empty name removes the label altogether: it reads back as nullopt, not as empty text.
    editor->cues().renameCuePoint(id, QString(), true);
    EXPECT_EQ(editor->cues().effectiveCuePoints().last().label, std::nullopt);
    // Five entries for two adds, a delete and two renames; the two moves above left none.
    EXPECT_EQ(names(editor->cues().cueUndoStack()),
              (QStringList{"Add Cue Point", "Add Cue Point", "Delete Cue Point", "Rename Cue Point", "Rename Cue Point"}));

    // An undo followed by a new edit ends the chance to redo.
    editor->cues().undoCueEdit();
    EXPECT_EQ(names(editor->cues().cueRedoStack()), QStringList{"Rename Cue Point"});
    editor->cues().addCuePoint(true, 0.5);
    EXPECT_TRUE(editor->cues().cueRedoStack().isEmpty());

    // Undoing everything returns to no unsaved edits at all, not to a copy of the file's list.
    while (editor->cues().canUndoCueEdit())
        editor->cues().undoCueEdit();
    // nullopt and a list equal to the file's are different states: any list at all, even an
    // unchanged one, counts as unsaved and would keep the bar visible.
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
    EXPECT_EQ(editor->commands().unsavedChangesBar().state, UnsavedChangesBar::State::hidden);
}

TEST_F(CueEditingTest, EditsOfMissingPointsStillRecordWhatTheSpecifiedOrderRecords)
{
    // No point has id 99, yet the delete records an undo entry and creates an edited list. That
    // list equals the sample's, and the bar still reports modified cues.
    editor->cues().deleteCuePoint(99, true);
    EXPECT_EQ(names(editor->cues().cueUndoStack()), QStringList{"Delete Cue Point"});
    EXPECT_EQ(editor->cues().editedCuePoints(), sample->cuePoints());
    EXPECT_EQ(editor->commands().unsavedChangesBar().message, "Cues modified");

    editor->cues().renameCuePoint(99, QStringLiteral("x"), true);
    EXPECT_EQ(editor->cues().cueUndoStack().size(), 2);
    editor->cues().moveCuePoint(99, 10, 100, 4.0);
    // Here the id exists but the width is 0, so 10 / 0 gives no usable position. The point must
    // stay where it is, as with the unknown id above.
    editor->cues().moveCuePoint(7, 10, 0, 4.0);
    EXPECT_EQ(editor->cues().effectiveCuePoints(), sample->cuePoints());
}

TEST_F(CueEditingTest, SplicesAddPointsAtThePlayheadAndTheSelection)
{
    // The playhead is a fraction of the duration: 0.25 of 4 s is frame 1000, where the marker
    // already is. The splice adds a second point there instead of merging them.
    editor->setPlayheadPosition(0.25);
    editor->commands().perform(EditCommand::spliceAtPlayhead);
    EXPECT_EQ(offsets(editor->cues().effectiveCuePoints()), (QList<quint32>{1000, 1000}));

    select(*player, 0.5, 0.75);
    // The player's range and the editor's selection start are separate state. Both are set so that
    // the checks below can show the splice clears both.
    editor->selection().setSelectionStart(0.5);
    editor->commands().perform(EditCommand::spliceSelection);
    EXPECT_EQ(offsets(editor->cues().effectiveCuePoints()), (QList<quint32>{1000, 1000, 2000, 3000}));
    EXPECT_EQ(player->selectionRange().has_value(), false);
    EXPECT_EQ(editor->selection().selectionStart(), std::nullopt);
    // The selection's two ends, 2000 and 3000, share one entry, so the single undo below removes
    // both.
    EXPECT_EQ(names(editor->cues().cueUndoStack()), (QStringList{"Add Cue Point", "Splice Selection"}));
    editor->cues().undoCueEdit();
    EXPECT_EQ(offsets(editor->cues().effectiveCuePoints()), (QList<quint32>{1000, 1000}));
}

TEST_F(CueEditingTest, SavingWritesTheFileAndTheSample)
{
    editor->cues().addCuePoint(true, 2.0);
    editor->cues().renameCuePoint(7, QStringLiteral("Verse"), true);
    editor->commands().saveCuePoints();
    // This has to be read before finish, while the save is still pending.
    EXPECT_FALSE(editor->commands().unsavedChangesBar().canSave) << "a second Save waits for the first";
    finish(*editor);

    const QList<CuePoint> onDisk = readCuePoints(file, rate, 4000);
    EXPECT_EQ(offsets(onDisk), (QList<quint32>{1000, 2000}));
    EXPECT_EQ(onDisk[0].label, QStringLiteral("Verse"));
    EXPECT_EQ(offsets(sample->cuePoints()), (QList<quint32>{1000, 2000}));
    // A save ends the pending state and empties the undo stack, so undo can't go back past it.
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
    EXPECT_TRUE(editor->cues().cueUndoStack().isEmpty());
    // Compares all 4000 frames with the ramp, because saving cues rewrites part of the same file
    // that holds the audio.
    EXPECT_EQ(channel(file), [] {
        std::vector<float> original(4000);
        for (int64_t f = 0; f < 4000; ++f)
            original[size_t(f)] = ramp(f);
        return original;
    }()) << "the audio is not touched";

    // Every point deleted and saved: the file has no markers left.
    editor->cues().deleteCuePoint(sample->cuePoints()[0].id, true);
    editor->cues().deleteCuePoint(sample->cuePoints()[1].id, true);
    editor->commands().saveCuePoints();
    finish(*editor);
    EXPECT_TRUE(readCuePoints(file, rate, 4000).isEmpty());
    EXPECT_TRUE(sample->cuePoints().isEmpty());
    // Zero means that no access to the library folder is still held after the two saves.
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
}

TEST_F(CueEditingTest, AFailedSaveKeepsTheEditsAndSaysWhy)
{
    const QString text = library + "/notes.wav";
    ASSERT_TRUE(AudioFixtures::writeBytes(text, "not a wave file"));
    const SamplePtr broken = Sample::create(text, library);
    // Rate and duration are set by hand because this file has none to read, and without them
    // addCuePoint would add nothing.
    broken->setSampleRate(rate);
    broken->setDuration(1.0);
    editor->setSample(broken, sounds);
    editor->cues().addCuePoint(true, 0.5);

    // Empties the shared message queue, so the check below sees only what this save puts there.
    UserMessages::shared().take();
    testing::internal::CaptureStdout();
    editor->commands().saveCuePoints();
    finish(*editor);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to save cue points: Not a valid WAV file\n");
    EXPECT_TRUE(UserMessages::shared().take().isEmpty()) << "the editor's bar says it, not an alert as well";
    // The failed save leaves the edited list and its undo entry in place, and the sample does not
    // take over the new point.
    EXPECT_EQ(editor->cues().editedCuePoints()->size(), 1);
    EXPECT_EQ(editor->cues().cueUndoStack().size(), 1);
    EXPECT_TRUE(broken->cuePoints().isEmpty());
    EXPECT_EQ(bytes(text), "not a wave file");
    EXPECT_EQ(editor->commands().unsavedChangesBar(),
              (UnsavedChangesBar{UnsavedChangesBar::State::cues, "Failed to save cue points: Not a valid WAV file",
                                 true, true, true, false}));

    editor->cues().discardCueEdits();
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
    EXPECT_TRUE(editor->cues().cueUndoStack().isEmpty());
    EXPECT_EQ(editor->commands().unsavedChangesBar().state, UnsavedChangesBar::State::hidden);
}

TEST_F(CueEditingTest, DetectedTransientsArriveAsOneUndoableEdit)
{
    // Decaying 200 Hz bursts of 0.2 s: drum hits with a clear onset each.
    const std::vector<int64_t> onsets{11025, 33075, 55125};
    // 88200 frames are 2 s at 44100, and the onsets lie at 0.25, 0.75 and 1.25 s. A burst lasts
    // 8820 frames, so the last one ends at frame 63945, inside the buffer.
    std::vector<float> mono(88200, 0.0f);
    for (int64_t onset : onsets)
        for (int64_t i = 0; i < 8820; ++i) {
            const double t = double(i) / 44100;
            // With a decay time of 0.03 s the level is down to about 0.001 when the burst is cut
            // off at 0.2 s, so the cut makes no onset of its own.
            mono[size_t(onset + i)] = float(std::exp(-t / 0.03) * std::sin(2 * std::numbers::pi * 200 * t));
        }
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(2.0, 44100);
    spec.isFloat = true;
    const QString clicks = library + "/clicks.wav";
    ASSERT_TRUE(AudioFixtures::write(clicks, {mono}, spec));
    const SamplePtr drums = Sample::create(clicks, library);
    drums->setSampleRate(44100);
    drums->setDuration(2.0);
    editor->setSample(drums, sounds);

    editor->commands().autoDetectTransients(TransientSensitivity::normal);
    finish(*editor);
    const QList<CuePoint> found = editor->cues().effectiveCuePoints();
    ASSERT_FALSE(found.isEmpty());
    // However many points were found, they are recorded as one entry, so one undo removes them
    // all.
    EXPECT_EQ(names(editor->cues().cueUndoStack()), QStringList{"Add Cue Points"});
    for (const CuePoint& point : found) {
        ASSERT_TRUE(point.timePosition);
        // The offset is the time in frames with its fraction cut off, not rounded.
        EXPECT_EQ(point.sampleOffset, quint32(*point.timePosition * 44100));
        EXPECT_EQ(point.normalizedPosition, *point.timePosition / 2.0);
    }
    bool nearEveryClick = true;
    for (int64_t click : onsets)
        nearEveryClick &= std::any_of(found.begin(), found.end(), [&](const CuePoint& p) {
            // The tolerance is 20 ms, or 882 frames, to either side. Further points away from the
            // bursts do not fail the test.
            return std::abs(double(p.sampleOffset) - double(click)) < 0.02 * 44100;
        });
    EXPECT_TRUE(nearEveryClick);

    // Detecting again finds only what is not marked yet: nothing, and nothing is recorded.
    editor->commands().autoDetectTransients(TransientSensitivity::normal);
    finish(*editor);
    EXPECT_EQ(editor->cues().cueUndoStack().size(), 1);
    editor->cues().undoCueEdit();
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);

    // A detection whose sample is replaced before it ends adds nothing to the new sample.
    editor->commands().autoDetectTransients(TransientSensitivity::high);
    // The sample is swapped before finish lets the event loop run, so the detection's result
    // arrives when the editor already shows another sample.
    editor->setSample(sample, sounds);
    finish(*editor);
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
    EXPECT_TRUE(editor->cues().cueUndoStack().isEmpty());
}

} // namespace

} // namespace cue_editing_test
