#pragma once

#include <optional>

// The editor's zoom and scroll arithmetic, in points. The zoom factor runs from minZoom (the
// whole sample fits the viewport) to maxZoom and is kept as a slider position 0…1 on a
// logarithmic scale; the content is viewportWidth × zoom wide and scrolled by an offset that
// every function here keeps within [0, max(content − viewport, 0)].
namespace WaveformZoom {

inline constexpr double minZoom = 1.0;
inline constexpr double maxZoom = 500.0;
// One zoom-in or zoom-out step of the buttons and keys.
inline constexpr double stepFactor = 1.5;
// Zoom levels closer than this count as equal.
inline constexpr double zoomTolerance = 0.001;

double zoomLevel(double sliderValue);
// The slider position of a zoom factor, clamped to the range; 0 for a factor of 0 or less.
double sliderValue(double zoom);

double contentWidth(double viewportWidth, double zoom);
double clampOffset(double offset, double contentWidth, double viewportWidth);

// The offset that keeps `anchor` (a fraction of the content) at the same place in the view
// across a zoom change; without an anchor, or with one outside the view, the view's centre
// stays. Unchanged while the viewport has no width.
double reanchoredOffset(double scrollOffset, double viewportWidth, std::optional<double> anchor,
                        double oldZoom, double newZoom);

// The offset that puts `position` (a fraction of the content) in the middle of the view.
double centredOffset(double position, double contentWidth, double viewportWidth);

// A scroll-wheel pan: the larger of the two deltas (a tie takes the vertical one), two points
// per unit, positive deltas toward the start.
double pannedOffset(double scrollOffset, double deltaX, double deltaY, double contentWidth,
                    double viewportWidth);

// One step of a pinch or Ctrl+wheel zoom: 1.1 × for a negative vertical delta, 0.9 × otherwise,
// clamped to the range.
double gestureZoom(double deltaY, double zoom);

// The content fraction under the pointer at `locationX` (0…1 across the view).
double pointerAnchor(double scrollOffset, double contentWidth, double viewportWidth, double locationX);

} // namespace WaveformZoom
