/*
 * Runs AudioEditService on real wav files in a sandbox and checks what reaches the disk, the
 * metadata store and the sample. A test first applies a command, which leaves its result in a
 * working copy under the temporary folder, and then passes that outcome on to be saved over the
 * file or kept as new samples. The fixture's callbacks record what the service reports, together
 * with the sample's content version at that moment, so the order of steps can be checked as well
 * as the end state. The coroutines are run to their end with QCoro::waitFor, which lets the tests
 * read as plain sequences.
 */
#include "library/editing/AudioEditService.h"

#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "model/metadata/MetadataStore.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

class AudioEditServiceTest : public ::testing::Test {
protected:
    // At this rate the one-second file made below is 8000 frames long, so frame 2000 is a quarter
    // of the way in and 4000 is half.
    static constexpr double rate = 8000;

    // The order of these members matters, since they are initialised from top to bottom: the
    // folders need the sandbox, sineWav needs both folders, and the sample needs the file to be on
    // disk already.
    TestSandbox sandbox;
    QString library = sandbox.path("Library");
    QString temporary = sandbox.path("Temporary");
    QString file = sineWav("loop.wav", 1.0);
    SamplePtr sample = analysed(file);
    AudioEditService service;
    // What the library was asked to refresh, and the sample's content version at that moment.
    QList<std::pair<SampleFileRefresher::Change, int>> refreshes;
    // The files the library was told to add, with the sample they were made from.
    QList<std::pair<SamplePtr, QStringList>> added;

    // The refresh callback is left unset here, so a test that does not call followRefreshes sees
    // how the service updates the sample by itself.
    AudioEditServiceTest()
    {
        service.setOnFilesAdded([this](SamplePtr from, QStringList files) { added.append({from, files}); });
    }

    // Also creates both folders, because it first runs while the fixture's members are still being
    // initialised. Calling it again with the same name rewrites the file, which is how the tests
    // imitate a change made outside the editor.
    QString sineWav(const QString& name, double seconds, double frequency = 440)
    {
        QDir().mkpath(library);
        QDir().mkpath(temporary);
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds, rate, 1);
        spec.frequency = frequency;
        const QString path = library + "/" + name;
        QString error;
        // An EXPECT is used because the ASSERT macros return without a value and so cannot be used
        // in a function that returns a path.
        EXPECT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
        return path;
    }

    // Sets by hand the rate and duration the tests rely on, taking the length from the file
    // itself: 8000 frames at 8000 per second give 1.0 second.
    SamplePtr analysed(const QString& path)
    {
        const SamplePtr made = Sample::create(path, library);
        made->setSampleRate(rate);
        made->setDuration(double(frames(path)) / rate);
        return made;
    }

    // The recorded version shows whether the refresh came before or after the sample announced new
    // content. The callback does not touch the sample, so a later version change is not its doing.
    void followRefreshes()
    {
        service.setOnFileSaved([this](SamplePtr refreshed, SampleFileRefresher::Change change) -> QCoro::Task<> {
            refreshes.append({change, refreshed->contentVersion()});
            co_return;
        });
    }

    // Gives -1 for a file that cannot be opened, so a missing file is not mistaken for one with no
    // frames.
    static int64_t frames(const QString& path)
    {
        const auto reader = AudioFileReader::open(path);
        return reader ? reader->length() : -1;
    }

    static QByteArray bytes(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    AudioEditFiles::Outcome apply(AudioEditService::CommandRequest request)
    {
        return QCoro::waitFor(service.apply(request, {file, std::nullopt, temporary}, library));
    }

    // Passes the edit's own file state along, which is what lets the service notice that the file
    // has changed since. The callback adds one entry per call, so comparing the list with a single
    // value also checks that it ran exactly once.
    AudioEditFiles::SaveOutcome save(const AudioEditFiles::Outcome& edit, QList<int>* versionsWhenSaved)
    {
        const AudioEditFiles::SaveRequest request{file, edit.workingCopy, edit.secondFile, edit.secondFinalName,
                                                  edit.sampleFileState};
        return QCoro::waitFor(service.saveAudio(request, sample, [&](const AudioEditFiles::SaveOutcome&) {
            versionsWhenSaved->append(sample->contentVersion());
        }));
    }

    // Both halves of the pair must match: an entry for the derived file whose flag is false does
    // not count.
    static bool derivedFrom(const QString& source, const QString& derived)
    {
        return MetadataStore::shared().derivedSampleStatus(source).contains(std::pair{derived, true});
    }
};

// Splitting the 8000 frames at 2000 leaves 2000 in the working copy and 6000 in the second part.
// The save puts the first over loop.wav and the second beside it under the next free name.
TEST_F(AudioEditServiceTest, ASavedSplitPutsBothPartsOnDiskAndTheLibraryFollows)
{
    followRefreshes();
    const AudioEditFiles::Outcome split = apply({AudioEditService::Command::split, {2000, 8000}, false, false, 8000});
    ASSERT_FALSE(split.error) << split.error->toStdString();
    EXPECT_EQ(frames(split.workingCopy), 2000);

    QList<int> versionsWhenSaved;
    const AudioEditFiles::SaveOutcome saved = save(split, &versionsWhenSaved);

    ASSERT_FALSE(saved.error) << saved.error->toStdString();
    EXPECT_TRUE(saved.replaced);
    EXPECT_EQ(saved.secondWritten, library + "/loop-2.wav");
    EXPECT_EQ(frames(file), 2000);
    EXPECT_EQ(frames(library + "/loop-2.wav"), 6000);
    EXPECT_TRUE(derivedFrom(file, library + "/loop-2.wav"));
    // The whole list is compared, so the library must be told once, and only about the new file,
    // not the replaced one.
    EXPECT_EQ(added, (QList<std::pair<SamplePtr, QStringList>>{{sample, {library + "/loop-2.wav"}}}));
    EXPECT_TRUE(QDir(temporary).isEmpty());
    // The library reads the new file before the editor lets go of its working copy, and only
    // then does the sample announce new content.
    EXPECT_EQ(refreshes, (QList<std::pair<SampleFileRefresher::Change, int>>{{SampleFileRefresher::Change::audio, 0}}));
    // Version 0 in the callback and 1 afterwards means the sample changed its version once, after
    // the callback had run.
    EXPECT_EQ(versionsWhenSaved, QList<int>{0});
    EXPECT_EQ(sample->contentVersion(), 1);
}

TEST_F(AudioEditServiceTest, ASaveLeavesAFileChangedSinceTheEditBeganAlone)
{
    followRefreshes();
    const AudioEditFiles::Outcome fade = apply({AudioEditService::Command::fade, {0, 4000}, true, false});
    ASSERT_FALSE(fade.error);
    // Half the length and twice the frequency, so the file differs from the one the fade started
    // from in both size and content.
    sineWav("loop.wav", 0.5, 880);
    const QByteArray newer = bytes(file);

    QList<int> versionsWhenSaved;
    const AudioEditFiles::SaveOutcome saved = save(fade, &versionsWhenSaved);

    ASSERT_TRUE(saved.error);
    EXPECT_EQ(*saved.error, "\"loop.wav\" has changed on disk since the edit began; it was left as it is");
    EXPECT_FALSE(saved.replaced);
    EXPECT_TRUE(saved.changedOnDisk);
    EXPECT_EQ(bytes(file), newer);
    // The edit stays pending for the user to decide about.
    EXPECT_TRUE(QFile::exists(fade.workingCopy));
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_TRUE(added.isEmpty());
    // The callback runs on a refusal too, and the version stays at 0 because the sample's content
    // has not changed.
    EXPECT_EQ(versionsWhenSaved, QList<int>{0});
    EXPECT_EQ(sample->contentVersion(), 0);
}

// After such a refusal the edit is kept as new samples beside the file (a split's two parts
// under the next free names), the changed file stays as it is, and the sample takes what that
// file holds now; a reload alone does the last.
TEST_F(AudioEditServiceTest, AnEditKeptAsANewSampleLeavesTheChangedFileAloneAndTheSampleFollowsIt)
{
    const AudioEditFiles::Outcome split = apply({AudioEditService::Command::split, {2000, 8000}, false, false, 8000});
    ASSERT_FALSE(split.error);
    sineWav("loop.wav", 0.5, 880);
    const QByteArray newer = bytes(file);
    // Keeping takes the same request as saving, built from the outcome of the split, including the
    // file state that is now out of date.
    const AudioEditFiles::SaveRequest request{file, split.workingCopy, split.secondFile, split.secondFinalName,
                                              split.sampleFileState};

    QList<int> versionsWhenKept;
    const AudioEditFiles::SaveOutcome kept =
        QCoro::waitFor(service.keepAsNewSample(request, sample, [&](const AudioEditFiles::SaveOutcome&) {
            versionsWhenKept.append(sample->contentVersion());
        }));

    ASSERT_FALSE(kept.error) << kept.error->toStdString();
    EXPECT_FALSE(kept.replaced);
    // The second part takes its planned name, loop-2.wav, and the first part, which can no longer
    // replace loop.wav, gets the next free number, 3.
    EXPECT_EQ(kept.secondWritten, library + "/loop-2.wav");
    EXPECT_EQ(kept.keptAs, library + "/loop-3.wav");
    EXPECT_EQ(frames(library + "/loop-2.wav"), 6000);
    EXPECT_EQ(frames(library + "/loop-3.wav"), 2000);
    EXPECT_TRUE(derivedFrom(file, library + "/loop-2.wav"));
    EXPECT_TRUE(derivedFrom(file, library + "/loop-3.wav"));
    EXPECT_EQ(added, (QList<std::pair<SamplePtr, QStringList>>{
                         {sample, {library + "/loop-2.wav", library + "/loop-3.wav"}}}));
    EXPECT_EQ(bytes(file), newer);
    EXPECT_TRUE(QDir(temporary).isEmpty());
    EXPECT_EQ(versionsWhenKept, QList<int>{0});
    EXPECT_EQ(sample->contentVersion(), 1);
    // The duration falls from 1.0 to 0.5 because the sample now describes the rewritten file, not
    // the edit.
    EXPECT_EQ(sample->duration(), 0.5);

    // Another change on disk, this time with no edit pending: the reload picks up the new length
    // and raises the version once more, from 1 to 2.
    sineWav("loop.wav", 0.25, 880);
    QCoro::waitFor(service.reload(sample));
    EXPECT_EQ(sample->duration(), 0.25);
    EXPECT_EQ(sample->contentVersion(), 2);
}

TEST_F(AudioEditServiceTest, CueListsAndCopiesReachTheFileAndTheLibrary)
{
    const QList<CuePoint> cues{CuePoint{3, 4000, QStringLiteral("Half"), std::nullopt, std::nullopt}};
    EXPECT_EQ(QCoro::waitFor(service.saveCuePoints(sample, cues, library)), std::nullopt);
    // Reads the cue back from the file itself, not from the sample. For an empty list value(0)
    // returns a default cue, where plain indexing would be out of range.
    EXPECT_EQ(readCuePoints(file, rate, 8000).value(0).sampleOffset, 4000u);
    // Without the library to read the file back, the sample takes the list as written.
    EXPECT_EQ(sample->cuePoints(), cues);

    // Copies the first half, so the new file holds 4000 of the 8000 frames.
    const AudioEditFiles::NewSample copy = QCoro::waitFor(service.copyToNewSample(sample, {0, 4000}, library));
    ASSERT_FALSE(copy.error);
    EXPECT_EQ(copy.file, library + "/loop-2.wav");
    EXPECT_EQ(added, (QList<std::pair<SamplePtr, QStringList>>{{sample, {copy.file}}}));
    EXPECT_EQ(frames(copy.file), 4000);
    EXPECT_TRUE(derivedFrom(file, copy.file));

    // This path is never written, so saving must return an error, and the sample must not take a
    // cue list that did not reach a file.
    const SamplePtr missing = Sample::create(library + "/gone.wav", library);
    EXPECT_TRUE(QCoro::waitFor(service.saveCuePoints(missing, cues, library)).has_value());
    EXPECT_TRUE(missing->cuePoints().isEmpty());
}

} // namespace
