/*
 * Picks the range of values the view touches and turns it into points in view coordinates. Sparse
 * values pass through one by one; dense ones are folded into the low and high of their device
 * column.
 */
#include "views/editor/canvas/VisiblePeaks.h"

#include <algorithm>
#include <cmath>

QList<PeakPoint> visiblePeaks(const QList<float>& values, double contentWidth, double offset, double viewWidth,
                              double pixelRatio)
{
    QList<PeakPoint> points;
    const qsizetype n = values.size();
    if (n < 2 || !(contentWidth > 0) || !(viewWidth > 0))
        return points;
    const double step = contentWidth / double(n - 1);
    // With a step of 10, offset 25 and a view 100 wide, the range runs from index 2 to 13.
    const auto first = qsizetype(std::clamp(std::floor(offset / step), 0.0, double(n - 1)));
    const auto last = qsizetype(std::clamp(std::ceil((offset + viewWidth) / step), 0.0, double(n - 1)));
    const double ratio = pixelRatio > 0 ? pixelRatio : 1.0;
    auto xOf = [&](qsizetype i) { return step * double(i) - offset; };

    // A view 100 wide at ratio 2 keeps up to 400 values as they are.
    if (double(last - first + 1) <= 2 * viewWidth * ratio) {
        points.reserve(last - first + 1);
        for (qsizetype i = first; i <= last; ++i)
            points.append({xOf(i), values[i], values[i]});
        return points;
    }
    points.reserve(qsizetype(viewWidth * ratio) + 4);
    // The first value can lie left of the view, so its column may be negative.
    double column = std::floor(xOf(first) * ratio);
    PeakPoint current{(column + 0.5) / ratio, values[first], values[first]};
    for (qsizetype i = first + 1; i <= last; ++i) {
        const double c = std::floor(xOf(i) * ratio);
        if (c != column) {
            points.append(current);
            column = c;
            current = {(c + 0.5) / ratio, values[i], values[i]};
            continue;
        }
        current.low = std::min(current.low, values[i]);
        current.high = std::max(current.high, values[i]);
    }
    // The loop appends a column when the next begins, so the last one is still pending here.
    points.append(current);
    return points;
}
