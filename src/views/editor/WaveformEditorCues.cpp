/*
 * Runs the two slow cue jobs, writing the cue list and finding transients, as coroutines on the
 * file task queue. Each takes its edit token when asked for, and changes the editor after the wait
 * only if the editor still exists. Saving also holds the saving flag from request to finish, which
 * keeps out a second save and the commands that write files.
 */
#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"
#include "audio/transients/TransientDetector.h"
#include "platform/BackgroundPool.h"
#include "platform/FailureReport.h"
#include "platform/LibraryAccess.h"
#include "views/editor/files/EditorTaskQueue.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>


void WaveformEditorState::saveCuePoints()
{
    if (!cues_.editedCuePoints() || !sample_ || isSaving_)
        return;
    // Raised before the task is queued, so a second request is turned away even while the first
    // still waits.
    setIsSaving(true);
    // The list is copied here: edits made while the task waits are not written, and the comparison
    // at the end of runSaveCuePoints then keeps them as unsaved.
    fileTasks_->enqueue([this, points = *cues_.editedCuePoints(), token = editToken(), editing = editing_] {
        return runSaveCuePoints(points, token, editing);
    });
}

QCoro::Task<> WaveformEditorState::runSaveCuePoints(QList<CuePoint> cuePoints, EditToken token,
                                                    AudioEditService editing)
{
    QPointer<WaveformEditorState> self(this);
    setIsProcessing(true);
    // The file takes the list whichever sample the editor shows meanwhile.
    QCoro::Task<std::optional<QString>> saving = editing.saveCuePoints(sample_, cuePoints, scopeLocation());
    const std::optional<QString> failure = co_await saving;
    if (failure)
        reportFailure("Failed to save cue points: ", *failure);
    if (!self)
        co_return;
    setIsProcessing(false);
    setIsSaving(false);
    // Edits made while the list was being written stay unsaved.
    if (!failure && editToken() == token && cues_.editedCuePoints() == cuePoints)
        cues_.discardCueEdits();
}

void WaveformEditorState::autoDetectTransients(TransientSensitivity sensitivity)
{
    if (!sample_ || !(sample_->duration().value_or(0.0) > 0) || !sample_->sampleRate())
        return;
    fileTasks_->enqueue([this, sensitivity, token = editToken()] { return runTransientDetection(sensitivity, token); });
}

QCoro::Task<> WaveformEditorState::runTransientDetection(TransientSensitivity sensitivity, EditToken token)
{
    QPointer<WaveformEditorState> self(this);
    if (editToken() != token)
        co_return;
    const QString file = effectiveAudioURL();
    // An edited list that is empty still counts. The sample's own cue points are used only when
    // there is no edited list.
    const QList<CuePoint> existing = cues_.editedCuePoints().value_or(sample_->cuePoints());
    const double sampleRate = sample_->sampleRate().value_or(0.0);
    const double duration = effectiveDuration();
    const QString scope = scopeLocation();
    LibraryAccess access(scope);
    setIsProcessing(true);
    // The worker gets copies only and never touches the editor, which may be destroyed while it
    // runs.
    QFuture<QList<DetectedTransient>> detecting =
        QtConcurrent::run(&BackgroundPools::audioEdits(),
                          [file, sensitivity, existing] { return detectTransients(file, sensitivity, existing); });
    const QList<DetectedTransient> transients = co_await detecting;
    // The detector has finished with the file, and access ends ahead of both early returns below.
    access.stop();
    if (!self)
        co_return;
    setIsProcessing(false);
    // Onsets of audio that is no longer shown would land in the wrong place.
    if (editToken() != token)
        co_return;
    cues_.addTransients(transients, sampleRate, duration);
}
