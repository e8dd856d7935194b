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

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double largestOffset = 4294967295.0;

quint32 offsetAt(double seconds, double sampleRate)
{
    const double frames = seconds * sampleRate;
    // NaN fails both comparisons and lands on 0, like a negative time.
    if (!(frames > 0))
        return 0;
    return quint32(std::min(frames, largestOffset));
}

// 1 … 2^32 − 1: 0 is the marker of a point without an identity of its own.
quint32 randomCueID()
{
    static std::mt19937 generator{std::random_device{}()};
    static std::uniform_int_distribution<quint32> distribution(1, 0xFFFFFFFFu);
    return distribution(generator);
}

void sortByOffset(QList<CuePoint>& points)
{
    std::stable_sort(points.begin(), points.end(),
                     [](const CuePoint& a, const CuePoint& b) { return a.sampleOffset < b.sampleOffset; });
}

} // namespace

QList<CuePoint> WaveformEditorState::workingCueList() const
{
    if (editedCuePoints_)
        return *editedCuePoints_;
    return sample_ ? sample_->cuePoints() : QList<CuePoint>{};
}

void WaveformEditorState::addCuePoint(bool recordUndo, double time)
{
    if (!sample_ || !sample_->sampleRate() || !(sample_->duration().value_or(0.0) > 0))
        return;
    const quint32 offset = offsetAt(time, *sample_->sampleRate());
    const quint32 id = randomCueID();
    if (recordUndo)
        pushCueUndo(QStringLiteral("Add Cue Point"));
    QList<CuePoint> points = workingCueList();
    const double duration = effectiveDuration();
    points.append(CuePoint{id, offset, std::nullopt, duration > 0 ? std::optional(time / duration) : std::nullopt, time});
    sortByOffset(points);
    setEditedCuePoints(points);
}

void WaveformEditorState::moveCuePoint(quint32 id, double x, double width, double duration)
{
    if (!sample_ || !sample_->sampleRate() || !(duration > 0) || !(width > 0))
        return;
    const double position = std::clamp(x / width, 0.0, 1.0);
    const double time = position * duration;
    const quint32 offset = offsetAt(time, *sample_->sampleRate());
    QList<CuePoint> points = workingCueList();
    const auto found = std::find_if(points.begin(), points.end(), [id](const CuePoint& p) { return p.id == id; });
    if (found == points.end())
        return;
    found->sampleOffset = offset;
    found->timePosition = time;
    found->normalizedPosition = position;
    sortByOffset(points);
    setEditedCuePoints(points);
}

void WaveformEditorState::deleteCuePoint(quint32 id, bool recordUndo)
{
    if (recordUndo)
        pushCueUndo(QStringLiteral("Delete Cue Point"));
    QList<CuePoint> points = workingCueList();
    points.removeIf([id](const CuePoint& p) { return p.id == id; });
    setEditedCuePoints(points);
}

void WaveformEditorState::renameCuePoint(quint32 id, const QString& label, bool recordUndo)
{
    if (recordUndo)
        pushCueUndo(QStringLiteral("Rename Cue Point"));
    QList<CuePoint> points = workingCueList();
    const auto found = std::find_if(points.begin(), points.end(), [id](const CuePoint& p) { return p.id == id; });
    if (found == points.end())
        return;
    found->label = label.isEmpty() ? std::nullopt : std::optional(label);
    setEditedCuePoints(points);
}

void WaveformEditorState::pushCueUndo(const QString& actionName)
{
    QList<CueUndoEntry> undo = cueUndoStack_;
    undo.append(CueUndoEntry{editedCuePoints_, actionName});
    setCueStacks(undo, {});
}

void WaveformEditorState::undoCueEdit()
{
    restoreCueEntry(true);
}

void WaveformEditorState::redoCueEdit()
{
    restoreCueEntry(false);
}

// Undo and redo are mirror images: the newest entry of one stack becomes the cue list, and the
// list it replaces goes onto the other stack under the same name.
void WaveformEditorState::restoreCueEntry(bool undoing)
{
    QList<CueUndoEntry> undo = cueUndoStack_;
    QList<CueUndoEntry> redo = cueRedoStack_;
    QList<CueUndoEntry>& from = undoing ? undo : redo;
    QList<CueUndoEntry>& to = undoing ? redo : undo;
    if (from.isEmpty())
        return;
    const CueUndoEntry entry = from.takeLast();
    to.append(CueUndoEntry{editedCuePoints_, entry.actionName});
    setCueStacks(undo, redo);
    setEditedCuePoints(entry.cuePoints);
}

void WaveformEditorState::discardCueEdits()
{
    setEditedCuePoints(std::nullopt);
    setCueStacks({}, {});
}

void WaveformEditorState::applyDetectedTransients(const QList<CuePoint>& cuePoints)
{
    if (cuePoints.isEmpty())
        return;
    pushCueUndo(QStringLiteral("Add Cue Points"));
    QList<CuePoint> points = workingCueList();
    points.append(cuePoints);
    sortByOffset(points);
    setEditedCuePoints(points);
}

void WaveformEditorState::saveCuePoints()
{
    if (!editedCuePoints_ || !sample_ || isSaving_)
        return;
    setIsSaving(true);
    fileTasks_->enqueue([this, points = *editedCuePoints_, token = editToken(), editing = editing_] {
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
    if (!failure && editToken() == token && editedCuePoints_ == cuePoints) {
        setEditedCuePoints(std::nullopt);
        setCueStacks({}, {});
    }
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
    const QList<CuePoint> existing = workingCueList();
    const double sampleRate = sample_->sampleRate().value_or(0.0);
    const double duration = effectiveDuration();
    const QString scope = scopeLocation();
    LibraryAccess access(scope);
    setIsProcessing(true);
    QFuture<QList<DetectedTransient>> detecting =
        QtConcurrent::run(&BackgroundPools::audioEdits(),
                          [file, sensitivity, existing] { return detectTransients(file, sensitivity, existing); });
    const QList<DetectedTransient> transients = co_await detecting;
    access.stop();
    if (!self)
        co_return;
    setIsProcessing(false);
    // Onsets of audio that is no longer shown would land in the wrong place.
    if (editToken() != token)
        co_return;
    QList<CuePoint> points;
    for (const DetectedTransient& transient : transients) {
        const double time = transient.timePosition;
        points.append(CuePoint{randomCueID(), offsetAt(time, sampleRate), std::nullopt,
                               duration > 0 ? std::optional(time / duration) : std::nullopt, time});
    }
    applyDetectedTransients(points);
}
