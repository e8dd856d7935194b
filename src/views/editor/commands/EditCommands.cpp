/*
 * Turns the editor's edit commands into calls on the cue document and the audio work, and feeds
 * the outcome of that work back into the cue edits and the selection. Commands go out through
 * perform() and the save, detect and discard methods; results return as signals connected once, in
 * the constructor. The edited cue points in CueDocument are the state both directions share: an
 * absent list means no cue edits, while an empty list is itself an edit. Together with the work's
 * pending audio and failure, they decide what the bar for unsaved changes shows.
 */
#include "views/editor/commands/EditCommands.h"

#include "audio/player/AudioPlayer.h"
#include "library/editing/EditWork.h"
#include "views/editor/cues/CueDocument.h"

namespace {

// A fraction of the sample's length, kept free at both ends: in a 10 second sample a split is
// enabled after 0.1 and before 9.9 seconds, both bounds excluded.
constexpr double splitLimit = 0.01;

} // namespace

EditCommands::EditCommands(AudioPlayer* audioPlayer, CueDocument& cues, EditWork& work, Screen screen,
                           QObject* parent)
    : QObject(parent), audioPlayer_(audioPlayer), cues_(cues), work_(work), screen_(std::move(screen))
{
    followWork();
}

void EditCommands::followWork()
{
    connect(&work_, &EditWork::commandApplied, this, [this](EditWork::Command command) {
        // The cue points were placed on audio that a fade alone leaves where it was.
        if (command != EditWork::Command::fade)
            cues_.setEditedCuePoints(QList<CuePoint>{});
        // A split acts at the playhead and not on the selection, so the selection outlives it.
        if (command != EditWork::Command::split)
            screen_.clearSelection();
    });
    connect(&work_, &EditWork::selectionCopied, this, [this] { screen_.clearSelection(); });
    connect(&work_, &EditWork::cuePointsSaved, this, [this](const QList<CuePoint>& saved) {
        // Edits made while the list was being written stay unsaved.
        if (cues_.editedCuePoints() == saved)
            cues_.discardCueEdits();
    });
    connect(&work_, &EditWork::transientsDetected, this,
            [this](const QList<DetectedTransient>& transients, double sampleRate, double duration) {
                cues_.addTransients(transients, sampleRate, duration);
            });
    // Cue edits of audio that is now a file of its own mean nothing for the sample's file.
    connect(&work_, &EditWork::keptAsNewSample, this, &EditCommands::dropCueEdits);
    // A failure told over cue edits alone goes with them.
    connect(&cues_, &CueDocument::editedCuePointsChanged, this, [this] {
        // While edited audio is pending the failure stays, as the bar still shows it in place of
        // that state's text.
        if (!cues_.editedCuePoints() && !work_.pendingAudio().editedAudioURL)
            work_.dismissFailure();
    });
}

void EditCommands::dropCueEdits()
{
    // No list at all brings back the sample's own cue points; an empty list, as set after a cut,
    // would hide them.
    if (cues_.editedCuePoints())
        cues_.setEditedCuePoints(std::nullopt);
}

bool EditCommands::isEnabled(EditCommand command) const
{
    if (writesFiles(command) && work_.isSaving())
        return false;
    // Without a player there is no selection, so these commands are off.
    if (needsSelection(command))
        return audioPlayer_ && audioPlayer_->selectionRange().has_value();
    if (command == EditCommand::splitAtPlayhead) {
        const double position = screen_.playheadPosition();
        return position > splitLimit && position < 1 - splitLimit;
    }
    return true;
}

void EditCommands::perform(EditCommand command)
{
    const SamplePtr& sample = work_.sample();
    if (!sample)
        return;
    using Command = EditWork::Command;
    switch (command) {
    case EditCommand::spliceAtPlayhead:
        // An unknown duration counts as zero and adds nothing. The playhead is a fraction: at 0.25
        // of an effective duration of 8, the cue goes to 2.
        if (sample->duration().value_or(0.0) > 0)
            cues_.addCuePoint(true, screen_.playheadPosition() * work_.effectiveDuration());
        return;
    case EditCommand::spliceSelection: {
        const auto range = audioPlayer_ ? audioPlayer_->selectionRange() : std::optional<SelectionRange>();
        if (!range || !(sample->duration().value_or(0.0) > 0))
            return;
        // Pushed once, ahead of both cue points, so that the pair shares one named undo step.
        cues_.pushCueUndo(QStringLiteral("Splice Selection"));
        cues_.addCuePoint(false, range->start * work_.effectiveDuration());
        cues_.addCuePoint(false, range->end * work_.effectiveDuration());
        screen_.clearSelection();
        return;
    }
    case EditCommand::splitAtPlayhead:
        return work_.splitAt(screen_.playheadPosition());
    case EditCommand::cropToSelection:
        return work_.applyToSelection(Command::crop);
    case EditCommand::cutSelection:
        return work_.applyToSelection(Command::cut);
    case EditCommand::fadeInLinear:
        // The first flag picks fade in over fade out, the second logarithmic over linear.
        return work_.applyToSelection(Command::fade, true, false);
    case EditCommand::fadeInLogarithmic:
        return work_.applyToSelection(Command::fade, true, true);
    case EditCommand::fadeOutLinear:
        return work_.applyToSelection(Command::fade, false, false);
    case EditCommand::fadeOutLogarithmic:
        return work_.applyToSelection(Command::fade, false, true);
    case EditCommand::newSampleViaCut:
        return work_.applyToSelection(Command::newSampleViaCut);
    case EditCommand::newSampleViaCopy:
        return work_.copySelectionToNewSample();
    }
}

void EditCommands::saveCuePoints()
{
    // The edits stay in place until cuePointsSaved returns an equal list.
    if (cues_.editedCuePoints())
        work_.saveCuePoints(*cues_.editedCuePoints());
}

void EditCommands::autoDetectTransients(TransientSensitivity sensitivity)
{
    const SamplePtr& sample = work_.sample();
    // Unsaved cue points take precedence over the sample's own, even when the edited list is
    // empty.
    if (sample)
        work_.detectTransients(sensitivity, cues_.editedCuePoints().value_or(sample->cuePoints()));
}

UnsavedChangesBar EditCommands::unsavedChangesBar() const
{
    const bool idle = !work_.isSaving();
    // A failure is told in place of what is pending, which stays pending for another try.
    const std::optional<QString>& failure = work_.failure();
    // Must come before the plain audio case, which would also match. Audio in turn hides cue edits
    // when both are pending.
    if (work_.pendingAudio().editedAudioURL && work_.fileChangedOnDisk())
        return {UnsavedChangesBar::State::changedOnDisk, failure.value_or(QStringLiteral("File changed on disk")),
                idle, idle, false, false};
    if (work_.pendingAudio().editedAudioURL)
        return {UnsavedChangesBar::State::audio, failure.value_or(QStringLiteral("Audio modified")), idle, idle, false,
                false};
    if (cues_.editedCuePoints())
        return {UnsavedChangesBar::State::cues, failure.value_or(QStringLiteral("Cues modified")), idle, idle,
                cues_.canUndoCueEdit(), cues_.canRedoCueEdit()};
    // Reached only with nothing pending, so the failure stands alone.
    if (failure)
        return {UnsavedChangesBar::State::failed, *failure, false, true, false, false};
    return {};
}

// Cue edits made on the edited audio mean nothing for the file's own.
void EditCommands::discardAudioChanges()
{
    // The cue edits survive when the discard reports false.
    if (work_.discardAudioChanges())
        dropCueEdits();
}

void EditCommands::discardAudioChangesAndReload()
{
    if (work_.discardAudioChangesAndReload())
        dropCueEdits();
}
