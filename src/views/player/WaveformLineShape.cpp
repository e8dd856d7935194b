/*
 * Turns peaks into evenly spaced points about the centre line and joins them into an open path.
 */
#include "views/player/WaveformLineShape.h"

QPointF WaveformLineShape::point(const QList<float>& data, qsizetype i, const QRectF& rect, double sign)
{
    // Needs at least two peaks, since one would divide by zero; five peaks across a width of 100
    // lie 25 apart.
    const double step = rect.width() / double(data.size() - 1);
    const double amplitude = 0.45 * rect.height();
    return {step * double(i), rect.center().y() + sign * amplitude * double(data[i])};
}

QPainterPath WaveformLineShape::path(const QRectF& rect) const
{
    QPainterPath path;
    if (data.size() < 2)
        return path;
    path.moveTo(point(data, 0, rect, -1));
    for (qsizetype i = 1; i < data.size(); ++i)
        path.lineTo(point(data, i, rect, -1));
    return path;
}
