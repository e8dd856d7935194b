/*
 * Turns requests on a sample into queued file work and folds the results back into one pending
 * edit. A public call checks the current state, then enqueues a coroutine, which for anything that
 * reports back carries the token of that moment. After the file work such a coroutine checks that
 * this object still exists, lowers the busy flag and compares the token before it touches the
 * edit. setPendingAudio() stores the edit and keeps the player on the audio shown. A finished
 * command leaves the token valid, so commands queued in a row build on each other, while dropping
 * or saving the edit ends that chain.
 */
#include "library/editing/EditWork.h"

#include "audio/transients/TransientDetector.h"
#include "library/editing/EditTaskQueue.h"
#include "platform/BackgroundPool.h"
#include "platform/CancellablePause.h"
#include "platform/FailureReport.h"
#include "platform/LibraryAccess.h"
#include "platform/Observable.h"
#include "platform/Printf.h"
#include "platform/TemporaryFiles.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <limits>

namespace {

// Truncated toward zero; positions far outside any file stay far outside it instead of
// wrapping, and NaN reads as the start.
int64_t frameAt(double position)
{
    // The full maximum would round up to 2^63 as a double, which no int64_t holds. Half of it
    // rounds to 2^62, which converts back and leaves room for adding or subtracting a margin.
    constexpr double bound = double(std::numeric_limits<int64_t>::max() / 2);
    if (!std::isfinite(position))
        return std::isnan(position) ? 0 : (position > 0 ? int64_t(bound) : -int64_t(bound));
    return int64_t(std::clamp(position, -bound, bound));
}

using AudioCommand = AudioEditService::Command;
using AudioCommandRequest = AudioEditService::CommandRequest;

constexpr char splitFailed[] = "Split failed: ";

const char* failurePrefix(int command)
{
    // Indexed by the command's numeric value, so the entries have to stay in the order of Command
    // and the index within 0 to 4. A new command needs its entry here.
    static const char* const prefixes[] = {"Fade failed: ", "Crop failed: ", "Cut failed: ", splitFailed,
                                           "New sample via cut failed: "};
    return prefixes[command];
}

// A split at the playhead as the file work asks for it, or nothing, with the reason in `refusal`,
// where the sample's duration or rate is unknown or the playhead too close to an end.
std::optional<AudioCommandRequest> splitRequest(const Sample& sample, double duration, double playhead,
                                                QString* refusal)
{
    const auto stored = sample.duration();
    const auto rate = sample.sampleRate();
    // Written as a negation so that a NaN duration is refused along with zero and negative ones.
    if (!stored || !rate || !(*stored > 0)) {
        *refusal = QStringLiteral("missing duration or sample rate");
        return std::nullopt;
    }
    // Both positions are measured on the audio shown, whose duration can differ from the stored
    // one once an edit is pending.
    const int64_t split = frameAt(*rate * (duration * playhead));
    const int64_t total = frameAt(duration * *rate);
    // One percent of the length at each end, but at least one frame so that neither half is empty.
    // Two seconds at 44100 Hz give a total of 88200 and a margin of 882, so splits from 882 to
    // 87318 pass. With a total of 1 or less no position passes.
    const int64_t margin = total > 99 ? total / 100 : 1;
    if (split < margin || split > total - margin) {
        *refusal = cformat("playhead at %lld is too close to start/end (total: %lld)", static_cast<long long>(split),
                           static_cast<long long>(total));
        return std::nullopt;
    }
    return AudioCommandRequest{AudioCommand::split, {split, total}, false, false, total};
}

} // namespace

EditWork::EditWork(AudioPlayer* audioPlayer, AudioEditService editing, QObject* parent)
    : QObject(parent),
      audioPlayer_(audioPlayer),
      editing_(std::move(editing)),
      temporaryFolder_(TemporaryFiles::workingFolder()),
      fileTasks_(new EditTaskQueue(this))
{
    connect(fileTasks_, &EditTaskQueue::idle, this, &EditWork::idle);
}

EditWork::~EditWork()
{
    stop_.request_stop();
}

// --- State ---

void EditWork::setPendingAudio(PendingAudio pending)
{
    // All fields are assigned before anything is announced, so listeners hear one changed() for
    // the whole edit, after the player has been switched.
    const bool audioChanged = assignIfChanged(pending_.editedAudioURL, pending.editedAudioURL);
    bool changed = audioChanged;
    changed |= assignIfChanged(pending_.editedDuration, pending.editedDuration);
    const bool secondChanged = assignIfChanged(pending_.splitSecondFileURL, pending.splitSecondFileURL);
    changed |= secondChanged;
    changed |= assignIfChanged(pending_.splitSecondFinalURL, pending.splitSecondFinalURL);
    changed |= assignIfChanged(pending_.splitSecondDuration, pending.splitSecondDuration);
    // Stored without counting as a change: a different source state alone emits nothing.
    pending_.editedAudioSource = pending.editedAudioSource;
    // The refusal was about this working copy; a new one starts from the file as it is.
    if (!pending_.editedAudioURL && fileChangedOnDisk_) {
        fileChangedOnDisk_ = false;
        changed = true;
    }
    if (audioChanged || secondChanged)
        syncPlayerAudioURL();
    if (changed)
        emit this->changed();
}

void EditWork::setEditVersion(int version)
{
    setObservable(this, editVersion_, version, &EditWork::changed);
}

void EditWork::setIsSaving(bool saving)
{
    setObservable(this, isSaving_, saving, &EditWork::changed);
}

void EditWork::setFailure(std::optional<QString> failure)
{
    setObservable(this, failure_, std::move(failure), &EditWork::changed);
}

void EditWork::showFailure(const char* prefix, const QString& description, EditToken token)
{
    if (editToken() == token)
        setFailure(QLatin1String(prefix) + description);
}

void EditWork::dismissFailure()
{
    setFailure(std::nullopt);
}

void EditWork::setIsProcessing(bool processing)
{
    if (setObservable(this, isProcessing_, processing, &EditWork::isProcessingChanged))
        emit changed();
}

QString EditWork::effectiveAudioURL() const
{
    // The second file of a split is shown ahead of the working copy. Without a sample or an edit
    // the result is an empty string.
    if (pending_.splitSecondFileURL)
        return *pending_.splitSecondFileURL;
    if (pending_.editedAudioURL)
        return *pending_.editedAudioURL;
    return sample_ ? sample_->url() : QString();
}

double EditWork::effectiveDuration() const
{
    // Follows the order of effectiveAudioURL() so that length and audio belong together. A second
    // file without a known duration falls through to the next value.
    if (pending_.splitSecondFileURL && pending_.splitSecondDuration)
        return *pending_.splitSecondDuration;
    if (pending_.editedDuration)
        return *pending_.editedDuration;
    return sample_ ? sample_->duration().value_or(0.0) : 0.0;
}

void EditWork::setSample(SamplePtr sample)
{
    // A rescan's new record of the same file: the work under way on it goes on.
    const bool followed = sample_ && sameFile(sample_, sample);
    // Tokens are compared for equality alone, so one step turns those of waiting and running tasks
    // stale.
    if (!followed)
        ++generation_;
    sample_ = std::move(sample);
    // The player holds the edit together with the sample's id, so it has to be told when the
    // record behind the same file is replaced.
    if (followed && pending_.editedAudioURL)
        syncPlayerAudioURL();
}

EditToken EditWork::editToken() const
{
    return {generation_};
}

// The place the file work is given for its access: the library's location when the sample has one,
// otherwise the folder of the file, so "/a/b.wav" gives "/a".
QString EditWork::scopeLocation() const
{
    if (!sample_)
        return {};
    if (sample_->libraryURL())
        return *sample_->libraryURL();
    return QFileInfo(sample_->url()).path();
}

void EditWork::stopPlayer()
{
    if (audioPlayer_)
        audioPlayer_->stop();
}

bool EditWork::hasPendingFileTasks() const
{
    return !fileTasks_->isIdle();
}

void EditWork::syncPlayerAudioURL()
{
    if (!audioPlayer_)
        return;
    const QString shown = effectiveAudioURL();
    // The sample's own file is no edit, so the player's override is cleared instead of being set
    // to that same file.
    if (sample_ && shown == sample_->url())
        audioPlayer_->setEditedAudioURL(std::nullopt);
    else
        audioPlayer_->setEditedAudioURL(shown, sample_ ? std::optional<QUuid>(sample_->id()) : std::nullopt);
}

void EditWork::reset()
{
    // Tasks asked for on the previous sample must not reach this one's state.
    ++generation_;
    setFailure(std::nullopt);
    // Returns at once when no edit is pending, which is why the token and the failure are dealt
    // with above on their own. Raising the generation twice does no harm.
    dropWorkingCopy();
    if (audioPlayer_)
        audioPlayer_->setEditedAudioURL(std::nullopt);
}

void EditWork::dropWorkingCopy()
{
    if (!pending_.editedAudioURL)
        return;
    ++generation_;
    setFailure(std::nullopt);
    // Collected before setPendingAudio() clears the fields that name them.
    QStringList files{*pending_.editedAudioURL};
    if (pending_.splitSecondFileURL)
        files.append(*pending_.splitSecondFileURL);
    stopPlayer();
    setPendingAudio({});
    // With a sample set, the call above has already cleared the override. Without one it would
    // have passed the player an empty location, which this replaces.
    if (audioPlayer_)
        audioPlayer_->setEditedAudioURL(std::nullopt);
    setEditVersion(0);
    // Queued behind the work already asked for, so a save still reading these files ends before
    // they go: reset() can get here while one is under way.
    removeLater(files);
}

// --- Commands ---

std::optional<AudioEditFiles::Region> EditWork::selectedRegion() const
{
    if (!audioPlayer_ || !sample_)
        return std::nullopt;
    const auto range = audioPlayer_->selectionRange();
    const auto rate = sample_->sampleRate();
    // effectiveDuration() turns an unknown duration into 0, which could put both ends of the
    // region at frame 0.
    if (!range || !rate || !sample_->duration())
        return std::nullopt;
    const double duration = effectiveDuration();
    // The ends are fractions of the audio shown: 0.25 to 0.5 of 4 seconds at 48000 Hz is frames
    // 48000 to 96000.
    return AudioEditFiles::Region{frameAt(range->start * duration * *rate), frameAt(range->end * duration * *rate)};
}

void EditWork::applyToSelection(Command command, bool fadeIn, bool logarithmic)
{
    const auto region = selectedRegion();
    if (!region || isSaving_)
        return;
    startAudioCommand({command, *region, fadeIn, logarithmic});
}

void EditWork::splitAt(double playhead)
{
    if (!sample_ || isSaving_)
        return;
    QString refusal;
    if (const auto request = splitRequest(*sample_, effectiveDuration(), playhead, &refusal)) {
        startAudioCommand(*request);
        return;
    }
    reportFailure(splitFailed, refusal);
    // The token is taken at this very moment, so it matches and the message shows at once.
    showFailure(splitFailed, refusal, editToken());
}

void EditWork::copySelectionToNewSample()
{
    const auto region = selectedRegion();
    if (!region || isSaving_)
        return;
    setFailure(std::nullopt);
    fileTasks_->enqueue([this, region = *region, token = editToken()] { return runNewSampleCopy(region, token); });
}

void EditWork::startAudioCommand(AudioCommandRequest request)
{
    stopPlayer();
    setFailure(std::nullopt);
    // The token is taken when the command is asked for, not when the task runs. If the edit is
    // dropped or saved in between, the task ends without touching a file.
    fileTasks_->enqueue([this, request, token = editToken()] { return runAudioCommand(request, token); });
}

QCoro::Task<> EditWork::runAudioCommand(AudioCommandRequest request, EditToken token)
{
    // Turns null when this object is destroyed during a wait, so it has to be tested after a wait
    // before a member is used.
    QPointer<EditWork> self(this);
    {
        CancellablePause pause(fileTaskPause, stop_.get_token());
        co_await pause;
    }
    // Asked for on a state that has since been dropped or saved: nothing to do.
    if (!self || editToken() != token)
        co_return;
    setIsProcessing(true);
    // pending_ is read now rather than at the request, so a second command queued behind a first
    // works on the working copy the first one made.
    QCoro::Task<AudioEditFiles::Outcome> working =
        editing_.apply(request, AudioEditFiles::Source{sample_->url(), pending_.editedAudioURL, temporaryFolder_},
                       scopeLocation());
    AudioEditFiles::Outcome outcome = co_await working;
    // Reported ahead of the checks below, so the failure is told even when the editor has gone or
    // moved on.
    if (outcome.error)
        reportFailure(failurePrefix(int(request.command)), *outcome.error);
    if (!self) {
        QCoro::Task<> removing = AudioEditService::removeFiles(outcome.createdFiles);
        co_await removing;
        co_return;
    }
    // Lowered before the token is compared, otherwise a stale task would leave the flag up.
    setIsProcessing(false);
    if (outcome.error) {
        showFailure(failurePrefix(int(request.command)), *outcome.error, token);
        co_return;
    }
    // The state this command was asked for on is gone (another sample, a discard): what it made
    // would be shown in the wrong state, so it goes.
    if (editToken() != token) {
        QCoro::Task<> removing = AudioEditService::removeFiles(outcome.createdFiles);
        co_await removing;
        co_return;
    }

    PendingAudio pending = pending_;
    const std::optional<QString> replacedSecond = pending.splitSecondFileURL;
    pending.editedAudioURL = outcome.workingCopy;
    // When the outcome carries no file state, the one recorded earlier stays, and a later save
    // passes it on in its request.
    if (outcome.sampleFileState)
        pending.editedAudioSource = outcome.sampleFileState;
    // A fade keeps the length, so the duration held so far still applies. Cropping 4 seconds to 1
    // has to replace it.
    if (request.command != AudioCommand::fade)
        pending.editedDuration = outcome.workingDuration;
    // The other commands leave an existing second file in place.
    if (request.command == AudioCommand::split || request.command == AudioCommand::newSampleViaCut) {
        pending.splitSecondFileURL = outcome.secondFile;
        pending.splitSecondDuration = outcome.secondDuration;
    }
    if (request.command == AudioCommand::newSampleViaCut)
        pending.splitSecondFinalURL = outcome.secondFinalName;
    // Stored before the signal, so that a handler of commandApplied() reads the new edit.
    setPendingAudio(pending);
    emit commandApplied(request.command);
    setEditVersion(editVersion_ + 1);
    // A further split replaces the earlier second file, which the edit then no longer names. The
    // comparison spares a file that comes back under the same name.
    if (replacedSecond && replacedSecond != pending.splitSecondFileURL)
        removeLater({*replacedSecond});
}

QCoro::Task<> EditWork::runNewSampleCopy(AudioEditFiles::Region region, EditToken token)
{
    QPointer<EditWork> self(this);
    if (editToken() != token)
        co_return;
    setIsProcessing(true);
    QCoro::Task<AudioEditFiles::NewSample> copying = editing_.copyToNewSample(sample_, region, scopeLocation());
    const AudioEditFiles::NewSample made = co_await copying;
    constexpr char copyFailed[] = "New sample via copy failed: ";
    if (made.error)
        reportFailure(copyFailed, *made.error);
    if (!self)
        co_return;
    setIsProcessing(false);
    if (made.error) {
        showFailure(copyFailed, *made.error, token);
        co_return;
    }
    // A stale token holds back only the signal; the new sample stays.
    if (editToken() == token)
        emit selectionCopied();
}

// --- Cue points ---

void EditWork::saveCuePoints(QList<CuePoint> cuePoints)
{
    if (!sample_ || isSaving_)
        return;
    // Raised at the request rather than in the task, so that a second save asked for before the
    // queue gets there is turned away.
    setIsSaving(true);
    setFailure(std::nullopt);
    fileTasks_->enqueue([this, points = std::move(cuePoints), token = editToken(), editing = editing_] {
        return runSaveCuePoints(points, token, editing);
    });
}

QCoro::Task<> EditWork::runSaveCuePoints(QList<CuePoint> cuePoints, EditToken token,
                                                    AudioEditService editing)
{
    QPointer<EditWork> self(this);
    setIsProcessing(true);
    // The file takes the list whichever sample the editor shows meanwhile.
    QCoro::Task<std::optional<QString>> saving = editing.saveCuePoints(sample_, cuePoints, scopeLocation());
    const std::optional<QString> failure = co_await saving;
    constexpr char cuesFailed[] = "Failed to save cue points: ";
    // The bar tells the failure while the editor still shows the sample; once it has moved on,
    // an alert over the window does.
    const bool shown = self && editToken() == token;
    if (failure)
        shown ? reportFailure(cuesFailed, *failure) : reportUserFailure(cuesFailed, *failure);
    if (!self)
        co_return;
    // Both flags go down whatever the token says: with isSaving_ left up, commands and saves on
    // the next sample would be refused.
    setIsProcessing(false);
    setIsSaving(false);
    if (failure && shown)
        showFailure(cuesFailed, *failure, token);
    if (!failure && editToken() == token)
        emit cuePointsSaved(cuePoints);
}

void EditWork::detectTransients(TransientSensitivity sensitivity, QList<CuePoint> existing)
{
    if (!sample_ || !(sample_->duration().value_or(0.0) > 0) || !sample_->sampleRate())
        return;
    fileTasks_->enqueue([this, sensitivity, existing = std::move(existing), token = editToken()] {
        return runTransientDetection(sensitivity, existing, token);
    });
}

QCoro::Task<> EditWork::runTransientDetection(TransientSensitivity sensitivity, QList<CuePoint> existing,
                                              EditToken token)
{
    QPointer<EditWork> self(this);
    if (editToken() != token)
        co_return;
    // Read together before the wait, because the signal has to carry the rate and duration of the
    // audio examined, whatever the editor shows by then.
    const QString file = effectiveAudioURL();
    const double sampleRate = sample_->sampleRate().value_or(0.0);
    const double duration = effectiveDuration();
    const QString scope = scopeLocation();
    // Held across the whole detection, which reads the file on another thread.
    LibraryAccess access(scope);
    setIsProcessing(true);
    // The lambda works on copies and touches no member, since it runs on a pool thread and may
    // outlast this object.
    QFuture<QList<DetectedTransient>> detecting =
        QtConcurrent::run(&BackgroundPools::audioEdits(),
                          [file, sensitivity, existing] { return ::detectTransients(file, sensitivity, existing); });
    const QList<DetectedTransient> transients = co_await detecting;
    access.stop();
    if (!self)
        co_return;
    setIsProcessing(false);
    // Onsets of audio that is no longer shown would land in the wrong place.
    if (editToken() != token)
        co_return;
    emit transientsDetected(transients, sampleRate, duration);
}

// --- Saving and discarding ---

void EditWork::saveAudioChanges()
{
    startSave(SaveKind::replace);
}

void EditWork::keepAudioChangesAsNewSample()
{
    startSave(SaveKind::keepAsNewSample);
}

void EditWork::startSave(SaveKind kind)
{
    // One save per working copy: a second one would replace the file just saved with a working
    // copy that is already gone.
    if (!pending_.editedAudioURL || !sample_ || isSaving_)
        return;
    stopPlayer();
    // A snapshot: the task saves these files for this sample even if pending_ and sample_ change
    // before it runs.
    AudioEditFiles::SaveRequest request{sample_->url(), *pending_.editedAudioURL, pending_.splitSecondFileURL,
                                        pending_.splitSecondFinalURL, pending_.editedAudioSource};
    setIsSaving(true);
    setFailure(std::nullopt);
    fileTasks_->enqueue([this, kind, request, sample = sample_, token = editToken(), editing = editing_] {
        return runSaveAudio(kind, request, sample, token, editing);
    });
}

QCoro::Task<> EditWork::runSaveAudio(SaveKind kind, AudioEditFiles::SaveRequest request, SamplePtr sample,
                                     EditToken token, AudioEditService editing)
{
    QPointer<EditWork> self(this);
    {
        CancellablePause pause(fileTaskPause, stop_.get_token());
        co_await pause;
    }
    // A save the user asked for is carried out on its own sample even when the editor has moved
    // on to another one, or gone, meanwhile; only the editor's state is then left alone.
    if (self)
        setIsProcessing(true);
    // Holds the guarded pointer because the editor may be gone when the outcome arrives. The
    // failure is reported either way, and only the editor's own state depends on the pointer.
    auto saved = [self, token, kind](const AudioEditFiles::SaveOutcome& outcome) {
        const char* prefix = kind == SaveKind::replace ? "Failed to save audio changes: "
                                                       : "Failed to save audio changes as a new sample: ";
        if (outcome.error)
            reportFailure(prefix, *outcome.error);
        if (!self)
            return;
        // State first, message second: after a save that wrote only the second file the token
        // still holds, so the message appears beside what is left of the edit.
        self->takeSaveOutcome(outcome, token);
        // A file changed on disk has a state of the bar of its own.
        if (outcome.error && !outcome.changedOnDisk)
            self->showFailure(prefix, *outcome.error, token);
    };
    // From here only parameters and locals are used, the copied service among them, so the save
    // can run to its end without this object.
    QCoro::Task<AudioEditFiles::SaveOutcome> saving = kind == SaveKind::replace
                                                          ? editing.saveAudio(request, sample, saved)
                                                          : editing.keepAsNewSample(request, sample, saved);
    co_await saving;
}

void EditWork::takeSaveOutcome(const AudioEditFiles::SaveOutcome& outcome, EditToken token)
{
    setIsProcessing(false);
    if (editToken() == token) {
        // A step that is done is no longer pending, so a retry after a failure does only what is
        // left.
        PendingAudio pending = pending_;
        // A split's save can stop halfway. With the second file written and the replacement
        // failed, only the working copy stays pending, and the player moves to it from the second
        // file.
        if (outcome.secondWritten) {
            pending.splitSecondFileURL.reset();
            pending.splitSecondFinalURL.reset();
            pending.splitSecondDuration.reset();
        }
        const bool written = outcome.replaced || outcome.keptAs;
        if (written) {
            pending.editedAudioURL.reset();
            pending.editedDuration.reset();
            pending.editedAudioSource.reset();
            // Tasks still queued on the edit just saved now find their token stale.
            ++generation_;
        }
        // Has to come before setPendingAudio(), which takes the flag down again when no working
        // copy is left.
        if (outcome.changedOnDisk && !fileChangedOnDisk_) {
            fileChangedOnDisk_ = true;
            emit changed();
        }
        setPendingAudio(pending);
        // A complete save starts the count again. A partial one raises it, from 3 to 4 say,
        // because the edit shown is now a different one.
        if (written)
            setEditVersion(0);
        else if (outcome.secondWritten)
            setEditVersion(editVersion_ + 1);
        if (outcome.keptAs)
            emit keptAsNewSample();
    }
    // Last and outside the token check: listeners called above still see a save under way, and a
    // save whose sample has left the editor still frees it for the next.
    setIsSaving(false);
}

bool EditWork::discardAudioChanges()
{
    if (!pending_.editedAudioURL || isSaving_)
        return false;
    dropWorkingCopy();
    return true;
}

bool EditWork::discardAudioChangesAndReload()
{
    // The sample is tested first, so that nothing is discarded when there is none to reload.
    if (!sample_ || !discardAudioChanges())
        return false;
    // Runs behind the removal that the discard has queued. It carries no token, because the reload
    // concerns the captured sample whatever the editor shows next.
    fileTasks_->enqueue([sample = sample_, editing = editing_] { return editing.reload(sample); });
    return true;
}

void EditWork::removeLater(QStringList files)
{
    fileTasks_->enqueue([this, files] { return runRemoval(files); });
}

QCoro::Task<> EditWork::runRemoval(QStringList files)
{
    {
        CancellablePause pause(fileTaskPause, stop_.get_token());
        co_await pause;
    }
    // After the pause only the coroutine's own list is used, so no check for this object is
    // needed.
    QCoro::Task<> removing = AudioEditService::removeFiles(std::move(files));
    co_await removing;
}
