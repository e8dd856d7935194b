/*
 * Turns Edit menu commands into cue edits or into file work. Splices change the cue list at once.
 * The others work out a frame region, then queue a coroutine together with the edit token of that
 * moment. Once the slow work is done, the coroutine first checks that the editor still exists and
 * then that the token still matches, and only then takes the result over as pending audio.
 * Selections and playhead positions are fractions of the length until frameAt turns them into
 * frames.
 */
#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"
#include "platform/CancellablePause.h"
#include "platform/FailureReport.h"
#include "platform/Printf.h"
#include "views/editor/files/EditorTaskQueue.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <limits>

namespace {

// A fraction of the length: the split command is enabled only with the playhead strictly between
// 1% and 99%.
constexpr double splitLimit = 0.01;

// Truncated toward zero; positions far outside any file stay far outside it instead of
// wrapping, and NaN reads as the start.
int64_t frameAt(double position)
{
    // The largest int64_t rounds up to 2^63 as a double, which no longer fits when cast back. Half
    // of it becomes 2^62, which does.
    constexpr double bound = double(std::numeric_limits<int64_t>::max() / 2);
    if (!std::isfinite(position))
        return std::isnan(position) ? 0 : (position > 0 ? int64_t(bound) : -int64_t(bound));
    return int64_t(std::clamp(position, -bound, bound));
}

} // namespace

// Gives nothing without a player, sample, selection, sample rate or stored duration, so callers
// need only test the result.
std::optional<AudioEditFiles::Region> WaveformEditorState::selectedRegion() const
{
    if (!audioPlayer_ || !sample_)
        return std::nullopt;
    const auto range = audioPlayer_->selectionRange();
    const auto rate = sample_->sampleRate();
    if (!range || !rate || !sample_->duration())
        return std::nullopt;
    const double duration = effectiveDuration();
    // A selection from 0.25 to 0.5 of 10 seconds at 44100 Hz gives frames 110250 to 220500.
    return AudioEditFiles::Region{frameAt(range->start * duration * *rate), frameAt(range->end * duration * *rate)};
}

bool WaveformEditorState::isEnabled(EditCommand command) const
{
    if (writesFiles(command) && isSaving_)
        return false;
    if (needsSelection(command))
        return audioPlayer_ && audioPlayer_->selectionRange().has_value();
    if (command == EditCommand::splitAtPlayhead) {
        const double position = effectivePlayheadPosition();
        return position > splitLimit && position < 1 - splitLimit;
    }
    return true;
}

void WaveformEditorState::perform(EditCommand command)
{
    switch (command) {
    case EditCommand::spliceAtPlayhead:
        return spliceAtPlayhead();
    case EditCommand::spliceSelection:
        return spliceSelection();
    case EditCommand::splitAtPlayhead:
        return splitAtPlayhead();
    case EditCommand::cropToSelection:
        return cropToSelection();
    case EditCommand::cutSelection:
        return cutSelection();
    case EditCommand::fadeInLinear:
        return applyFadeToSelection(true, false);
    case EditCommand::fadeInLogarithmic:
        return applyFadeToSelection(true, true);
    case EditCommand::fadeOutLinear:
        return applyFadeToSelection(false, false);
    case EditCommand::fadeOutLogarithmic:
        return applyFadeToSelection(false, true);
    case EditCommand::newSampleViaCut:
        return newSampleFromSelection(NewSampleMode::cut);
    case EditCommand::newSampleViaCopy:
        return newSampleFromSelection(NewSampleMode::copy);
    }
}

void WaveformEditorState::spliceAtPlayhead()
{
    // The negated comparison turns away NaN as well as zero, and a missing duration counts as
    // zero.
    if (!sample_ || !(sample_->duration().value_or(0.0) > 0))
        return;
    cues_.addCuePoint(true, timeAt(effectivePlayheadPosition()));
}

void WaveformEditorState::spliceSelection()
{
    if (!audioPlayer_ || !sample_ || !(sample_->duration().value_or(0.0) > 0))
        return;
    const auto range = audioPlayer_->selectionRange();
    if (!range)
        return;
    // Comes before the first point is added, because an undo entry holds the list as it was before
    // the edit.
    cues_.pushCueUndo(QStringLiteral("Splice Selection"));
    cues_.addCuePoint(false, timeAt(range->start));
    cues_.addCuePoint(false, timeAt(range->end));
    clearSelection();
}

void WaveformEditorState::splitAtPlayhead()
{
    if (!sample_ || isSaving_)
        return;
    const auto stored = sample_->duration();
    const auto rate = sample_->sampleRate();
    if (!stored || !rate || !(*stored > 0)) {
        reportLine(QStringLiteral("Split failed: missing duration or sample rate"));
        return;
    }
    const double duration = effectiveDuration();
    const int64_t split = frameAt(*rate * (duration * effectivePlayheadPosition()));
    const int64_t total = frameAt(duration * *rate);
    // One percent of the length, but at least one frame. A total of 441000 gives 4410, so splits
    // from 4410 to 436590 pass; a total of 50 gives 1, so 1 to 49 pass. With a total of 0 no split
    // passes.
    const int64_t margin = total > 99 ? total / 100 : 1;
    if (split < margin || split > total - margin) {
        reportLine(cformat("Split failed: playhead at %lld is too close to start/end (total: %lld)",
                           static_cast<long long>(split), static_cast<long long>(total)));
        return;
    }
    // The region is the part after the playhead, and the two false values stand where a fade
    // passes its direction and curve.
    startAudioCommand({AudioCommand::split, {split, total}, false, false, total});
}

// Does nothing, and reports nothing, when there is no region or a save is running; the cut and the
// fades do the same.
void WaveformEditorState::cropToSelection()
{
    if (const auto region = selectedRegion(); region && !isSaving_)
        startAudioCommand({AudioCommand::crop, *region});
}

void WaveformEditorState::cutSelection()
{
    if (const auto region = selectedRegion(); region && !isSaving_)
        startAudioCommand({AudioCommand::cut, *region});
}

void WaveformEditorState::applyFadeToSelection(bool fadeIn, bool logarithmic)
{
    if (const auto region = selectedRegion(); region && !isSaving_)
        startAudioCommand({AudioCommand::fade, *region, fadeIn, logarithmic});
}

void WaveformEditorState::newSampleFromSelection(NewSampleMode mode)
{
    const auto region = selectedRegion();
    if (!region || isSaving_)
        return;
    if (mode == NewSampleMode::cut) {
        startAudioCommand({AudioCommand::newSampleViaCut, *region});
        return;
    }
    // Unlike the other file commands, a copy does not stop the player. Region and token are
    // captured now, so a selection changed while the task waits has no effect on it.
    fileTasks_->enqueue([this, region = *region, token = editToken()] { return runNewSampleCopy(region, token); });
}

void WaveformEditorState::startAudioCommand(AudioCommandRequest request)
{
    stopPlayer();
    // The token is taken when the command is asked for, not when it runs; runAudioCommand compares
    // the two to notice a state that has moved on.
    fileTasks_->enqueue([this, request, token = editToken()] { return runAudioCommand(request, token); });
}

namespace {

// Indexed by the numeric value of AudioCommand, so the entries must keep that enum's order, and a
// command added there needs its prefix at the same place here.
const char* failurePrefix(int command)
{
    static const char* const prefixes[] = {"Fade failed: ", "Crop failed: ", "Cut failed: ", "Split failed: ",
                                           "New sample via cut failed: "};
    return prefixes[command];
}

} // namespace

QCoro::Task<> WaveformEditorState::runAudioCommand(AudioCommandRequest request, EditToken token)
{
    // The editor can be destroyed during any co_await. After each one self is tested before a
    // member is touched.
    QPointer<WaveformEditorState> self(this);
    {
        CancellablePause pause(fileTaskPause, stop_.get_token());
        co_await pause;
    }
    // Asked for on a state that has since been dropped or saved: nothing to do.
    if (!self || editToken() != token)
        co_return;
    setIsProcessing(true);
    QCoro::Task<AudioEditFiles::Outcome> working =
        editing_.apply(request, AudioEditFiles::Source{sample_->url(), editedAudioURL_, temporaryFolder_},
                       scopeLocation());
    AudioEditFiles::Outcome outcome = co_await working;
    // Reported ahead of the check on self, so the user hears of a failure even when the editor is
    // gone.
    if (outcome.error)
        reportFailure(failurePrefix(int(request.command)), *outcome.error);
    if (!self) {
        // With no editor left to take them over, nothing would refer to these files any more.
        AudioEditService::removeFiles(outcome.createdFiles);
        co_return;
    }
    setIsProcessing(false);
    if (outcome.error)
        co_return;
    // The state this command was asked for on is gone (another sample, a discard): what it made
    // would be shown in the wrong state, so it goes.
    if (editToken() != token) {
        AudioEditService::removeFiles(outcome.createdFiles);
        co_return;
    }

    // Starts from what is pending now, so fields this command does not set carry over: a crop
    // after a split keeps the split's second file.
    PendingAudio pending = pendingAudio();
    // Remembered before it is overwritten, so that the old second file can be removed once the new
    // state no longer refers to it.
    const std::optional<QString> replacedSecond = pending.splitSecondFileURL;
    pending.editedAudioURL = outcome.workingCopy;
    if (outcome.sampleFileState)
        pending.editedAudioSource = outcome.sampleFileState;
    // A fade leaves the length as it was, so the duration, and further down the cue points, stay
    // valid.
    if (request.command != AudioCommand::fade)
        pending.editedDuration = outcome.workingDuration;
    if (request.command == AudioCommand::split || request.command == AudioCommand::newSampleViaCut) {
        pending.splitSecondFileURL = outcome.secondFile;
        pending.splitSecondDuration = outcome.secondDuration;
    }
    if (request.command == AudioCommand::newSampleViaCut)
        pending.splitSecondFinalURL = outcome.secondFinalName;
    setPendingAudio(pending);
    // An empty list, not std::nullopt: it means edited to have no cue points, where std::nullopt
    // would bring back the sample's own, which no longer fit the changed audio.
    if (request.command != AudioCommand::fade)
        cues_.setEditedCuePoints(QList<CuePoint>{});
    // A split works from the playhead, so it does not use up the selection.
    if (request.command != AudioCommand::split)
        clearSelection();
    setEditVersion(editVersion_ + 1);
    // After a crop, cut or fade the second file is still the same one and must stay; only a new
    // split or cut-out sample replaces it.
    if (replacedSecond && replacedSecond != pending.splitSecondFileURL)
        removeLater({*replacedSecond});
}

QCoro::Task<> WaveformEditorState::runNewSampleCopy(AudioEditFiles::Region region, EditToken token)
{
    QPointer<WaveformEditorState> self(this);
    if (editToken() != token)
        co_return;
    const QString file = sample_->url();
    setIsProcessing(true);
    QCoro::Task<AudioEditFiles::NewSample> copying = editing_.copyToNewSample(file, region, scopeLocation());
    const AudioEditFiles::NewSample made = co_await copying;
    if (made.error)
        reportFailure("New sample via copy failed: ", *made.error);
    if (!self)
        co_return;
    setIsProcessing(false);
    if (made.error)
        co_return;
    // The new sample stands on its own, so the folder is rescanned whatever the editor shows by
    // now. Only the selection depends on the state being the same.
    if (editToken() == token)
        clearSelection();
    if (onRescanFolder_)
        onRescanFolder_(QFileInfo(file).path());
}
