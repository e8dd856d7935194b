#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"
#include "model/metadata/MetadataStore.h"
#include "platform/BackgroundPool.h"
#include "platform/CancellablePause.h"
#include "platform/FailureReport.h"
#include "platform/LibraryAccess.h"
#include "views/editor/files/EditorTaskQueue.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

UnsavedChangesBar WaveformEditorState::unsavedChangesBar() const
{
    if (editedAudioURL_)
        return {UnsavedChangesBar::State::audio, QStringLiteral("Audio modified"), !isSaving_, !isSaving_, false, false};
    if (editedCuePoints_)
        return {UnsavedChangesBar::State::cues, QStringLiteral("Cues modified"), !isSaving_, !isSaving_,
                canUndoCueEdit(), canRedoCueEdit()};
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
    fileTasks_->enqueue([this, request, sample = sample_, token = editToken(), refresh = onFileSaved_] {
        return runSaveAudio(request, sample, token, refresh);
    });
}

QCoro::Task<> WaveformEditorState::runSaveAudio(AudioEditFiles::SaveRequest request, SamplePtr sample, EditToken token,
                                                FileSaved onFileSaved)
{
    QPointer<WaveformEditorState> self(this);
    {
        CancellablePause pause(fileTaskPause, stop_.get_token());
        co_await pause;
    }
    // A save the user asked for is carried out on its own sample even when the editor has moved
    // on to another one, or gone, meanwhile; only the editor's state is then left alone.
    const QString scope = sample->libraryURL().value_or(QFileInfo(request.sampleFile).path());
    LibraryAccess access(scope);
    if (self)
        setIsProcessing(true);
    QFuture<AudioEditFiles::SaveOutcome> saving =
        QtConcurrent::run(&BackgroundPools::audioEdits(), [request] { return AudioEditFiles::save(request); });
    const AudioEditFiles::SaveOutcome outcome = co_await saving;
    if (outcome.secondWritten)
        MetadataStore::shared().recordDerivation(request.sampleFile, *outcome.secondWritten);
    if (outcome.error)
        reportFailure("Failed to save audio changes: ", *outcome.error);
    // Before the editor lets go of its edit: the waveform it loads next must come from the file,
    // not from a cache that still holds the audio before the save.
    if (outcome.replaced && onFileSaved) {
        QCoro::Task<> refreshing = onFileSaved(sample, SampleFileRefresher::Change::audio);
        co_await refreshing;
    }
    access.stop();

    if (self) {
        setIsProcessing(false);
        if (editToken() == token) {
            // A step that is done is no longer pending, so a retry after a failure does only
            // what is left.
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
    if (outcome.replaced) {
        if (!onFileSaved) {
            if (outcome.duration)
                sample->setDuration(*outcome.duration);
            // A fade keeps the file's markers and a crop drops them: either way the file decides.
            sample->setCuePoints(outcome.cuePoints);
        }
        sample->setContentVersion(sample->contentVersion() + 1);
    }
    if (outcome.secondWritten && self && onRescanFolder_)
        onRescanFolder_(QFileInfo(request.sampleFile).path());
}

void WaveformEditorState::discardAudioChanges()
{
    if (!editedAudioURL_ || isSaving_)
        return;
    dropWorkingCopy();
    // Cue edits made on the edited audio mean nothing for the file's own.
    if (editedCuePoints_)
        setEditedCuePoints(std::nullopt);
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
    AudioEditFiles::removeFiles(files);
}
