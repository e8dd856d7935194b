/*
 * Converts between slider position, zoom factor and scroll offset with plain functions that keep
 * no state. Callers pass in the current values and store the result. Zooming and panning both end
 * in clampOffset, so the view cannot leave the content.
 */
#include "views/editor/geometry/WaveformZoom.h"

#include <algorithm>
#include <cmath>

namespace WaveformZoom {

double zoomLevel(double sliderValue)
{
    // Equal slider steps multiply the zoom equally: 0 gives 1, 0.5 gives about 22.4 and 1 gives
    // 500.
    return minZoom * std::pow(maxZoom / minZoom, sliderValue);
}

double sliderValue(double zoom)
{
    // Written as a negation so that NaN also returns 0.
    if (!(zoom > 0) || !(minZoom < maxZoom))
        return 0;
    const double clamped = std::clamp(zoom, minZoom, maxZoom);
    return std::log(clamped / minZoom) / std::log(maxZoom / minZoom);
}

double contentWidth(double viewportWidth, double zoom)
{
    return viewportWidth * zoom;
}

double clampOffset(double offset, double contentWidth, double viewportWidth)
{
    // Content narrower than the viewport gives an upper limit of 0, which pins it to the start.
    return std::min(std::max(contentWidth - viewportWidth, 0.0), std::max(offset, 0.0));
}

double reanchoredOffset(double scrollOffset, double viewportWidth, std::optional<double> anchor,
                        double oldZoom, double newZoom)
{
    if (!(viewportWidth > 0))
        return scrollOffset;
    const double oldWidth = viewportWidth * oldZoom;
    const double newWidth = viewportWidth * newZoom;
    const double start = scrollOffset / oldWidth;
    const double end = (scrollOffset + viewportWidth) / oldWidth;
    double position = (start + end) / 2;
    double placeInView = 0.5;
    // With a viewport of 1000, offset 0, zoom 1 to 2 and anchor 0.25, placeInView is 0.25 and the
    // new offset is 2000 × 0.25 − 250 = 250.
    if (anchor && start <= *anchor && *anchor <= end) {
        position = *anchor;
        placeInView = (*anchor - start) / (end - start);
    }
    return clampOffset(newWidth * position - placeInView * viewportWidth, newWidth, viewportWidth);
}

double centredOffset(double position, double contentWidth, double viewportWidth)
{
    return clampOffset(position * contentWidth - viewportWidth / 2, contentWidth, viewportWidth);
}

double pannedOffset(double scrollOffset, double deltaX, double deltaY, double contentWidth,
                    double viewportWidth)
{
    const double delta = std::abs(deltaY) < std::abs(deltaX) ? deltaX : deltaY;
    return clampOffset(scrollOffset - 2 * delta, contentWidth, viewportWidth);
}

double gestureZoom(double deltaY, double zoom)
{
    const double factor = deltaY < 0 ? 1.1 : 0.9;
    return std::clamp(factor * zoom, minZoom, maxZoom);
}

double pointerAnchor(double scrollOffset, double contentWidth, double viewportWidth, double locationX)
{
    // The left edge's fraction plus the pointer's share of the visible fraction; the result can
    // serve as the anchor of reanchoredOffset.
    return scrollOffset / contentWidth + (viewportWidth / contentWidth) * locationX;
}

} // namespace WaveformZoom
