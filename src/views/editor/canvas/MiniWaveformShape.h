#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

// The overview strip's waveform: peaks mirrored about the horizontal centre, a value of 1
// reaching 90 % of the half height. The path lies in the shape's own space (from 0, 0, not the
// rectangle's corner) and its last point is one step short of the right edge. Drawn filled.
struct MiniWaveformShape {
    QList<float> data;

    QPainterPath path(const QRectF& rect) const;
};
