#pragma once

#include <QList>

// One point of a waveform list as the canvas draws it: x in points of the visible area, and
// the smallest and largest value that falls there (equal for a single value).
struct PeakPoint {
    double x = 0;
    float low = 0;
    float high = 0;

    bool operator==(const PeakPoint&) const = default;
};

// The points of `values`, spread evenly over content `contentWidth` wide (the first at 0, the
// last at the far end) and scrolled by `offset`, that a view `viewWidth` wide shows, from the
// last one at or before its left edge to the first one at or after its right edge, so that
// lines run off its edges. Where more than two points share
// a device pixel, each pixel column keeps only its extremes: a paint costs the same at every
// zoom level.
QList<PeakPoint> visiblePeaks(const QList<float>& values, double contentWidth, double offset, double viewWidth,
                              double pixelRatio);
