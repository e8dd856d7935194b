#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"
#include "platform/CancellablePause.h"
#include "platform/FailureReport.h"
#include "views/editor/files/EditorTaskQueue.h"

#include <QFileInfo>
#include <QPointer>

UnsavedChangesBar WaveformEditorState::unsavedChangesBar() const
{
    if (editedAudioURL_)
        return {UnsavedChangesBar::State::audio, QStringLiteral("Audio modified"), !isSaving_, !isSaving_, false, false};
    if (cues_.editedCuePoints())
        return {UnsavedChangesBar::State::cues, QStringLiteral("Cues modified"), !isSaving_, !isSaving_,
                cues_.canUndoCueEdit(), cues_.canRedoCueEdit()};
    return {};
}

void WaveformEditorState::saveAudioChanges()
{
    // One save per working copy: a second one would replace the file just saved with a working
    // copy that is already gone.
    if (!editedAudioURL_ || !sample_ || isSaving_)
        return;
    stopPlayer();
    AudioEditFiles::SaveRequest request{sample_->url(), *editedAudioURL_, splitSecondFileURL_, splitSecondFinalURL_,
                                        editedAudioSource_};
    setIsSaving(true);
    fileTasks_->enqueue([this, request, sample = sample_, token = editToken(), editing = editing_] {
        return runSaveAudio(request, sample, token, editing);
    });
}

QCoro::Task<> WaveformEditorState::runSaveAudio(AudioEditFiles::SaveRequest request, SamplePtr sample, EditToken token,
                                                AudioEditService editing)
{
    QPointer<WaveformEditorState> self(this);
    {
        CancellablePause pause(fileTaskPause, stop_.get_token());
        co_await pause;
    }
    // A save the user asked for is carried out on its own sample even when the editor has moved
    // on to another one, or gone, meanwhile; only the editor's state is then left alone.
    if (self)
        setIsProcessing(true);
    QCoro::Task<AudioEditFiles::SaveOutcome> saving =
        editing.saveAudio(request, sample, [self, token](const AudioEditFiles::SaveOutcome& outcome) {
            if (outcome.error)
                reportFailure("Failed to save audio changes: ", *outcome.error);
            if (self)
                self->takeSaveOutcome(outcome, token);
        });
    const AudioEditFiles::SaveOutcome outcome = co_await saving;
    if (outcome.secondWritten && self && onRescanFolder_)
        onRescanFolder_(QFileInfo(request.sampleFile).path());
}

void WaveformEditorState::takeSaveOutcome(const AudioEditFiles::SaveOutcome& outcome, EditToken token)
{
    setIsProcessing(false);
    if (editToken() == token) {
        // A step that is done is no longer pending, so a retry after a failure does only what is
        // left.
        PendingAudio pending = pendingAudio();
        if (outcome.secondWritten) {
            pending.splitSecondFileURL.reset();
            pending.splitSecondFinalURL.reset();
            pending.splitSecondDuration.reset();
        }
        if (outcome.replaced) {
            pending.editedAudioURL.reset();
            pending.editedDuration.reset();
            pending.editedAudioSource.reset();
            ++generation_;
        }
        setPendingAudio(pending);
        if (outcome.replaced)
            setEditVersion(0);
        else if (outcome.secondWritten)
            setEditVersion(editVersion_ + 1);
    }
    setIsSaving(false);
}

void WaveformEditorState::discardAudioChanges()
{
    if (!editedAudioURL_ || isSaving_)
        return;
    dropWorkingCopy();
    // Cue edits made on the edited audio mean nothing for the file's own.
    if (cues_.editedCuePoints())
        cues_.setEditedCuePoints(std::nullopt);
}

void WaveformEditorState::removeLater(QStringList files)
{
    fileTasks_->enqueue([this, files] { return runRemoval(files); });
}

QCoro::Task<> WaveformEditorState::runRemoval(QStringList files)
{
    {
        CancellablePause pause(fileTaskPause, stop_.get_token());
        co_await pause;
    }
    AudioEditService::removeFiles(files);
}
