/*
 * Runs audio edits on a sample, then saves or discards them, and checks the file, the pending
 * state, the unsaved-changes bar and the temporary files against each other. An edit first lives
 * in a temporary working copy whose path sits in pendingAudio(); a save puts it in place of the
 * sample's file and clears the pending state, and a discard drops both. Saving runs in the
 * background, so a test must call finish() before it looks at the results. The later tests make
 * the save fail through a missing working copy, lack of space or a read-only folder, and check
 * that the edit stays pending and can be retried.
 */
#include "EditorTestSupport.h"

#include "audio/cue/CuePointFile.h"
#include "model/metadata/MetadataStore.h"
#include "platform/SecurityScopedAccess.h"
#include "support/AudioFixtures.h"
#include "support/LimitedSpace.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/statvfs.h>

namespace {

// The default sample is 4 seconds long with 4000 frames, and selections and playhead positions are
// fractions of its length. Position 0.25 is therefore frame 1000, and the expected frame counts
// below follow from that.
class SaveAndDiscardTest : public LoopEditorTest {
protected:
    // Starts the save and waits for it to end. Tests that look at the state during a save call
    // saveAudioChanges() directly instead.
    void save()
    {
        editor->work().saveAudioChanges();
        finish(*editor);
    }

    // Leaves about `bytes` free on the file system under `folder` (a tmpfs of LimitedSpace), or
    // where that could not be mounted, lowers the file-size limit to that many bytes.
    struct Crowding {
        // Only one of the two members is set by crowd(): the filler when the tmpfs is mounted, the
        // tighter limit otherwise.
        std::optional<QFile> filler;
        std::optional<LimitedSpace> tighter;
    };
    // Hands its result back through the reference because gtest's ASSERT macros need a function
    // returning void. A failed ASSERT here leaves only this helper, not the calling test.
    void crowd(Crowding& crowding, const LimitedSpace& space, const QString& folder, qint64 bytes)
    {
        // Without a mount the folder lies on the ordinary file system, and a filler would have to
        // use up the free space of that whole disk. Limiting the file size makes large writes fail
        // there instead.
        if (!space.mounted()) {
            crowding.tighter.emplace(sandbox.path("Elsewhere"), bytes);
            return;
        }
        struct statvfs info {};
        ASSERT_EQ(::statvfs(QFile::encodeName(folder).constData(), &info), 0);
        // f_bavail counts blocks of f_frsize bytes; both are widened before multiplying so the
        // product is computed in 64 bits.
        const qint64 free = qint64(info.f_bavail) * qint64(info.f_frsize);
        crowding.filler.emplace(folder + "/filler");
        ASSERT_TRUE(crowding.filler->open(QIODevice::WriteOnly));
        // With about 728,000 bytes free and 65,536 to be left, the filler takes about 663,000. If
        // less than the wanted amount is free already, the size is clamped to 0 and the filler
        // stays empty.
        crowding.filler->write(QByteArray(std::max<qint64>(free - bytes, 0), 'x'));
        crowding.filler->close();
    }
    static void relieve(Crowding& crowding)
    {
        // Destroying a QFile only closes it, so the file must be removed from disk before the
        // object is reset.
        if (crowding.filler)
            crowding.filler->remove();
        crowding.filler.reset();
        crowding.tighter.reset();
    }
};

TEST_F(SaveAndDiscardTest, SavingAFadeReplacesTheFileAndKeepsItsMarkers)
{
    run(EditCommand::fadeInLinear, 0.0, 0.5);
    EXPECT_EQ(editor->commands().unsavedChangesBar(),
              (UnsavedChangesBar{UnsavedChangesBar::State::audio, "Audio modified", true, true, false, false}));
    // Path and contents are taken before the save, which clears the URL and leaves no temporary
    // file to read afterwards.
    const QString work = *editor->work().pendingAudio().editedAudioURL;
    const QByteArray edited = bytes(work);
    save();

    EXPECT_EQ(bytes(file), edited);
    EXPECT_EQ(channel(file)[0], 0.0f);
    EXPECT_EQ(sample->duration(), 4.0);
    EXPECT_EQ(sample->contentVersion(), 1);
    EXPECT_EQ(editor->work().editVersion(), 0);
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
    EXPECT_EQ(player->editedAudioURL(), std::nullopt);
    EXPECT_EQ(editor->commands().unsavedChangesBar().state, UnsavedChangesBar::State::hidden);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_EQ(libraryFiles(), QStringList{"loop.wav"});
    // A fade moves no frame, so the markers the sampler slices by stay in the file.
    const QList<CuePoint> markers = readCuePoints(file, rate, 4000);
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers[0].label, QStringLiteral("Hit"));
    EXPECT_EQ(sample->cuePoints(), markers);
    // Access to the library folder opened for the save must be closed again, so the count returns
    // to zero.
    EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);

    // Nothing pending: a further Save does nothing.
    editor->work().saveAudioChanges();
    // Checked without finish(), as waiting would hide a task that had been started needlessly.
    EXPECT_FALSE(editor->work().hasPendingFileTasks());
}

TEST_F(SaveAndDiscardTest, SavingACropTakesItsLengthAndLeavesTheEmptyCueListPending)
{
    // Keeps frames 1000 to 3000, which gives the 2000 frames and 2.0 seconds expected below.
    run(EditCommand::cropToSelection, 0.25, 0.75);
    save();
    EXPECT_EQ(frameCount(file), 2000);
    EXPECT_EQ(sample->duration(), 2.0);
    EXPECT_TRUE(readCuePoints(file, rate, 2000).isEmpty());
    EXPECT_TRUE(sample->cuePoints().isEmpty()) << "the sample's markers are what the file holds";
    EXPECT_EQ(editor->commands().unsavedChangesBar().message, "Cues modified");
    // An empty list is not the same as nullopt: it is a pending edit that removes all markers,
    // whereas nullopt means no cue edit is pending.
    EXPECT_EQ(editor->cues().editedCuePoints(), QList<CuePoint>{});
}

TEST_F(SaveAndDiscardTest, SavingASplitWritesTheSecondPartUnderAFreeName)
{
    // Occupies the first name the second part would get, so the save has to move on to loop-3.wav
    // and leave this file alone.
    ASSERT_TRUE(AudioFixtures::writeBytes(library + "/loop-2.wav", "someone else's"));
    editor->setPlayheadPosition(0.25);
    editor->commands().perform(EditCommand::splitAtPlayhead);
    finish(*editor);
    save();

    EXPECT_EQ(frameCount(file), 1000);
    EXPECT_EQ(bytes(library + "/loop-2.wav"), "someone else's");
    const QString second = library + "/loop-3.wav";
    ASSERT_EQ(frameCount(second), 3000);
    // The second part starts at the split, 0.25 of 4000 frames, so its first value is that of
    // frame 1000 in the source.
    EXPECT_EQ(channel(second)[0], ramp(1000));
    EXPECT_EQ(libraryFiles(), (QStringList{"loop-2.wav", "loop-3.wav", "loop.wav"}));
    // The two files are linked in both directions: the new one names its source, and the source
    // lists it as derived.
    EXPECT_EQ(MetadataStore::shared().metadata(second)->sourceURL, file);
    EXPECT_TRUE(MetadataStore::shared().metadata(file)->derivedURLs.contains(second));
    EXPECT_EQ(addedFiles, QStringList{second});
    EXPECT_EQ(editor->work().pendingAudio().splitSecondFileURL, std::nullopt);
    EXPECT_EQ(editor->work().effectiveAudioURL(), file);
    EXPECT_EQ(sample->duration(), 1.0);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(SaveAndDiscardTest, SavingANewSampleViaCutUsesTheNextNameWhenTheChosenOneWasTaken)
{
    run(EditCommand::newSampleViaCut, 0.5, 0.75);
    ASSERT_EQ(editor->work().pendingAudio().splitSecondFinalURL, library + "/loop-2.wav");
    // Must come after the command, which has already picked loop-2.wav, and before the save. It
    // shows that the name is checked again when the file is written.
    ASSERT_TRUE(AudioFixtures::writeBytes(library + "/loop-2.wav", "arrived meanwhile"));
    save();
    EXPECT_EQ(bytes(library + "/loop-2.wav"), "arrived meanwhile");
    ASSERT_EQ(frameCount(library + "/loop-3.wav"), 1000);
    EXPECT_EQ(channel(library + "/loop-3.wav")[0], ramp(2000));
    EXPECT_EQ(frameCount(file), 3000);
    // The cut takes out frames 2000 to 2999 and closes the gap, so frame 2000 now holds what was
    // frame 3000.
    EXPECT_EQ(channel(file)[2000], ramp(3000));
}

TEST_F(SaveAndDiscardTest, DiscardDropsEveryPendingEditButTheCueHistory)
{
    editor->cues().addCuePoint(true, 3.0);
    run(EditCommand::fadeInLinear, 0.0, 0.5);
    run(EditCommand::cropToSelection, 0.0, 0.5);
    editor->setPlayheadPosition(0.5);
    editor->commands().perform(EditCommand::splitAtPlayhead);
    finish(*editor);
    // Only the two halves of the split remain; the working copies of the earlier fade and crop are
    // already gone.
    ASSERT_EQ(temporaryFiles().size(), 2);

    // The pending state is checked straight after the call, while the temporary files are checked
    // only after finish().
    editor->commands().discardAudioChanges();
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
    EXPECT_EQ(editor->work().pendingAudio().splitSecondFileURL, std::nullopt);
    EXPECT_EQ(editor->cues().editedCuePoints(), std::nullopt);
    EXPECT_EQ(editor->cues().cueUndoStack().size(), 1);
    EXPECT_EQ(editor->work().editVersion(), 0);
    EXPECT_EQ(player->editedAudioURL(), std::nullopt);
    EXPECT_EQ(editor->work().effectiveDuration(), 4.0);
    EXPECT_EQ(editor->commands().unsavedChangesBar().state, UnsavedChangesBar::State::hidden);
    finish(*editor);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_EQ(bytes(file), original);
    EXPECT_EQ(editor->playheadPosition(), 0.5) << "discarding leaves the playhead alone";
}

TEST_F(SaveAndDiscardTest, ASecondSaveWaitsAndFindsNothingLeftToDo)
{
    run(EditCommand::fadeOutLinear, 0.5, 1.0);
    const QByteArray edited = bytes(*editor->work().pendingAudio().editedAudioURL);
    // Not save(), since the checks up to finish() need the save to be still running.
    editor->work().saveAudioChanges();
    EXPECT_TRUE(editor->work().isSaving());
    const UnsavedChangesBar bar = editor->commands().unsavedChangesBar();
    EXPECT_FALSE(bar.canSave);
    EXPECT_FALSE(bar.canDiscard);
    // Gives the commands a selection to work on, so that a missing one can't be why the fade and
    // the copy are disabled. Splicing stays enabled, so a running save doesn't block every
    // command.
    select(*player, 0.0, 0.5);
    EXPECT_FALSE(editor->commands().isEnabled(EditCommand::fadeInLinear));
    EXPECT_FALSE(editor->commands().isEnabled(EditCommand::newSampleViaCopy));
    EXPECT_TRUE(editor->commands().isEnabled(EditCommand::spliceSelection));

    // Failures are printed to standard output, so an empty capture means none of the four requests
    // below ran and failed.
    testing::internal::CaptureStdout();
    editor->work().saveAudioChanges();
    editor->commands().discardAudioChanges();
    editor->commands().perform(EditCommand::fadeInLinear);
    editor->commands().perform(EditCommand::cutSelection);
    finish(*editor);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing ran a second time";

    EXPECT_EQ(bytes(file), edited);
    // One step up from 0 means the file was replaced once, although a save was asked for twice.
    EXPECT_EQ(sample->contentVersion(), 1);
    EXPECT_FALSE(editor->work().isSaving());
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    editor->work().saveAudioChanges();
    finish(*editor);
    EXPECT_EQ(bytes(file), edited);
}

// Whatever took the working copy away (another program clearing the temporary folder), the save
// says why in the bar and keeps the edit pending; so does its keeping as a new sample once the
// sample's file changed too.
TEST_F(SaveAndDiscardTest, ASaveWhoseWorkingCopyIsGoneSaysWhyInTheBar)
{
    run(EditCommand::fadeInLinear, 0.0, 0.5);
    const QString work = *editor->work().pendingAudio().editedAudioURL;
    ASSERT_TRUE(QFile::remove(work));
    save();
    using State = UnsavedChangesBar::State;
    EXPECT_EQ(editor->commands().unsavedChangesBar(),
              (UnsavedChangesBar{State::audio, "Failed to save audio changes: No such file or directory", true, true,
                                 false, false}));
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, work);
    EXPECT_EQ(bytes(file), original);

    ASSERT_TRUE(AudioFixtures::writeBytes(file, "changed outside"));
    // The outside change is reported in place of the missing working copy, so it takes precedence
    // over the earlier failure.
    save();
    EXPECT_EQ(editor->commands().unsavedChangesBar().message, "File changed on disk");
    editor->work().keepAudioChangesAsNewSample();
    finish(*editor);
    EXPECT_EQ(editor->commands().unsavedChangesBar(),
              (UnsavedChangesBar{State::changedOnDisk,
                                 "Failed to save audio changes as a new sample: No such file or directory", true, true,
                                 false, false}));
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, work);
    EXPECT_EQ(libraryFiles(), QStringList{"loop.wav"});

    // Another try starts afresh; dropping the edit drops its failure too.
    editor->work().keepAudioChangesAsNewSample();
    // Read before finish(), because this attempt fails as well and would put its own message in
    // the bar.
    EXPECT_EQ(editor->commands().unsavedChangesBar().message, "File changed on disk");
    finish(*editor);
    editor->commands().discardAudioChangesAndReload();
    finish(*editor);
    EXPECT_EQ(editor->commands().unsavedChangesBar().state, State::hidden);
}

TEST_F(SaveAndDiscardTest, AFullDiskLeavesTheSampleWholeAndTheSaveCanBeRetried)
{
    const QString card = library + "/Card";
    // Has to exist before the take is written, so that the take lies on the limited file system
    // itself.
    LimitedSpace space(card, 1024 * 1024);
    if (!space.active())
        GTEST_SKIP() << space.reason().toStdString();
    const QString take = rampWav("Card/take.wav", 40000, 2); // 320 KB
    const QByteArray untouched = bytes(take);
    editor->setSample(analysed(take), sounds);
    run(EditCommand::fadeInLinear, 0.0, 0.5);
    const QString work = *editor->work().pendingAudio().editedAudioURL;

    // Declared after the space, so it is destroyed first if the test returns early.
    Crowding crowding;
    // Comes after the edit, so the working copy is already complete. A replacement of 320 KB can't
    // fit into 64 KB, whether that is the free space or the file-size limit.
    crowd(crowding, space, card, 64 * 1024);
    testing::internal::CaptureStdout();
    save();
    const std::string printed = testing::internal::GetCapturedStdout();
    // rfind with position 0 tests for a prefix. The reason after it is left open, as a full disk
    // and an exceeded file-size limit give different system errors.
    EXPECT_EQ(printed.rfind("Failed to save audio changes: ", 0), 0u) << printed;
    EXPECT_EQ(bytes(take), untouched);
    // Hidden files are listed too, so a leftover copy with a dot name would be noticed.
    QStringList left = QDir(card).entryList(QDir::Files | QDir::Hidden);
    left.removeAll("filler");
    EXPECT_EQ(left, QStringList{"take.wav"}) << "no partial copy stays behind";
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, work);
    EXPECT_TRUE(QFile::exists(work));
    EXPECT_TRUE(editor->commands().unsavedChangesBar().canSave);
    EXPECT_EQ(editor->sample()->contentVersion(), 0);

    relieve(crowding);
    const QByteArray edited = bytes(work);
    save();
    EXPECT_EQ(bytes(take), edited);
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
}

TEST_F(SaveAndDiscardTest, ASaveThatStopsHalfWayIsNotRepeated)
{
    const QString card = library + "/Card";
    LimitedSpace space(card, 1024 * 1024);
    if (!space.active())
        GTEST_SKIP() << space.reason().toStdString();
    const QString take = rampWav("Card/take.wav", 40000, 2);
    const QByteArray untouched = bytes(take);
    editor->setSample(analysed(take), sounds);
    editor->setPlayheadPosition(0.9);
    editor->commands().perform(EditCommand::splitAtPlayhead); // a 32 KB second part and a 288 KB first part
    finish(*editor);
    const int version = editor->work().editVersion();

    Crowding crowding;
    // 128 KB lies between the two sizes: the 32 KB second part can be written, the 288 KB first
    // part can't.
    crowd(crowding, space, card, 128 * 1024);
    testing::internal::CaptureStdout();
    save();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("Failed to save audio changes: ", 0), 0u) << printed;
    // The second part is in place and no longer pending; the sample's file is as it was.
    EXPECT_EQ(frameCount(card + "/take-2.wav"), 4000);
    // Because the second part is written first, a failure in between never leaves the sample
    // shortened while its tail exists only in a temporary file.
    EXPECT_EQ(bytes(take), untouched);
    EXPECT_EQ(editor->work().pendingAudio().splitSecondFileURL, std::nullopt);
    EXPECT_TRUE(editor->work().pendingAudio().editedAudioURL);
    EXPECT_EQ(editor->work().editVersion(), version + 1) << "the first part is what is shown now";
    EXPECT_EQ(addedFiles, QStringList{card + "/take-2.wav"});

    relieve(crowding);
    save();
    EXPECT_EQ(frameCount(take), 36000);
    QStringList files = QDir(card).entryList(QDir::Files | QDir::Hidden);
    // No take-3.wav: the retry writes just the first part, since the second stopped being pending
    // when it was saved.
    EXPECT_EQ(files, (QStringList{"take-2.wav", "take.wav"}));
    EXPECT_EQ(editor->work().pendingAudio().editedAudioURL, std::nullopt);
}

TEST_F(SaveAndDiscardTest, AReadOnlyFolderKeepsEverythingAsItWas)
{
    editor->setPlayheadPosition(0.5);
    editor->commands().perform(EditCommand::splitAtPlayhead);
    finish(*editor);
    // Snapshot of the pending edit, compared as a whole after both failures.
    const auto pending = std::tuple{editor->work().pendingAudio().editedAudioURL, editor->work().pendingAudio().splitSecondFileURL, editor->work().editVersion()};
    {
        // The folder is locked only within this block, so the save after it can succeed.
        ReadOnlyFolder locked(library);
        if (!locked.active())
            GTEST_SKIP() << locked.reason().toStdString();
        testing::internal::CaptureStdout();
        save();
        select(*player, 0.1, 0.2);
        editor->commands().perform(EditCommand::newSampleViaCopy);
        finish(*editor);
        const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
        // Stops the test here on a wrong count, since the checks below index both lines.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith("Failed to save audio changes: ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("New sample via copy failed: ")) << lines[1].toStdString();
        EXPECT_EQ(editor->commands().unsavedChangesBar().message, lines[1]) << "the last failure is told";
        EXPECT_EQ(editor->commands().unsavedChangesBar().state, UnsavedChangesBar::State::audio);
        EXPECT_EQ(bytes(file), original);
        EXPECT_EQ(libraryFiles(), QStringList{"loop.wav"});
        EXPECT_EQ((std::tuple{editor->work().pendingAudio().editedAudioURL, editor->work().pendingAudio().splitSecondFileURL, editor->work().editVersion()}), pending);
        EXPECT_EQ(SecurityScopedAccess::openCount(library), 0);
    }
    // The same pending split now goes through without being redone, giving two halves of 2000
    // frames each.
    save();
    EXPECT_EQ(frameCount(file), 2000);
    EXPECT_EQ(frameCount(library + "/loop-2.wav"), 2000);
}

} // namespace
