/*
 * Keeps the zoom, the scroll offset and the visible width in step, and converts between points and
 * fractions of the audio. A zoom change stores the new factor, moves the offset from the last
 * applied zoom to the new one, and only then records the new factor as applied, because the middle
 * step still needs the old one. WaveformZoom does the shared arithmetic; the results are stored
 * through setters that announce changes.
 */
#include "views/editor/viewport/WaveformViewport.h"

#include "platform/Observable.h"

#include <algorithm>
#include <cmath>

void WaveformViewport::setZoomLevel(double zoom)
{
    // zoomLevel() is worked back from the slider position, so it can differ from `zoom` by
    // rounding; later comparisons therefore use a tolerance.
    storeZoomSlider(WaveformZoom::sliderValue(zoom));
}

void WaveformViewport::storeZoomSlider(double value)
{
    // Set before the change is told, so that whoever hears of it reads the new zoom.
    zoomLevel_ = WaveformZoom::zoomLevel(value);
    if (setObservable(this, zoomSliderValue_, value, &WaveformViewport::zoomSliderValueChanged))
        emit changed();
}

void WaveformViewport::setZoomSliderValue(double value)
{
    // Whoever hears of this change still sees the old scroll offset, which is moved only by the
    // next call.
    storeZoomSlider(value);
    applyZoomSlider();
}

void WaveformViewport::setLastAppliedZoom(double zoom)
{
    setObservable(this, lastAppliedZoom_, zoom, &WaveformViewport::changed);
}

void WaveformViewport::setScrollOffset(double offset)
{
    if (setObservable(this, scrollOffset_, offset, &WaveformViewport::scrollOffsetChanged))
        emit changed();
}

void WaveformViewport::setViewportWidth(double width)
{
    setObservable(this, viewportWidth_, width, &WaveformViewport::changed);
}

void WaveformViewport::setIsDraggingScroll(bool dragging)
{
    setObservable(this, isDraggingScroll_, dragging, &WaveformViewport::changed);
}

void WaveformViewport::zoomIn()
{
    const double zoom = std::min(zoomLevel() * WaveformZoom::stepFactor, maxZoom);
    setZoomLevel(zoom);
    // No anchor is given, so the view keeps its centre rather than the point under the pointer.
    reanchorScroll(std::nullopt, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}

void WaveformViewport::zoomOut()
{
    const double zoom = std::max(zoomLevel() / WaveformZoom::stepFactor, minZoom);
    setZoomLevel(zoom);
    reanchorScroll(std::nullopt, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}

void WaveformViewport::applyZoomSlider()
{
    const double zoom = zoomLevel();
    if (std::abs(zoom - lastAppliedZoom_) <= WaveformZoom::zoomTolerance)
        return;
    reanchorScroll(std::nullopt, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}

void WaveformViewport::reanchorScroll(std::optional<double> anchor, double oldZoom, double newZoom)
{
    setScrollOffset(WaveformZoom::reanchoredOffset(scrollOffset_, viewportWidth_, anchor, oldZoom, newZoom));
}

void WaveformViewport::fitToView()
{
    setZoomLevel(1.0);
    setScrollOffset(0);
    // Brings lastAppliedZoom_ up to date, so that the next zoom starts from 1 and not from the
    // factor before the fit.
    applyZoomSlider();
}

void WaveformViewport::reset()
{
    storeZoomSlider(0);
    // Written directly, without re-anchoring, since the offset goes to 0 whatever it was.
    setLastAppliedZoom(1.0);
    setScrollOffset(0);
}

void WaveformViewport::animateScrollOffset(double offset, ScrollAnimation animation)
{
    // With an animator scrollOffset_ is not touched here; the animator is handed the target
    // instead.
    if (scrollAnimator_ && animation != ScrollAnimation::none)
        scrollAnimator_(offset, animation);
    else
        setScrollOffset(offset);
}

void WaveformViewport::handleScrollGesture(const ScrollGestureEvent& event)
{
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoomLevel());
    if (!event.isPinch && !(event.modifiers & Qt::ControlModifier)) {
        setScrollOffset(WaveformZoom::pannedOffset(scrollOffset_, event.deltaX, event.deltaY, content, viewportWidth_));
        return;
    }
    const double zoom = WaveformZoom::gestureZoom(event.deltaY, zoomLevel());
    // The negated test also stops on a width that is not a number, not just on zero.
    if (std::abs(zoom - lastAppliedZoom_) <= WaveformZoom::zoomTolerance || !(content > 0))
        return;
    // Worked out from the old content width and offset, so it must come before the zoom and the
    // scroll change.
    const double anchor = WaveformZoom::pointerAnchor(scrollOffset_, content, viewportWidth_, event.location.x());
    setZoomLevel(zoom);
    reanchorScroll(anchor, lastAppliedZoom_, zoom);
    setLastAppliedZoom(zoom);
}

void WaveformViewport::updateViewportWidth(double width)
{
    if (!(std::abs(viewportWidth_ - width) > 1))
        return;
    setViewportWidth(width);
    // The zoom stays, so the content shrinks with the view. At zoom 4, going from 800 to 400
    // points lowers the last offset that fills the view from 2400 to 1200, and the stored one may
    // now lie beyond it.
    const double content = WaveformZoom::contentWidth(width, zoomLevel());
    setScrollOffset(WaveformZoom::clampOffset(scrollOffset_, content, width));
}

std::pair<double, double> WaveformViewport::visibleTimeRange(double duration) const
{
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoomLevel());
    // Before the canvas has measured itself the whole sample counts as visible.
    if (!(content > 0))
        return {0.0, duration};
    // With a width of 800, zoom 4 and offset 800, the content is 3200 points; 8 s of audio then
    // shows from 2 s to 4 s.
    const double start = std::max(scrollOffset_ / content * duration, 0.0);
    const double end = std::min((scrollOffset_ + viewportWidth_) / content * duration, duration);
    return {start, end};
}

std::pair<double, double> WaveformViewport::overviewViewport() const
{
    const double zoom = zoomLevel();
    if (!(viewportWidth_ > 0) || !(zoom > 0))
        return {0.0, 1.0};
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoom);
    const double width = std::min(viewportWidth_ / content, 1.0);
    // At zoom 4 the rectangle is 0.25 wide and starts at 0.75 at the latest. Below zoom 1 that
    // limit is negative, and the outer max gives 0.
    const double start = std::max(std::min(scrollOffset_ / content, 1.0 - viewportWidth_ / content), 0.0);
    return {start, width};
}

void WaveformViewport::scrollToOverviewFraction(double fraction)
{
    const double zoom = zoomLevel();
    if (!(viewportWidth_ > 0) || !(zoom > 0))
        return;
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoom);
    // Half the view is taken off to centre the fraction: 0.5 of 3200 points in a view of 800 gives
    // 1200. Fraction 0 gives -400, which the clamp has to bring back.
    const double target = std::clamp(fraction, 0.0, 1.0) * content - 0.5 * viewportWidth_;
    setScrollOffset(WaveformZoom::clampOffset(target, content, viewportWidth_));
}

double WaveformViewport::fractionAt(double x, double contentWidth) const
{
    // Divides by contentWidth, so the caller must pass one above zero.
    return std::clamp((x + scrollOffset_) / contentWidth, 0.0, 1.0);
}

void WaveformViewport::panBy(double translation, double contentWidth)
{
    // Holds follow() off until setIsDraggingScroll(false) is called; nothing here clears it.
    setIsDraggingScroll(true);
    setScrollOffset(WaveformZoom::clampOffset(scrollOffset_ - 0.5 * translation, contentWidth, viewportWidth_));
}

void WaveformViewport::centreOn(double position, ScrollAnimation animation)
{
    if (!(viewportWidth_ > 0))
        return;
    const double content = WaveformZoom::contentWidth(viewportWidth_, zoomLevel());
    animateScrollOffset(WaveformZoom::centredOffset(position, content, viewportWidth_), animation);
}

void WaveformViewport::follow(double position, double contentWidth)
{
    if (isDraggingScroll_)
        return;
    // Distance of the position from the view's left edge. In a view of 800 points the band runs
    // from 120 to 680, so a position at 700 is centred again.
    const double inView = position * contentWidth - scrollOffset_;
    if (inView > followBandEnd * viewportWidth_ || inView < followBandStart * viewportWidth_)
        animateScrollOffset(WaveformZoom::centredOffset(position, contentWidth, viewportWidth_),
                            ScrollAnimation::easeOut);
}
