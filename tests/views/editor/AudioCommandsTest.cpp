/*
 * Drives the loop editor's audio commands, mostly on a ramp of 4000 frames lasting 4 seconds, and
 * checks the resulting files, pending state and messages. Selections and playhead are fractions of
 * the audio shown, which is the stored file at first and the edited audio once an edit is pending.
 * Comparing samples with ramp(n) tells which source frame ended up where; the right channel holds
 * the negated ramp. Accepted edits run as tasks, so after a direct perform() the tests call
 * finish() before looking at the files.
 */
#include "EditorTestSupport.h"

#include "audio/cue/CuePointFile.h"
#include "model/metadata/MetadataStore.h"
#include "platform/SecurityScopedAccess.h"
#include "support/AudioFixtures.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

class AudioCommandsTest : public LoopEditorTest {
protected:
    // Gives an empty string when there is no working copy.
    QString working() const { return editor->work().pendingAudio().editedAudioURL.value_or(QString()); }
};

TEST_F(AudioCommandsTest, MenuContentAndEnableRules)
{
    // The menu is flattened into strings: a section becomes its title in brackets, "--" marks a
    // divider before an item, and a final "-" an item without an icon.
    QStringList layout;
    for (const EditMenuSection& section : editMenuSections()) {
        layout.append("[" + section.title + "]");
        for (const EditMenuItem& item : section.items)
            layout.append((item.dividerBefore ? "--" : "") + item.title + " " + item.icon.value_or("-"));
    }
    EXPECT_EQ(layout, (QStringList{"[Splice]", "Splice at Playhead scissors", "Splice Selection scissors.badge.ellipsis",
                                   "[Edit]", "Split at Playhead rectangle.split.1x2", "--Crop to Selection crop",
                                   "Cut Selection scissors", "[Fade]", "Fade In (Linear) -", "Fade In (Logarithmic) -",
                                   "--Fade Out (Linear) -", "Fade Out (Logarithmic) -", "[New Sample]",
                                   "New Sample via Cut doc.badge.plus", "New Sample via Copy doc.on.doc"}));

    auto enabled = [&] {
        QList<EditCommand> on;
        for (const EditMenuSection& section : editMenuSections())
            for (const EditMenuItem& item : section.items)
                if (editor->commands().isEnabled(item.command))
                    on.append(item.command);
        return on;
    };
    EXPECT_EQ(enabled(), QList<EditCommand>{EditCommand::spliceAtPlayhead});
    // The menu already refuses positions exactly 1% from either end. The command checks a margin
    // in frames when it is performed, which SplitMargins covers.
    for (double playhead : {0.01, 0.99}) {
        editor->setPlayheadPosition(playhead);
        EXPECT_FALSE(editor->commands().isEnabled(EditCommand::splitAtPlayhead)) << playhead;
    }
    editor->setPlayheadPosition(0.5);
    select(*player, 0.1, 0.2);
    // Eleven is the whole menu: 2 splice, 3 edit, 4 fade and 2 new-sample items.
    EXPECT_EQ(enabled().size(), 11);
}

TEST_F(AudioCommandsTest, FadesStackInOneWorkingCopy)
{
    run(EditCommand::fadeInLinear, 0.25, 0.5); // frames 1000…1999
    const QString work = working();
    EXPECT_TRUE(QFileInfo(work).fileName().startsWith("audio_edit_"));
    EXPECT_TRUE(work.endsWith(".wav"));
    EXPECT_EQ(QFileInfo(work).path(), temporary);
    std::vector<float> left = channel(work);
    EXPECT_EQ(left[999], ramp(999));
    EXPECT_EQ(left[1000], 0.0f);
    // The gain of frame i in a region of 1000 is i / 999: 0 at frame 1000, about 0.5005 at 1500,
    // and 1 at 1999, where the ramp is back at its full value. Frame 999 lies outside and keeps
    // its exact value.
    EXPECT_NEAR(left[1500] / ramp(1500), 500.0 / 999.0, 1e-6);
    EXPECT_FLOAT_EQ(left[1999], ramp(1999));
    EXPECT_NEAR(channel(work, 1)[1500] / -ramp(1500), 500.0 / 999.0, 1e-6);
    EXPECT_EQ(editor->work().editVersion(), 1);
    EXPECT_FALSE(player->selectionRange());
    EXPECT_EQ(player->editedAudioURL(), work);
    // A fade moves no frame, so neither markers nor duration get an edited value; null means the
    // sample's own still apply. A crop sets both.
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
    EXPECT_EQ(editor->work().pendingAudio().editedDuration, std::nullopt);
    EXPECT_EQ(bytes(file), original);

    run(EditCommand::fadeOutLogarithmic, 0.75, 1.0); // frames 3000…3999
    // The second edit rewrites the same path, so the raised version is what tells that the content
    // changed.
    EXPECT_EQ(working(), work);
    EXPECT_EQ(editor->work().editVersion(), 2);
    left = channel(work);
    EXPECT_NEAR(left[1500] / ramp(1500), 500.0 / 999.0, 1e-6) << "the first fade stays";
    // Frame 3500 is 500 frames into the region, so x is about 0.4995 and the gain ln(1 + x(e - 1))
    // about 0.62. At the last frame x is 0 and ln(1) gives exact silence.
    const double x = 1.0 - 500.0 / 999.0;
    EXPECT_NEAR(left[3500] / ramp(3500), std::log(1 + x * (std::exp(1.0) - 1)), 1e-5);
    EXPECT_EQ(left[3999], 0.0f);
    EXPECT_EQ(temporaryFiles(), QStringList{QFileInfo(work).fileName()});
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
}

TEST_F(AudioCommandsTest, PositionsAfterACropReferToTheCroppedAudio)
{
    run(EditCommand::cropToSelection, 0.25, 0.75); // keeps frames 1000…2999
    const QString work = working();
    ASSERT_EQ(frameCount(work), 2000);
    EXPECT_EQ(channel(work)[0], ramp(1000));
    EXPECT_EQ(editor->work().pendingAudio().editedDuration, 2.0);
    EXPECT_EQ(editor->work().effectiveDuration(), 2.0);
    // This is an empty list and not null: null would let the sample's own marker show through,
    // although its position refers to the uncropped audio.
    EXPECT_EQ(editor->cues().editedCuePoints(), QList<CuePoint>{});
    EXPECT_TRUE(editor->computeSlices().isEmpty());
    EXPECT_EQ(sample->cuePoints().size(), 1) << "the sample's own markers stay until a save";
    EXPECT_EQ(sample->duration(), 4.0);

    // The second half of what is shown is the second half of the cropped audio.
    run(EditCommand::fadeOutLinear, 0.5, 1.0);
    const std::vector<float> left = channel(work);
    // Frame n of the crop is source frame n + 1000. The fade covers crop frames 1000 to 1999, so
    // 999 is untouched, 1000 still has gain 1, and 1500 has 1 - 500/999.
    EXPECT_EQ(left[999], ramp(1999));
    EXPECT_EQ(left[1000], ramp(2000));
    EXPECT_NEAR(left[1500] / ramp(2500), 1.0 - 500.0 / 999.0, 1e-6);
    EXPECT_EQ(left[1999], 0.0f);
    for (float value : left)
        ASSERT_TRUE(std::isfinite(value));

    // A selection one frame wide fades that one frame to silence.
    run(EditCommand::fadeInLinear, 300.5 / 2000, 301.5 / 2000);
    // The edges 300.5 and 301.5 truncate to 300 and 301, and the end is exclusive, so only frame
    // 300 changes. This is the length at which a gain of i / (length - 1) would divide by zero.
    EXPECT_EQ(channel(work)[300], 0.0f);
    EXPECT_EQ(channel(work)[301], ramp(1301));

    // A cue point spliced at the middle of what is shown lands at the middle of the cropped audio.
    editor->setPlayheadPosition(0.5);
    editor->commands().perform(EditCommand::spliceAtPlayhead);
    ASSERT_EQ(editor->cues().effectiveCuePoints().size(), 1);
    // Half of the 2000 cropped frames is 1000; measured against the stored file it would have been
    // 2000.
    EXPECT_EQ(editor->cues().effectiveCuePoints()[0].sampleOffset, 1000u);
    EXPECT_EQ(editor->cues().effectiveCuePoints()[0].normalizedPosition, 0.5);
    EXPECT_EQ(editor->computeSlices().last().endTime, 2.0);
}

TEST_F(AudioCommandsTest, CutRemovesTheRegionAndFailuresChangeNothing)
{
    run(EditCommand::cutSelection, 0.25, 0.5);
    const QString work = working();
    ASSERT_EQ(frameCount(work), 3000);
    EXPECT_EQ(channel(work)[999], ramp(999));
    // Source frames 1000 to 1999 are gone, so frame 2000 follows directly on 999.
    EXPECT_EQ(channel(work)[1000], ramp(2000));
    EXPECT_EQ(editor->work().pendingAudio().editedDuration, 3.0);

    struct Case {
        EditCommand command;
        double start, end;
        const char* line;
    };
    // Fractions now refer to the 3000 frames left after the cut: 0.1 to 0.1001 is 300 to 300.3,
    // which truncates to an empty region.
    const std::vector<Case> failures{
        {EditCommand::cutSelection, 0.0, 1.0, "Cut failed: Could not read file: Cannot cut entire file\n"},
        {EditCommand::fadeInLinear, 0.1, 0.1001, "Fade failed: Could not read file: Invalid region: start must be less than end\n"},
        {EditCommand::cropToSelection, 0.5, 0.5, "Crop failed: Could not read file: Invalid region: start must be less than end\n"},
    };
    for (const Case& c : failures) {
        testing::internal::CaptureStdout();
        run(c.command, c.start, c.end);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // The bar shows the same text as the printed line, without its newline.
        EXPECT_EQ(editor->commands().unsavedChangesBar().message, QString(c.line).trimmed());
        EXPECT_TRUE(editor->commands().unsavedChangesBar().canSave) << "the edit stays pending";
        EXPECT_EQ(working(), work);
        // A failed command must not raise the version, since the working copy still holds the same
        // audio as before.
        EXPECT_EQ(editor->work().editVersion(), 1);
        EXPECT_EQ(frameCount(work), 3000);
    }
    // The player stays stopped, the selection stays for another try.
    EXPECT_TRUE(player->selectionRange());
}

TEST_F(AudioCommandsTest, AFailedFirstCommandLeavesNoWorkingCopy)
{
    const QString flac = library + "/pad.flac";
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(1.0, rate);
    ASSERT_TRUE(AudioFixtures::write(flac, spec));
    const SamplePtr pad = analysed(flac);
    editor->setSample(pad, sounds);
    testing::internal::CaptureStdout();
    run(EditCommand::fadeInLinear, 0.1, 0.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fade failed: Unsupported format: flac\n");
    // There is no earlier edit to fall back on, so the failure must leave neither a pending path
    // nor a file behind.
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    // With nothing pending the bar only tells the failure, until it is dismissed.
    EXPECT_EQ(editor->commands().unsavedChangesBar(),
              (UnsavedChangesBar{UnsavedChangesBar::State::failed, "Fade failed: Unsupported format: flac", false, true,
                                 false, false}));
    editor->work().dismissFailure();
    EXPECT_EQ(editor->commands().unsavedChangesBar().state, UnsavedChangesBar::State::hidden);

    // Without a duration the selection commands do nothing and say nothing; the split says why.
    pad->setDuration(std::nullopt);
    testing::internal::CaptureStdout();
    for (EditCommand command : {EditCommand::cropToSelection, EditCommand::cutSelection, EditCommand::fadeOutLinear,
                                EditCommand::newSampleViaCut, EditCommand::newSampleViaCopy, EditCommand::splitAtPlayhead}) {
        // The selection is set anew for each command, so that none of them stays quiet merely for
        // lack of one.
        select(*player, 0.1, 0.5);
        editor->commands().perform(command);
    }
    // The commands were refused inside perform() itself, so no finish() is needed before reading
    // the output. The single line expected below also shows that the other five printed nothing.
    EXPECT_FALSE(editor->work().hasPendingFileTasks());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Split failed: missing duration or sample rate\n");
    EXPECT_EQ(editor->commands().unsavedChangesBar().message, "Split failed: missing duration or sample rate");
}

TEST_F(AudioCommandsTest, SplitMargins)
{
    struct Case {
        int64_t total;
        int64_t frame;
        bool accepted;
    };
    // The cases fit a margin of total / 100 in whole frames, but at least 1, with frames from
    // margin to total - margin accepted. For 4000 that is 40 to 3960, for 200 the lower limit is
    // 2, and for 50 the division gives 0, raised to 1, so 1 to 49 pass.
    const std::vector<Case> cases{
        {4000, 39, false}, {4000, 40, true}, {4000, 3960, true}, {4000, 3961, false},
        {50, 0, false},    {50, 1, true},    {50, 49, true},     {50, 50, false},
        {100, 1, true},    {200, 1, false},  {200, 2, true},
    };
    for (const Case& c : cases) {
        // A file of its own: the previous case's working copy goes with its sample.
        const QString path = rampWav(QStringLiteral("split-%1-%2.wav").arg(c.total).arg(c.frame), c.total);
        editor->setSample(analysed(path), sounds);
        finish(*editor);
        // Half a frame in, so that truncation lands on the frame meant.
        editor->setPlayheadPosition((double(c.frame) + 0.5) / double(c.total));
        testing::internal::CaptureStdout();
        editor->commands().perform(EditCommand::splitAtPlayhead);
        const std::string printed = testing::internal::GetCapturedStdout();
        // Acceptance shows at once as a pending task, before the split has run.
        EXPECT_EQ(editor->work().hasPendingFileTasks(), c.accepted) << c.total << " " << c.frame;
        const std::string refusal = QStringLiteral("Split failed: playhead at %1 is too close to start/end (total: %2)\n")
                                        .arg(c.frame).arg(c.total).toStdString();
        EXPECT_EQ(printed, c.accepted ? std::string() : refusal);
        // An accepted split has to end before the next round replaces the sample.
        finish(*editor);
    }
}

TEST_F(AudioCommandsTest, SplitShowsTheSecondPart)
{
    editor->setPlayheadPosition(0.25);
    select(*player, 0.6, 0.7);
    editor->commands().perform(EditCommand::splitAtPlayhead);
    finish(*editor);
    const QString work = working();
    const QString second = editor->work().pendingAudio().splitSecondFileURL.value_or(QString());
    EXPECT_EQ(frameCount(work), 1000);
    EXPECT_EQ(frameCount(second), 3000);
    EXPECT_EQ(channel(second)[0], ramp(1000));
    EXPECT_TRUE(QFileInfo(second).fileName().startsWith("split_second_"));
    EXPECT_EQ(editor->work().effectiveAudioURL(), second);
    EXPECT_EQ(editor->work().effectiveDuration(), 3.0);
    // The two durations describe different files: editedDuration the working copy with the first
    // part, 1000 frames or 1 second, and effectiveDuration the second part, which is the one
    // shown.
    EXPECT_EQ(editor->work().pendingAudio().editedDuration, 1.0);
    EXPECT_EQ(player->editedAudioURL(), second);
    EXPECT_TRUE(player->selectionRange()) << "a split keeps the selection";
    EXPECT_EQ(editor->cues().editedCuePoints(), QList<CuePoint>{});
    EXPECT_EQ(editor->waveformTaskID(), (WaveformTaskID{sample->id(), 0, 1, sample->isAnalyzed()}));
    EXPECT_EQ(bytes(file), original);
}

TEST_F(AudioCommandsTest, NewSampleViaCopyTakesTheNextFreeNameFromTheFileAsStored)
{
    // Only the names matter, so the files need not hold audio; their content later shows that they
    // were not overwritten.
    for (const char* taken : {"loop-2.wav", "loop-3.wav"})
        ASSERT_TRUE(AudioFixtures::writeBytes(library + "/" + taken, "taken"));
    // This leaves a pending edit that would be audible in the copy: a fade over all 4000 frames
    // brings frame 1000 down to about a quarter.
    run(EditCommand::fadeInLinear, 0.0, 1.0);
    select(*player, 0.25, 0.5);
    editor->commands().perform(EditCommand::newSampleViaCopy);
    EXPECT_TRUE(player->selectionRange()) << "nothing happens before the task runs";
    finish(*editor);

    const QString made = library + "/loop-4.wav";
    ASSERT_EQ(frameCount(made), 1000);
    EXPECT_EQ(channel(made)[0], ramp(1000)) << "the pending fade is not in the copy";
    EXPECT_EQ(channel(made, 1)[999], -ramp(1999));
    EXPECT_EQ(bytes(library + "/loop-2.wav"), "taken");
    EXPECT_EQ(libraryFiles(), (QStringList{"loop-2.wav", "loop-3.wav", "loop-4.wav", "loop.wav"}));
    EXPECT_EQ(MetadataStore::shared().metadata(made)->sourceURL, file);
    EXPECT_EQ(addedFiles, QStringList{made});
    EXPECT_FALSE(player->selectionRange());
    EXPECT_EQ(editor->work().editVersion(), 1) << "the pending audio is left alone";
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
}

TEST_F(AudioCommandsTest, NewSampleViaCutWaitsForTheSave)
{
    ASSERT_TRUE(AudioFixtures::writeBytes(library + "/loop-2.wav", "taken"));
    run(EditCommand::newSampleViaCut, 0.5, 0.75);
    const QString extracted = editor->work().pendingAudio().splitSecondFileURL.value_or(QString());
    EXPECT_TRUE(QFileInfo(extracted).fileName().startsWith("extracted_"));
    EXPECT_EQ(frameCount(extracted), 1000);
    EXPECT_EQ(channel(extracted)[0], ramp(2000));
    // The next free name is chosen at the time of the cut, but nothing is written to the library
    // yet: the extract waits in a temporary file, and the file list below is unchanged.
    EXPECT_EQ(editor->work().pendingAudio().splitSecondFinalURL, library + "/loop-3.wav");
    EXPECT_EQ(frameCount(working()), 3000);
    // Frames 2000 to 2999 went to the extract, so source frame 3000 takes their place in the
    // working copy.
    EXPECT_EQ(channel(working())[2000], ramp(3000));
    EXPECT_EQ(editor->work().effectiveAudioURL(), extracted);
    EXPECT_EQ(editor->work().effectiveDuration(), 1.0);
    EXPECT_EQ(libraryFiles(), (QStringList{"loop-2.wav", "loop.wav"}));
    EXPECT_TRUE(addedFiles.isEmpty());
}

TEST_F(AudioCommandsTest, NewSampleViaCutKeepsTheSampleFormat)
{
    const QString aiff = library + "/pad.aif";
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(2.0, rate);
    ASSERT_TRUE(AudioFixtures::write(aiff, spec));
    editor->setSample(analysed(aiff), sounds);
    run(EditCommand::newSampleViaCut, 0.5, 1.0);
    const QString extracted = editor->work().pendingAudio().splitSecondFileURL.value_or(QString());
    EXPECT_TRUE(extracted.endsWith(".aif"));
    EXPECT_EQ(editor->work().pendingAudio().splitSecondFinalURL, library + "/pad-2.aif");
    // An AIFF file begins with "FORM", so this checks the content and not just the file's
    // extension.
    EXPECT_EQ(bytes(extracted).left(4), "FORM");
}

} // namespace

TEST_F(AudioCommandsTest, NewSamplesTakeTheMarkersOfTheirRegion)
{
    // The sample's marker sits at source frame 1000. The copied region starts at 0.25 * 4000 =
    // 1000, so the offset becomes 0: a marker on the first frame belongs to the region.
    const QList<CuePoint> atStart = {CuePoint{7, 0, QStringLiteral("Hit"), std::nullopt, std::nullopt}};
    select(*player, 0.25, 0.5);
    editor->commands().perform(EditCommand::newSampleViaCopy);
    finish(*editor);
    EXPECT_EQ(readCuePoints(library + "/loop-2.wav", std::nullopt, std::nullopt), atStart);

    run(EditCommand::newSampleViaCut, 0.125, 0.375);
    const QString extracted = editor->work().pendingAudio().splitSecondFileURL.value_or(QString());
    // This region starts at 0.125 * 4000 = 500, which puts the same marker at 1000 - 500 = 500.
    // Its id and name are kept.
    const QList<CuePoint> inside = {CuePoint{7, 500, QStringLiteral("Hit"), std::nullopt, std::nullopt}};
    EXPECT_EQ(readCuePoints(extracted, std::nullopt, std::nullopt), inside);
}
