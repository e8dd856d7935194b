#include "views/common/style/PaintBands.h"

#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

constexpr int bandLines = 64;

int bandHeight(double pixelRatio)
{
    return std::max(1, int(bandLines / pixelRatio));
}

} // namespace

void fillInBands(QPainter& painter, const QRect& area, const QColor& color, double pixelRatio)
{
    const int band = bandHeight(pixelRatio);
    for (int top = area.top(); top <= area.bottom(); top += band)
        painter.fillRect(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)), color);
}

void drawPixmapInBands(QPainter& painter, const QRegion& region, const QPixmap& pixmap)
{
    const double ratio = pixmap.devicePixelRatio();
    // At a fractional ratio a band's edge would fall inside a device pixel.
    if (ratio != std::floor(ratio)) {
        painter.drawPixmap(0, 0, pixmap);
        return;
    }
    const int scale = int(ratio);
    const int band = bandHeight(ratio);
    // The region's rectangles do not overlap: each band meets the clip in one span per line.
    for (const QRect& rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += band) {
            const QRect part(rect.left(), top, rect.width(), std::min(band, rect.bottom() + 1 - top));
            painter.drawPixmap(part.topLeft(), pixmap,
                               QRect(part.topLeft() * scale, part.size() * scale));
        }
    }
}
