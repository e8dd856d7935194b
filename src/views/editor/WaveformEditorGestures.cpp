/*
 * Turns mouse drags on the waveform into a pan, a selection or a click. While the mouse moves, the
 * drag's distance and the Alt key decide between panning and selecting; on release, a drag too
 * short for either is handled as a click. Positions become fractions of the content width, and
 * seconds only for cue points and seeking.
 */
#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"

#include <algorithm>
#include <cmath>

// A move of 3 across and 4 down counts as 5, so the direction does not matter to the thresholds.
double WaveformEditorState::CanvasDrag::distance() const
{
    const QPointF moved = location - start;
    return std::hypot(moved.x(), moved.y());
}

std::optional<double> WaveformEditorState::knownDuration() const
{
    if (!sample_ || !(sample_->duration().value_or(0.0) > 0))
        return std::nullopt;
    return work_.effectiveDuration();
}

double WaveformEditorState::canvasDuration() const
{
    // A length that is zero, negative or NaN becomes 1, so the result is always above zero.
    const double duration = work_.effectiveDuration();
    return duration > 0 ? duration : 1.0;
}

void WaveformEditorState::handleCanvasDragChanged(const CanvasDrag& drag, double contentWidth,
                                                  Qt::KeyboardModifiers modifiers)
{
    if (!(contentWidth > 0))
        return;
    const double distance = drag.distance();
    // Once a selection has begun, pressing Alt does not turn the drag into a pan.
    if (modifiers & Qt::AltModifier && !isDraggingSelection_) {
        if (distance <= panThreshold)
            return;
        // The whole translation again on every move: a steady drag pans faster and faster.
        viewport_.panBy(drag.location.x() - drag.start.x(), contentWidth);
        return;
    }
    if (!isDraggingSelection_ && distance > selectionThreshold) {
        setIsDraggingSelection(true);
        // Anchored where the button went down, so the distance spent reaching the threshold is
        // part of the selection.
        setSelectionStart(viewport_.fractionAt(drag.start.x(), contentWidth));
    }
    if (isDraggingSelection_)
        setSelectionEnd(viewport_.fractionAt(drag.location.x(), contentWidth));
}

void WaveformEditorState::handleCanvasDragEnded(const CanvasDrag& drag, double contentWidth,
                                                Qt::KeyboardModifiers modifiers)
{
    if (isDraggingSelection_) {
        setIsDraggingSelection(false);
        setSelectedSliceIndex(std::nullopt);
        // The player gets the range only on release. The edit commands read the selection from the
        // player, so they do not see a drag in progress.
        if (const auto range = normalizedSelection(); range && audioPlayer_)
            audioPlayer_->setSelectionRange(SelectionRange{range->first, range->second});
    } else if (drag.distance() <= panThreshold) {
        // The scroll offset turns a position in the view into one in the content: 100 in the view,
        // scrolled by 300 in a content width of 1600, is 400 / 1600 = 0.25.
        handleWaveformClick(modifiers, drag.location.x() + viewport_.scrollOffset(), contentWidth);
    }
    viewport_.setIsDraggingScroll(false);
}

void WaveformEditorState::handleWaveformClick(Qt::KeyboardModifiers modifiers, double x, double contentWidth)
{
    const std::optional<double> duration = knownDuration();
    if (!duration || !(contentWidth > 0))
        return;
    const double fraction = std::clamp(x / contentWidth, 0.0, 1.0);
    // An Alt click only adds a cue point; the selection and the playhead stay as they are.
    if (modifiers & Qt::AltModifier) {
        cues_.addCuePoint(true, fraction * *duration);
        return;
    }
    if (!(modifiers & Qt::ShiftModifier))
        clearSelection();
    setPlayheadPosition(fraction);
    if (!audioPlayer_)
        return;
    // The player takes a fraction here but seconds in seek: 0.25 of 8 seconds seeks to 2. The seek
    // is made only if this sample is the one playing.
    audioPlayer_->setPendingStartPosition(fraction);
    if (isCurrentSample() && audioPlayer_->isPlaying())
        audioPlayer_->seek(fraction * *duration);
}

void WaveformEditorState::followPlayhead(double contentWidth)
{
    if (isCurrentSample() && audioPlayer_->isPlaying())
        viewport_.follow(effectivePlayheadPosition(), contentWidth);
}
