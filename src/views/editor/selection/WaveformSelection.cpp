/*
 * Turns canvas drags, clicks and slice choices into one selected range and keeps the audio player
 * in step with it. The range is held as fractions of the audio and becomes seconds only when it is
 * played or sought. A drag updates the local ends as it moves and hands the range to the player on
 * release, while choosing a slice sets both at once. The selected slice index tells slice playback
 * from playback of a free range, so the play symbols and toggles depend on it being cleared
 * whenever a free range takes over.
 */
#include "views/editor/selection/WaveformSelection.h"

#include "audio/player/AudioPlayer.h"
#include "platform/Observable.h"
#include "views/editor/cues/CueDocument.h"
#include "views/editor/viewport/WaveformViewport.h"
#include "library/editing/EditWork.h"

#include <algorithm>
#include <cmath>

namespace {

// A selection this close to the playing range counts as that range.
constexpr double rangeTolerance = 0.01;

const QString playSymbol = QStringLiteral("play.fill");
const QString pauseSymbol = QStringLiteral("pause.fill");

} // namespace

double WaveformSelection::CanvasDrag::distance() const
{
    const QPointF moved = location - start;
    return std::hypot(moved.x(), moved.y());
}

WaveformSelection::WaveformSelection(AudioPlayer* audioPlayer, WaveformViewport& viewport, CueDocument& cues,
                                     const EditWork& work, Screen screen, QObject* parent)
    : QObject(parent),
      audioPlayer_(audioPlayer),
      viewport_(viewport),
      cues_(cues),
      work_(work),
      screen_(std::move(screen))
{
}

// --- The range ---

void WaveformSelection::setSelectedSliceIndex(std::optional<int> index)
{
    // Choosing the slice that is already selected stops here, so the list does not scroll to it
    // again.
    if (!setObservable(this, selectedSliceIndex_, index, &WaveformSelection::changed))
        return;
    if (index)
        screen_.scrollToSlice(*index);
}

void WaveformSelection::setSelectionStart(std::optional<double> position)
{
    setObservable(this, selectionStart_, position, &WaveformSelection::changed);
}

void WaveformSelection::setSelectionEnd(std::optional<double> position)
{
    setObservable(this, selectionEnd_, position, &WaveformSelection::changed);
}

void WaveformSelection::setIsDraggingSelection(bool dragging)
{
    setObservable(this, isDraggingSelection_, dragging, &WaveformSelection::changed);
}

std::optional<std::pair<double, double>> WaveformSelection::normalizedSelection() const
{
    if (!selectionStart_ || !selectionEnd_)
        return std::nullopt;
    // The ends are stored in the order they were dragged: a drag leftward from 0.6 to 0.2 keeps
    // start 0.6, and is read here as 0.2 to 0.6.
    return std::pair{std::min(*selectionStart_, *selectionEnd_), std::max(*selectionStart_, *selectionEnd_)};
}

void WaveformSelection::clear()
{
    setSelectionStart(std::nullopt);
    setSelectionEnd(std::nullopt);
    setSelectedSliceIndex(std::nullopt);
    // The player keeps a range of its own, which togglePlaySelection reads, so it has to be
    // cleared along with the local ends.
    if (audioPlayer_)
        audioPlayer_->setSelectionRange(std::nullopt);
}

// --- The canvas ---

void WaveformSelection::handleCanvasDragChanged(const CanvasDrag& drag, double contentWidth,
                                                Qt::KeyboardModifiers modifiers)
{
    if (!(contentWidth > 0))
        return;
    const double distance = drag.distance();
    // Alt pans only while no selection drag is under way; pressing it in the middle of one leaves
    // the selection growing.
    if (modifiers & Qt::AltModifier && !isDraggingSelection_) {
        if (distance <= panThreshold)
            return;
        // The whole translation again on every move: a steady drag pans faster and faster.
        viewport_.panBy(drag.location.x() - drag.start.x(), contentWidth);
        return;
    }
    if (!isDraggingSelection_ && distance > selectionThreshold) {
        setIsDraggingSelection(true);
        // Anchored where the button went down, not where the threshold was crossed, so the first
        // few points of movement are part of the selection.
        setSelectionStart(viewport_.fractionAt(drag.start.x(), contentWidth));
    }
    if (isDraggingSelection_)
        setSelectionEnd(viewport_.fractionAt(drag.location.x(), contentWidth));
}

void WaveformSelection::handleCanvasDragEnded(const CanvasDrag& drag, double contentWidth,
                                              Qt::KeyboardModifiers modifiers)
{
    if (isDraggingSelection_) {
        setIsDraggingSelection(false);
        // A range drawn by hand is no longer the slice that was selected before, even if it
        // overlaps it.
        setSelectedSliceIndex(std::nullopt);
        if (const auto range = normalizedSelection(); range && audioPlayer_)
            audioPlayer_->setSelectionRange(SelectionRange{range->first, range->second});
    } else if (drag.distance() <= panThreshold) {
        // Clicks are resolved against the whole content, so the scroll offset is added to the
        // place in the view. A longer movement that selected nothing, such as an Alt pan, is not a
        // click.
        handleWaveformClick(modifiers, drag.location.x() + viewport_.scrollOffset(), contentWidth);
    }
    // Runs on every path, so the scroll flag cannot outlast the drag.
    viewport_.setIsDraggingScroll(false);
}

void WaveformSelection::handleWaveformClick(Qt::KeyboardModifiers modifiers, double x, double contentWidth)
{
    const std::optional<double> duration = screen_.knownDuration();
    if (!duration || !(contentWidth > 0))
        return;
    const double fraction = std::clamp(x / contentWidth, 0.0, 1.0);
    // Alt+click adds an undoable cue and leaves selection and playhead alone.
    if (modifiers & Qt::AltModifier) {
        cues_.addCuePoint(true, fraction * *duration);
        return;
    }
    // Shift moves the playhead while keeping the selection; a plain click drops it.
    if (!(modifiers & Qt::ShiftModifier))
        clear();
    screen_.parkPlayhead(fraction);
    if (!audioPlayer_)
        return;
    // The pending start is a fraction and is set whether or not anything plays. The seek takes
    // seconds and happens only if this sample is the one playing: a click at 0.25 of 8 s seeks to
    // 2 s.
    audioPlayer_->setPendingStartPosition(fraction);
    if (screen_.isCurrentSample() && audioPlayer_->isPlaying())
        audioPlayer_->seek(fraction * *duration);
}

// --- Slices and playing the selection ---

void WaveformSelection::selectSliceRange(int index, double startTime, double endTime)
{
    // The duration must be known before this is called; both callers check it first.
    const double duration = *screen_.knownDuration();
    const double start = startTime / duration;
    const double end = endTime / duration;
    setSelectedSliceIndex(index);
    // Slice times are not clamped or ordered, so a slice may end before it starts. The player gets
    // the two ends in ascending order, and normalizedSelection does the same for the local ones.
    if (audioPlayer_)
        audioPlayer_->setSelectionRange(SelectionRange{std::min(start, end), std::max(start, end)});
    setSelectionStart(start);
    setSelectionEnd(end);
}

void WaveformSelection::selectSlice(int index, double startTime, double endTime)
{
    if (!screen_.knownDuration())
        return;
    // The slice that plays stops when another one is chosen.
    if (audioPlayer_ && selectedSliceIndex_ != index && audioPlayer_->isPlaying() && screen_.isCurrentSample()
        && audioPlayer_->isPlayingSlice())
        audioPlayer_->stop();
    selectSliceRange(index, startTime, endTime);
}

void WaveformSelection::toggleSlicePlayback(int index, double startTime, double endTime)
{
    if (!audioPlayer_)
        return;
    // The index alone is not enough: the player may be busy with a different sample, and then the
    // slice has to start afresh instead of pausing that one.
    const bool selected = selectedSliceIndex_ == index && screen_.isCurrentSample();
    if (selected && audioPlayer_->isPlaying()) {
        audioPlayer_->pause();
        return;
    }
    if (selected && audioPlayer_->isPaused()) {
        audioPlayer_->resume();
        return;
    }
    if (!screen_.knownDuration())
        return;
    selectSliceRange(index, startTime, endTime);
    // The edited audio's URL goes along with the sample, so that unsaved edits can be heard.
    audioPlayer_->playSlice(screen_.sample(), startTime, endTime, std::nullopt, work_.pendingAudio().editedAudioURL);
}

void WaveformSelection::togglePlaySelection()
{
    if (!audioPlayer_)
        return;
    const auto range = audioPlayer_->selectionRange();
    if (!range)
        return;
    const double duration = work_.effectiveDuration();
    // The player has no link back to the range, so its slice times are compared in seconds. For
    // 0.25 to 0.5 of 8 s, a slice from 2.005 s to 4 s counts as this range, and one from 2.02 s
    // does not. Without a positive duration nothing matches.
    const bool isPlayingRange = duration > 0
                                && std::abs(audioPlayer_->sliceStartTime() - range->start * duration) < rangeTolerance
                                && std::abs(audioPlayer_->sliceEndTime() - range->end * duration) < rangeTolerance;
    const bool current = screen_.isCurrentSample();
    if (current && audioPlayer_->isPlaying() && audioPlayer_->isPlayingSlice() && isPlayingRange) {
        audioPlayer_->pause();
        return;
    }
    if (current && audioPlayer_->isPaused() && audioPlayer_->isPlayingSlice() && isPlayingRange) {
        audioPlayer_->resume();
        return;
    }
    // Reached when something else is playing, when nothing is, or when the range has changed since
    // playback began; it starts from the range's beginning.
    playSelection();
}

void WaveformSelection::playSelection()
{
    if (!audioPlayer_)
        return;
    const auto range = audioPlayer_->selectionRange();
    const double duration = work_.effectiveDuration();
    if (!range || !(duration > 0))
        return;
    // Clears only the slice index and leaves the range in place. playSelectionSymbol shows pause
    // only with no slice selected, so a leftover index would put the pause symbol on the slice
    // instead.
    setSelectedSliceIndex(std::nullopt);
    audioPlayer_->playSlice(screen_.sample(), range->start * duration, range->end * duration, std::nullopt,
                            work_.pendingAudio().editedAudioURL);
}

QString WaveformSelection::playSelectionSymbol() const
{
    const bool playing = screen_.isCurrentSample() && audioPlayer_->isPlaying() && audioPlayer_->isPlayingSlice()
                         && !selectedSliceIndex_;
    return playing ? pauseSymbol : playSymbol;
}

QString WaveformSelection::slicePlaySymbol(int index) const
{
    const bool playing = selectedSliceIndex_ == index && screen_.isCurrentSample() && audioPlayer_->isPlaying();
    return playing ? pauseSymbol : playSymbol;
}

bool WaveformSelection::startEditingSelectedSlice()
{
    // An edit that is already open is kept, so its text is not overwritten by the stored label.
    if (!selectedSliceIndex_ || cues_.editingSliceIndex())
        return false;
    const QList<Slice> slices = screen_.slices();
    // Matched by the slice's own index, which runs one ahead of the cue index when an intro slice
    // comes first. The intro has no cue to hold a label, so it cannot be renamed.
    const auto slice = std::find_if(slices.begin(), slices.end(),
                                    [this](const Slice& s) { return s.index == *selectedSliceIndex_; });
    if (slice == slices.end() || !slice->cueIndex)
        return false;
    cues_.startEditingLabel(slice->index, *slice->cueIndex);
    return true;
}
