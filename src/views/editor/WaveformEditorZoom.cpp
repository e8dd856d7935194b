#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"
#include "platform/Observable.h"

#include <cmath>

double WaveformEditorState::zoomLevel() const
{
    return WaveformZoom::zoomLevel(zoomSliderValue_);
}

void WaveformEditorState::setZoomLevel(double zoom)
{
    storeZoomSlider(WaveformZoom::sliderValue(zoom));
}

void WaveformEditorState::storeZoomSlider(double value)
{
    if (setObservable(this, zoomSliderValue_, value, &WaveformEditorState::zoomSliderValueChanged))
        emit stateChanged();
}

void WaveformEditorState::setZoomSliderValue(double value)
{
    storeZoomSlider(value);
    applyZoomSlider();
}

void WaveformEditorState::setLastAppliedZoom(double zoom)
{
    setObservable(this, lastAppliedZoom_, zoom, &WaveformEditorState::stateChanged);
}

void WaveformEditorState::zoomIn()
{
    const double zoom = std::min(zoomLevel() * WaveformZoom::stepFactor, maxZoom);
    setZoomLevel(zoom);
    reanchorScroll(std::nullopt, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}

void WaveformEditorState::zoomOut()
{
    const double zoom = std::max(zoomLevel() / WaveformZoom::stepFactor, minZoom);
    setZoomLevel(zoom);
    reanchorScroll(std::nullopt, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}

void WaveformEditorState::applyZoomSlider()
{
    const double zoom = zoomLevel();
    if (std::abs(zoom - lastAppliedZoom_) <= WaveformZoom::zoomTolerance)
        return;
    reanchorScroll(std::nullopt, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}

void WaveformEditorState::reanchorScroll(std::optional<double> anchor, double oldZoom, double newZoom)
{
    setScrollOffset(WaveformZoom::reanchoredOffset(scrollOffset_, viewportWidth_, anchor, oldZoom, newZoom));
}

void WaveformEditorState::fitToView()
{
    setZoomLevel(1.0);
    setScrollOffset(0);
    applyZoomSlider();
}

void WaveformEditorState::centerOnPlayhead()
{
    if (!(viewportWidth_ > 0))
        return;
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoomLevel());
    animateScrollOffset(WaveformZoom::centredOffset(effectivePlayheadPosition(), content, viewportWidth_),
                        ScrollAnimation::easeOut);
}

void WaveformEditorState::scrollToSlice(int index)
{
    const QList<Slice> slices = computeSlices();
    if (index < 0 || index >= slices.size())
        return;
    const double duration = effectiveDuration();
    if (!(duration > 0) || !(viewportWidth_ > 0))
        return;
    const Slice& slice = slices[index];
    const double middle = (slice.startTime + slice.endTime) / 2 / duration;
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoomLevel());
    animateScrollOffset(WaveformZoom::clampOffset(middle * content - viewportWidth_ / 2, content, viewportWidth_),
                        ScrollAnimation::easeInOut);
}

void WaveformEditorState::animateScrollOffset(double offset, ScrollAnimation animation)
{
    if (scrollAnimator_ && animation != ScrollAnimation::none)
        scrollAnimator_(offset, animation);
    else
        setScrollOffset(offset);
}

void WaveformEditorState::setClampedScrollOffset(double offset, double contentWidth)
{
    setScrollOffset(WaveformZoom::clampOffset(offset, contentWidth, viewportWidth_));
}

void WaveformEditorState::handleScrollGesture(const ScrollGestureEvent& event)
{
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoomLevel());
    if (!event.isPinch && !(event.modifiers & Qt::ControlModifier)) {
        setScrollOffset(WaveformZoom::pannedOffset(scrollOffset_, event.deltaX, event.deltaY, content, viewportWidth_));
        return;
    }
    const double zoom = WaveformZoom::gestureZoom(event.deltaY, zoomLevel());
    if (std::abs(zoom - lastAppliedZoom_) <= WaveformZoom::zoomTolerance || !(content > 0))
        return;
    const double anchor = WaveformZoom::pointerAnchor(scrollOffset_, content, viewportWidth_, event.location.x());
    setZoomLevel(zoom);
    reanchorScroll(anchor, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}
