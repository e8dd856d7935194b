/*
 * Works out a cue marker's geometry and paints it. The head and line are both derived from the
 * frame's centre, so paint needs only the frame.
 */
#include "views/player/CuePointMarker.h"

#include "views/common/icons/Triangle.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr double shift = -0.5;
}

QRectF CuePointMarker::frame(double x, double height)
{
    return {x - headWidth / 2, 0, headWidth, height};
}

QRectF CuePointMarker::headRect(const QRectF& frame)
{
    return {frame.center().x() - headWidth / 2 + shift, frame.top(), headWidth, headHeight};
}

QRectF CuePointMarker::lineRect(const QRectF& frame)
{
    // A frame shorter than the head gets a line of zero height, not a negative one.
    return {frame.center().x() - 0.5 + shift, frame.top() + headHeight, 1,
            std::max(0.0, frame.height() - headHeight)};
}

void CuePointMarker::paint(QPainter& painter, const QRectF& frame, const QColor& yellow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(Triangle::path(headRect(frame)), yellow);
    QColor line = yellow;
    line.setAlphaF(0.7f);
    painter.fillRect(lineRect(frame), line);
    painter.restore();
}
