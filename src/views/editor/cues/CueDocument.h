#pragma once

#include "audio/transients/DetectedTransient.h"
#include "model/cue/CuePoint.h"
#include "model/library/Sample.h"
#include "views/editor/CueUndoEntry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The cue points of the sample the editor shows as the user edits them: the unsaved list (none
// while the sample's own list stands), its undo and redo, the marker being dragged and the slice
// label being renamed. Main thread only.
//
// Times are seconds into the audio shown, which is shownDuration() seconds long; offsets are
// frames at the sample's rate.
class CueDocument : public QObject {
    Q_OBJECT
public:
    using ShownDuration = std::function<double()>;

    explicit CueDocument(ShownDuration shownDuration, QObject* parent = nullptr);

    // Whose own list stands while nothing is edited, and whose rate and duration cue edits need.
    void setSample(SamplePtr sample) { sample_ = std::move(sample); }

    const std::optional<QList<CuePoint>>& editedCuePoints() const { return editedCuePoints_; }
    // Every store is an edit, even of an equal list: the bar then reports unsaved cue changes.
    void setEditedCuePoints(std::optional<QList<CuePoint>> cuePoints);
    // The unsaved cue list, else the sample's own, sorted by offset (stable).
    QList<CuePoint> effectiveCuePoints() const;
    const QList<CueUndoEntry>& cueUndoStack() const { return cueUndoStack_; }
    const QList<CueUndoEntry>& cueRedoStack() const { return cueRedoStack_; }

    void addCuePoint(bool recordUndo, double time);
    // `x` and `width` in points of the zoomed waveform; `duration` of the audio it shows.
    void moveCuePoint(quint32 id, double x, double width, double duration);
    void deleteCuePoint(quint32 id, bool recordUndo);
    void renameCuePoint(quint32 id, const QString& label, bool recordUndo);
    // Onsets found in audio of `duration` seconds at `sampleRate`, added as one undoable edit.
    void addTransients(const QList<DetectedTransient>& transients, double sampleRate, double duration);
    void pushCueUndo(const QString& actionName);
    bool canUndoCueEdit() const { return !cueUndoStack_.isEmpty(); }
    bool canRedoCueEdit() const { return !cueRedoStack_.isEmpty(); }
    void undoCueEdit();
    void redoCueEdit();
    void discardCueEdits();
    // Forgets the edits and their history without announcing an edit that was not there.
    void reset();

    std::optional<quint32> draggingCuePointID() const { return draggingCuePointID_; }
    void setDraggingCuePointID(std::optional<quint32> id);
    // A cue marker dragged `translationX` points from where it was (`markerX`) when the drag began.
    void handleCueDragChanged(double translationX, quint32 cueID, double markerX, double contentWidth,
                              double duration);
    void handleCueDragEnded();

    std::optional<int> editingSliceIndex() const { return editingSliceIndex_; }
    void setEditingSliceIndex(std::optional<int> index);
    const QString& editingLabelText() const { return editingLabelText_; }
    void setEditingLabelText(const QString& text);
    void startEditingLabel(int index, int cueIndex);
    // Commit and cancel end the open edit; with none open they do nothing, so the first of
    // them wins and a late one cannot rename again with the cleared text.
    void commitLabelEdit(int cueIndex);
    void cancelLabelEdit();
    void deleteCuePointAtIndex(int cueIndex);

signals:
    void editedCuePointsChanged();
    // Any change of the document.
    void changed();

private:
    QList<CuePoint> workingCueList() const;
    void setCueStacks(QList<CueUndoEntry> undo, QList<CueUndoEntry> redo);
    void restoreCueEntry(bool undoing);
    void closeLabelEdit();

    ShownDuration shownDuration_;
    SamplePtr sample_;
    std::optional<QList<CuePoint>> editedCuePoints_;
    QList<CueUndoEntry> cueUndoStack_;
    QList<CueUndoEntry> cueRedoStack_;
    std::optional<quint32> draggingCuePointID_;
    double dragStartOffset_ = 0;
    std::optional<int> editingSliceIndex_;
    QString editingLabelText_;
};
