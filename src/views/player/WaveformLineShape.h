#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

// The upper edge of a peak list as an open line, drawn stroked. Peaks are not clamped: a value
// of 1 reaches 45 % of the height above the centre line.
struct WaveformLineShape {
    QList<float> data;

    // Empty with fewer than two peaks. x runs from 0 (not the rectangle's left edge) to its width.
    QPainterPath path(const QRectF& rect) const;

    // Where peak i sits on the edge above (sign -1) or below (sign +1) the centre line.
    static QPointF point(const QList<float>& data, qsizetype i, const QRectF& rect, double sign);
};
