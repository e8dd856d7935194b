/*
 * Moves the editor's file work from the main thread to a pool and brings the result back to the
 * sample. Apart from the removal of temporary files, the public methods hand their arguments and
 * copies of the stored callbacks to free coroutines, so a callback set later does not reach a task
 * already started. Such a coroutine opens access to a folder, awaits the worker and makes its
 * updates after resuming. Following a successful save the order is fixed: new files are recorded
 * and announced, the library refreshes, the editor's callback runs, and last the content version
 * rises.
 */
#include "library/editing/AudioEditService.h"

#include "audio/cue/CuePointFile.h"
#include "model/metadata/MetadataStore.h"
#include "platform/BackgroundPool.h"
#include "platform/LibraryAccess.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

using Outcome = AudioEditFiles::Outcome;
using Command = AudioEditService::Command;

Outcome runEditCommand(const AudioEditService::CommandRequest& request, const AudioEditFiles::Source& source)
{
    switch (request.command) {
    case Command::fade:
        return AudioEditFiles::fade(source, request.region, request.fadeIn, request.logarithmic);
    case Command::crop:
        return AudioEditFiles::crop(source, request.region);
    case Command::cut:
        return AudioEditFiles::cut(source, request.region);
    case Command::split:
        // A split takes its frame from region.start and ignores region.end: start 400 with
        // totalFrames 1000 divides the audio into 400 and 600 frames.
        return AudioEditFiles::split(source, request.region.start, request.totalFrames);
    case Command::newSampleViaCut:
        // Handled by the return after the switch, which gives the function a result on every path
        // while each command still has its own case.
        break;
    }
    return AudioEditFiles::cutToNewSample(source, request.region);
}

// The tasks below take everything by value: each outlives the service that started it.

QCoro::Task<Outcome> applyEditCommand(AudioEditService::CommandRequest request, AudioEditFiles::Source source,
                                      QString scope)
{
    // Lives in the coroutine's frame, so access stays open across the await until the worker has
    // finished.
    LibraryAccess access(scope);
    QFuture<Outcome> working = QtConcurrent::run(&BackgroundPools::audioEdits(),
                                                 [source, request] { return runEditCommand(request, source); });
    co_return co_await working;
}

QCoro::Task<AudioEditFiles::NewSample> copyRegionToNewSample(SamplePtr sample, AudioEditFiles::Region region,
                                                             QString scope, AudioEditService::FilesAdded onFilesAdded)
{
    // Read before the worker starts, so that the pool thread gets a plain string and does not
    // touch the sample.
    const QString sampleFile = sample->url();
    LibraryAccess access(scope);
    QFuture<AudioEditFiles::NewSample> copying =
        QtConcurrent::run(&BackgroundPools::audioEdits(),
                          [sampleFile, region] { return AudioEditFiles::copyToNewSample(sampleFile, region); });
    const AudioEditFiles::NewSample made = co_await copying;
    if (!made.error) {
        // Recorded before the announcement, so that the derivation is already in the store when
        // the listener hears of the file. A failed copy is neither recorded nor announced.
        MetadataStore::shared().recordDerivation(sampleFile, made.file);
        if (onFilesAdded)
            onFilesAdded(sample, {made.file});
    }
    co_return made;
}

QCoro::Task<std::optional<QString>> writeCueList(SamplePtr sample, QList<CuePoint> cuePoints, QString scope,
                                                 AudioEditService::FileSaved onFileSaved)
{
    LibraryAccess access(scope);
    QFuture<std::optional<CuePointError>> writing =
        QtConcurrent::run(&BackgroundPools::audioEdits(),
                          [cuePoints, path = sample->url()] { return writeCuePoints(cuePoints, path); });
    const std::optional<CuePointError> failure = co_await writing;
    // Returning here leaves the sample with the list it had, since its file did not take the new
    // one.
    if (failure)
        co_return failure->description();
    if (onFileSaved) {
        // The library reads the list back from the file, with the rest of what changed with it.
        QCoro::Task<> refreshing = onFileSaved(sample, SampleFileRefresher::Change::cuePoints);
        co_await refreshing;
    } else {
        sample->setCuePoints(cuePoints);
    }
    co_return std::nullopt;
}

// The sample takes what its file now holds (the outcome's measurement, or the library's own
// refresh); `saved` runs before its content version rises, which reloads its audio everywhere.
QCoro::Task<> followSampleFile(SamplePtr sample, AudioEditFiles::SaveOutcome outcome,
                               AudioEditService::FileSaved onFileSaved, AudioEditService::Saved saved)
{
    if (onFileSaved) {
        // Before the editor lets go of its edit: the waveform it loads next must come from the
        // file, not from a cache that still holds the audio before the save.
        QCoro::Task<> refreshing = onFileSaved(sample, SampleFileRefresher::Change::audio);
        co_await refreshing;
    }
    if (saved)
        saved(outcome);
    // With a callback the refresh above is what updates the sample, so the measurement is applied
    // only without one. A missing duration leaves the old value standing, while the cue points are
    // replaced even by an empty list.
    if (!onFileSaved) {
        if (outcome.duration)
            sample->setDuration(*outcome.duration);
        // A fade keeps the file's markers and a crop drops them: either way the file decides.
        sample->setCuePoints(outcome.cuePoints);
    }
    // Raised last, since whatever reloads on this change should find the duration and cue points
    // already updated.
    sample->setContentVersion(sample->contentVersion() + 1);
}

// Shared by both kinds of save, with `write` choosing the file work that runs on the pool. What
// follows is decided by which files were written and not by outcome.error, because a save can fail
// after its first step is done.
QCoro::Task<AudioEditFiles::SaveOutcome> writeEdit(AudioEditFiles::SaveRequest request, SamplePtr sample,
                                                   AudioEditFiles::SaveOutcome (*write)(const AudioEditFiles::SaveRequest&),
                                                   AudioEditService::FileSaved onFileSaved,
                                                   AudioEditService::FilesAdded onFilesAdded,
                                                   AudioEditService::Saved saved)
{
    // A sample without a library URL gets access to the folder of its own file instead.
    const QString scope = sample->libraryURL().value_or(QFileInfo(request.sampleFile).path());
    LibraryAccess access(scope);
    QFuture<AudioEditFiles::SaveOutcome> saving =
        QtConcurrent::run(&BackgroundPools::audioEdits(), [request, write] { return write(request); });
    const AudioEditFiles::SaveOutcome outcome = co_await saving;
    QStringList added;
    // Gone through even when the outcome carries an error: a second part written before the
    // sample's file failed to be replaced is a finished file and still has to join the library.
    for (const auto& made : {outcome.secondWritten, outcome.keptAs}) {
        if (made) {
            MetadataStore::shared().recordDerivation(request.sampleFile, *made);
            added.append(*made);
        }
    }
    if (!added.isEmpty() && onFilesAdded)
        onFilesAdded(sample, added);
    // Keeping the edit as a new file takes this path too, though the sample's own file was not
    // written: the edit has left the working copy, and the sample must now show what its file
    // holds.
    if (outcome.replaced || outcome.keptAs) {
        QCoro::Task<> following = followSampleFile(sample, outcome, onFileSaved, saved);
        co_await following;
    } else if (saved) {
        // The sample's file was not replaced and the edit is still pending, so the editor learns
        // the outcome but the content version stays as it is.
        saved(outcome);
    }
    co_return outcome;
}

QCoro::Task<> reloadSampleFile(SamplePtr sample, AudioEditService::FileSaved onFileSaved)
{
    const QString file = sample->url();
    LibraryAccess access(sample->libraryURL().value_or(QFileInfo(file).path()));
    QFuture<AudioEditFiles::SaveOutcome> reading =
        QtConcurrent::run(&BackgroundPools::audioEdits(), [file] { return AudioEditFiles::readSampleFile(file); });
    const AudioEditFiles::SaveOutcome outcome = co_await reading;
    // Ends like a save but with no `saved` callback to run. The content version rises even if the
    // file could not be measured, so its audio is reloaded in that case too.
    QCoro::Task<> following = followSampleFile(sample, outcome, onFileSaved, {});
    co_await following;
}

} // namespace

QCoro::Task<Outcome> AudioEditService::apply(CommandRequest request, AudioEditFiles::Source source, QString scope) const
{
    // This method is not a coroutine itself: the task it returns works on its own copies and does
    // not hold `this`.
    return applyEditCommand(request, std::move(source), std::move(scope));
}

QCoro::Task<AudioEditFiles::NewSample> AudioEditService::copyToNewSample(SamplePtr sample,
                                                                         AudioEditFiles::Region region,
                                                                         QString scope) const
{
    return copyRegionToNewSample(std::move(sample), region, std::move(scope), onFilesAdded_);
}

QCoro::Task<std::optional<QString>> AudioEditService::saveCuePoints(SamplePtr sample, QList<CuePoint> cuePoints,
                                                                    QString scope) const
{
    return writeCueList(std::move(sample), std::move(cuePoints), std::move(scope), onFileSaved_);
}

QCoro::Task<AudioEditFiles::SaveOutcome> AudioEditService::saveAudio(AudioEditFiles::SaveRequest request,
                                                                     SamplePtr sample, Saved saved) const
{
    return writeEdit(std::move(request), std::move(sample), &AudioEditFiles::save, onFileSaved_, onFilesAdded_,
                     std::move(saved));
}

QCoro::Task<AudioEditFiles::SaveOutcome> AudioEditService::keepAsNewSample(AudioEditFiles::SaveRequest request,
                                                                           SamplePtr sample, Saved saved) const
{
    return writeEdit(std::move(request), std::move(sample), &AudioEditFiles::keepAsNewSample, onFileSaved_,
                     onFilesAdded_, std::move(saved));
}

QCoro::Task<> AudioEditService::reload(SamplePtr sample) const
{
    return reloadSampleFile(std::move(sample), onFileSaved_);
}

// Being static and capturing the list by value, it can finish without any service object. Failed
// removals are not reported to the caller.
QCoro::Task<> AudioEditService::removeFiles(QStringList files)
{
    QFuture<void> removing =
        QtConcurrent::run(&BackgroundPools::audioEdits(), [files] { AudioEditFiles::removeFiles(files); });
    co_await removing;
}
