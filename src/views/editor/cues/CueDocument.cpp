/*
 * Holds a sample's cue edits apart from the sample and applies each edit by copying the working
 * list, changing the copy and storing it whole. The working list is the sample's own until
 * something is stored, so an edit never touches the sample. Undo entries are snapshots of the
 * optional list, taken before the change, which lets undo lead back to "nothing edited" as well as
 * to an earlier list. Label editing and deletion by index look the cue up in the sorted list and
 * then work by its id.
 */
#include "views/editor/cues/CueDocument.h"

#include "platform/Observable.h"

#include <algorithm>
#include <random>

namespace {

// The highest value a quint32 holds; converting a larger double to it would be undefined.
constexpr double largestOffset = 4294967295.0;

// Truncates to a whole frame: 1.5 s at 44100 Hz gives 66150. Times past the largest offset land on
// that offset.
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
    // Seeded once and then shared by every call, without a lock, so it relies on the main-thread
    // rule of the document.
    static std::mt19937 generator{std::random_device{}()};
    static std::uniform_int_distribution<quint32> distribution(1, 0xFFFFFFFFu);
    return distribution(generator);
}

void sortByOffset(QList<CuePoint>& points)
{
    // Stability matters for cues on the same frame: they keep their order, so the indexes that the
    // slice list uses do not swap between calls.
    std::stable_sort(points.begin(), points.end(),
                     [](const CuePoint& a, const CuePoint& b) { return a.sampleOffset < b.sampleOffset; });
}

} // namespace

CueDocument::CueDocument(ShownDuration shownDuration, QObject* parent)
    : QObject(parent), shownDuration_(std::move(shownDuration))
{
}

void CueDocument::setEditedCuePoints(std::optional<QList<CuePoint>> cuePoints)
{
    setObservableAlways(this, editedCuePoints_, std::move(cuePoints), &CueDocument::editedCuePointsChanged);
    emit changed();
}

void CueDocument::setCueStacks(QList<CueUndoEntry> undo, QList<CueUndoEntry> redo)
{
    // Equal stacks send no signal, so clearing a history that is already empty stays silent.
    if (cueUndoStack_ == undo && cueRedoStack_ == redo)
        return;
    // Both stacks are replaced before the one signal, so a listener never sees a new undo stack
    // beside an old redo stack.
    cueUndoStack_ = std::move(undo);
    cueRedoStack_ = std::move(redo);
    emit changed();
}

QList<CuePoint> CueDocument::workingCueList() const
{
    // An empty stored list still counts as edited: it means that all cues were deleted, and the
    // sample's own must not reappear.
    if (editedCuePoints_)
        return *editedCuePoints_;
    return sample_ ? sample_->cuePoints() : QList<CuePoint>{};
}

QList<CuePoint> CueDocument::effectiveCuePoints() const
{
    QList<CuePoint> points = workingCueList();
    sortByOffset(points);
    return points;
}

void CueDocument::addCuePoint(bool recordUndo, double time)
{
    // Without a sample rate no frame offset can be worked out, so nothing is added and no undo
    // entry is left behind.
    if (!sample_ || !sample_->sampleRate() || !(sample_->duration().value_or(0.0) > 0))
        return;
    const quint32 offset = offsetAt(time, *sample_->sampleRate());
    const quint32 id = randomCueID();
    // Pushed before the list is stored, since the entry captures editedCuePoints_ as it is at this
    // moment.
    if (recordUndo)
        pushCueUndo(QStringLiteral("Add Cue Point"));
    QList<CuePoint> points = workingCueList();
    const double duration = shownDuration_();
    // The fraction is taken of the audio shown: a cue at 2 s in 8 s gets 0.25. It stays unset
    // while that length is not positive.
    points.append(CuePoint{id, offset, std::nullopt, duration > 0 ? std::optional(time / duration) : std::nullopt, time});
    sortByOffset(points);
    setEditedCuePoints(points);
}

void CueDocument::moveCuePoint(quint32 id, double x, double width, double duration)
{
    if (!sample_ || !sample_->sampleRate() || !(duration > 0) || !(width > 0))
        return;
    // Positions outside the waveform stop at its ends. With x 300, width 1200 and 8 s of audio,
    // the position is 0.25 and the time 2 s, which is frame 96000 at 48000 Hz.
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
    // A cue moved past its neighbour changes its index here but keeps its id, which is why drags
    // follow the id. After the sort `found` may refer to another cue.
    sortByOffset(points);
    setEditedCuePoints(points);
}

void CueDocument::deleteCuePoint(quint32 id, bool recordUndo)
{
    if (recordUndo)
        pushCueUndo(QStringLiteral("Delete Cue Point"));
    QList<CuePoint> points = workingCueList();
    points.removeIf([id](const CuePoint& p) { return p.id == id; });
    setEditedCuePoints(points);
}

void CueDocument::renameCuePoint(quint32 id, const QString& label, bool recordUndo)
{
    if (recordUndo)
        pushCueUndo(QStringLiteral("Rename Cue Point"));
    QList<CuePoint> points = workingCueList();
    const auto found = std::find_if(points.begin(), points.end(), [id](const CuePoint& p) { return p.id == id; });
    if (found == points.end())
        return;
    // An empty name is stored as no label, so computeSlices falls back to "Slice n" instead of
    // showing a blank.
    found->label = label.isEmpty() ? std::nullopt : std::optional(label);
    setEditedCuePoints(points);
}

void CueDocument::addTransients(const QList<DetectedTransient>& transients, double sampleRate, double duration)
{
    if (transients.isEmpty())
        return;
    // One entry before the loop makes a single undo take back all the added cues.
    pushCueUndo(QStringLiteral("Add Cue Points"));
    QList<CuePoint> points = workingCueList();
    for (const DetectedTransient& transient : transients) {
        const double time = transient.timePosition;
        points.append(CuePoint{randomCueID(), offsetAt(time, sampleRate), std::nullopt,
                               duration > 0 ? std::optional(time / duration) : std::nullopt, time});
    }
    sortByOffset(points);
    setEditedCuePoints(points);
}

void CueDocument::pushCueUndo(const QString& actionName)
{
    QList<CueUndoEntry> undo = cueUndoStack_;
    undo.append(CueUndoEntry{editedCuePoints_, actionName});
    // A new edit empties the redo stack, as its entries belong to a list that this edit replaces.
    setCueStacks(undo, {});
}

void CueDocument::undoCueEdit()
{
    restoreCueEntry(true);
}

void CueDocument::redoCueEdit()
{
    restoreCueEntry(false);
}

// Undo and redo are mirror images: the newest entry of one stack becomes the cue list, and the
// list it replaces goes onto the other stack under the same name.
void CueDocument::restoreCueEntry(bool undoing)
{
    QList<CueUndoEntry> undo = cueUndoStack_;
    QList<CueUndoEntry> redo = cueRedoStack_;
    // With undo holding A and B and redo empty, undoing takes B, leaves A, and puts the current
    // list on redo under B's name.
    QList<CueUndoEntry>& from = undoing ? undo : redo;
    QList<CueUndoEntry>& to = undoing ? redo : undo;
    if (from.isEmpty())
        return;
    const CueUndoEntry entry = from.takeLast();
    to.append(CueUndoEntry{editedCuePoints_, entry.actionName});
    setCueStacks(undo, redo);
    // Stored after the stacks, so listeners to editedCuePointsChanged already find the matching
    // undo and redo state.
    setEditedCuePoints(entry.cuePoints);
}

void CueDocument::discardCueEdits()
{
    setEditedCuePoints(std::nullopt);
    setCueStacks({}, {});
}

void CueDocument::reset()
{
    // The check is needed because storing nullopt over nullopt would still signal an edit.
    if (editedCuePoints_)
        setEditedCuePoints(std::nullopt);
    setCueStacks({}, {});
    if (editingSliceIndex_)
        closeLabelEdit();
}

void CueDocument::setDraggingCuePointID(std::optional<quint32> id)
{
    setObservable(this, draggingCuePointID_, id, &CueDocument::changed);
}

void CueDocument::handleCueDragChanged(double translationX, quint32 cueID, double markerX, double contentWidth,
                                       double duration)
{
    // Only the first move of a drag records the marker's place. The marker moves along with the
    // drag, so adding the translation to its current place would count the movement twice: from
    // 100, translations of 10 and then 25 must end at 125, not 135.
    if (!draggingCuePointID_) {
        setDraggingCuePointID(cueID);
        setObservable(this, dragStartOffset_, markerX, &CueDocument::changed);
    }
    moveCuePoint(cueID, dragStartOffset_ + translationX, contentWidth, duration);
}

void CueDocument::handleCueDragEnded()
{
    // With no id set, the next drag records a starting place of its own.
    setDraggingCuePointID(std::nullopt);
}

void CueDocument::setEditingSliceIndex(std::optional<int> index)
{
    setObservable(this, editingSliceIndex_, index, &CueDocument::changed);
}

void CueDocument::setEditingLabelText(const QString& text)
{
    setObservable(this, editingLabelText_, text, &CueDocument::changed);
}

void CueDocument::startEditingLabel(int index, int cueIndex)
{
    const QList<CuePoint> points = effectiveCuePoints();
    if (cueIndex < 0 || cueIndex >= points.size())
        return;
    // The text goes in before the index opens the edit, so a listener that sees the edit open
    // finds the right label.
    setEditingLabelText(points[cueIndex].label.value_or(QString()));
    setEditingSliceIndex(index);
}

void CueDocument::commitLabelEdit(int cueIndex)
{
    if (!editingSliceIndex_)
        return;
    // The index counts in sorted order, while the working list may still be in the sample's own
    // order.
    const QList<CuePoint> points = effectiveCuePoints();
    if (cueIndex >= 0 && cueIndex < points.size())
        renameCuePoint(points[cueIndex].id, editingLabelText_, true);
    closeLabelEdit();
}

void CueDocument::cancelLabelEdit()
{
    if (editingSliceIndex_)
        closeLabelEdit();
}

void CueDocument::closeLabelEdit()
{
    // Commit and cancel test the index, so it is cleared before the text: a commit set off by
    // either signal then finds no open edit.
    setEditingSliceIndex(std::nullopt);
    setEditingLabelText(QString());
}

void CueDocument::deleteCuePointAtIndex(int cueIndex)
{
    const QList<CuePoint> points = effectiveCuePoints();
    if (cueIndex >= 0 && cueIndex < points.size())
        deleteCuePoint(points[cueIndex].id, true);
}
