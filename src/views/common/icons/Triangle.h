#pragma once

#include <QPainterPath>
#include <QRectF>

// The head of a cue marker: base along the top edge, point at the bottom centre.
struct Triangle {
    static QPainterPath path(const QRectF& rect);
};
