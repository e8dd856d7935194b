/*
 * Closes WaveformLineShape's upper edge into an outline by adding the same peaks mirrored below
 * the centre line.
 */
#include "views/player/WaveformShape.h"

#include "views/player/WaveformLineShape.h"

QPainterPath WaveformShape::path(const QRectF& rect) const
{
    QPainterPath path = WaveformLineShape{data}.path(rect);
    if (path.isEmpty())
        return path;
    // Runs last to first so that the outline does not cross itself.
    for (qsizetype i = data.size() - 1; i >= 0; --i)
        path.lineTo(WaveformLineShape::point(data, i, rect, +1));
    path.closeSubpath();
    return path;
}
