#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

// A peak list as a closed envelope mirrored about the rectangle's horizontal centre line:
// the upper edge left to right, then the lower edge back. Drawn filled.
struct WaveformShape {
    QList<float> data;

    // Empty with fewer than two peaks.
    QPainterPath path(const QRectF& rect) const;
};
