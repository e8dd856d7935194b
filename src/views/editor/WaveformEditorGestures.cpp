#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"

#include <algorithm>
#include <cmath>

double WaveformEditorState::CanvasDrag::distance() const
{
    const QPointF moved = location - start;
    return std::hypot(moved.x(), moved.y());
}

std::optional<double> WaveformEditorState::knownDuration() const
{
    if (!sample_ || !(sample_->duration().value_or(0.0) > 0))
        return std::nullopt;
    return effectiveDuration();
}

double WaveformEditorState::canvasDuration() const
{
    const double duration = effectiveDuration();
    return duration > 0 ? duration : 1.0;
}

std::pair<double, double> WaveformEditorState::visibleTimeRange(double duration) const
{
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoomLevel());
    // Before the canvas has measured itself the whole sample counts as visible.
    if (!(content > 0))
        return {0.0, duration};
    const double start = std::max(scrollOffset_ / content * duration, 0.0);
    const double end = std::min((scrollOffset_ + viewportWidth_) / content * duration, duration);
    return {start, end};
}

std::pair<double, double> WaveformEditorState::overviewViewport() const
{
    const double zoom = zoomLevel();
    if (!(viewportWidth_ > 0) || !(zoom > 0))
        return {0.0, 1.0};
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoom);
    const double width = std::min(viewportWidth_ / content, 1.0);
    const double start = std::max(std::min(scrollOffset_ / content, 1.0 - viewportWidth_ / content), 0.0);
    return {start, width};
}

void WaveformEditorState::scrollToOverviewFraction(double fraction)
{
    const double zoom = zoomLevel();
    if (!(viewportWidth_ > 0) || !(zoom > 0))
        return;
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoom);
    const double target = std::clamp(fraction, 0.0, 1.0) * content - 0.5 * viewportWidth_;
    setScrollOffset(WaveformZoom::clampOffset(target, content, viewportWidth_));
}

void WaveformEditorState::handleCanvasDragChanged(const CanvasDrag& drag, double contentWidth,
                                                  Qt::KeyboardModifiers modifiers)
{
    if (!(contentWidth > 0))
        return;
    const double distance = drag.distance();
    if (modifiers & Qt::AltModifier && !isDraggingSelection_) {
        if (distance <= panThreshold)
            return;
        setIsDraggingScroll(true);
        // The whole translation again on every move: a steady drag pans faster and faster.
        const double dx = drag.location.x() - drag.start.x();
        setScrollOffset(WaveformZoom::clampOffset(scrollOffset_ - 0.5 * dx, contentWidth, viewportWidth_));
        return;
    }
    if (!isDraggingSelection_ && distance > selectionThreshold) {
        setIsDraggingSelection(true);
        setSelectionStart(std::clamp((drag.start.x() + scrollOffset_) / contentWidth, 0.0, 1.0));
    }
    if (isDraggingSelection_)
        setSelectionEnd(std::clamp((drag.location.x() + scrollOffset_) / contentWidth, 0.0, 1.0));
}

void WaveformEditorState::handleCanvasDragEnded(const CanvasDrag& drag, double contentWidth,
                                                Qt::KeyboardModifiers modifiers)
{
    if (isDraggingSelection_) {
        setIsDraggingSelection(false);
        setSelectedSliceIndex(std::nullopt);
        if (const auto range = normalizedSelection(); range && audioPlayer_)
            audioPlayer_->setSelectionRange(SelectionRange{range->first, range->second});
    } else if (drag.distance() <= panThreshold) {
        handleWaveformClick(modifiers, drag.location.x() + scrollOffset_, contentWidth);
    }
    setIsDraggingScroll(false);
}

void WaveformEditorState::handleWaveformClick(Qt::KeyboardModifiers modifiers, double x, double contentWidth)
{
    const std::optional<double> duration = knownDuration();
    if (!duration || !(contentWidth > 0))
        return;
    const double fraction = std::clamp(x / contentWidth, 0.0, 1.0);
    if (modifiers & Qt::AltModifier) {
        addCuePoint(true, fraction * *duration);
        return;
    }
    if (!(modifiers & Qt::ShiftModifier))
        clearSelection();
    setPlayheadPosition(fraction);
    if (!audioPlayer_)
        return;
    audioPlayer_->setPendingStartPosition(fraction);
    if (isCurrentSample() && audioPlayer_->isPlaying())
        audioPlayer_->seek(fraction * *duration);
}

void WaveformEditorState::handleCueDragChanged(double translationX, quint32 cueID, double markerX,
                                               double contentWidth, double duration)
{
    if (!draggingCuePointID_) {
        setDraggingCuePointID(cueID);
        setDragStartOffset(markerX);
    }
    moveCuePoint(cueID, dragStartOffset_ + translationX, contentWidth, duration);
}

void WaveformEditorState::handleCueDragEnded()
{
    setDraggingCuePointID(std::nullopt);
}

void WaveformEditorState::updateViewportWidth(double width)
{
    if (!(std::abs(viewportWidth_ - width) > 1))
        return;
    setViewportWidth(width);
    const double content = WaveformZoom::contentWidth(width, zoomLevel());
    setScrollOffset(WaveformZoom::clampOffset(scrollOffset_, content, width));
}

void WaveformEditorState::followPlayhead(double contentWidth)
{
    if (!isCurrentSample() || !audioPlayer_->isPlaying() || isDraggingScroll_)
        return;
    const double position = effectivePlayheadPosition();
    const double inView = position * contentWidth - scrollOffset_;
    if (inView > followBandEnd * viewportWidth_ || inView < followBandStart * viewportWidth_)
        animateScrollOffset(WaveformZoom::centredOffset(position, contentWidth, viewportWidth_),
                            ScrollAnimation::easeOut);
}
