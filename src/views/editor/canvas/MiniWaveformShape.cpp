/*
 * Traces the peaks left to right above the centre and back below it, closing one fillable outline;
 * without data the path is empty.
 */
#include "views/editor/canvas/MiniWaveformShape.h"

QPainterPath MiniWaveformShape::path(const QRectF& rect) const
{
    QPainterPath path;
    const qsizetype n = data.size();
    if (n == 0)
        return path;
    const double step = rect.width() / double(n);
    const double mid = rect.height() * 0.5;
    path.moveTo(0, mid);
    // At height 40, a value of 0.5 lies at 20 - 9 = 11, mirrored at 29.
    for (qsizetype i = 0; i < n; ++i)
        path.lineTo(step * double(i), mid - mid * 0.9 * double(data[i]));
    for (qsizetype i = n - 1; i >= 0; --i)
        path.lineTo(step * double(i), mid + mid * 0.9 * double(data[i]));
    path.closeSubpath();
    return path;
}
