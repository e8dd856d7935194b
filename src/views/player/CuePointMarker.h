#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The yellow marker of one cue point: a downward triangle on top of a thin line, the whole
// drawn half a point left of the cue's position so the 1-point line straddles it.
struct CuePointMarker {
    static constexpr double headWidth = 8;
    static constexpr double headHeight = 6;

    // The marker's frame: as wide as its head, `height` high, centred on x.
    static QRectF frame(double x, double height);
    static QRectF headRect(const QRectF& frame);
    static QRectF lineRect(const QRectF& frame);
    static void paint(QPainter& painter, const QRectF& frame, const QColor& yellow);
};
