#include "views/common/style/PaintBands.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <gtest/gtest.h>

#include <string>

namespace paint_bands_test {
namespace {

constexpr QSize area(200, 300);

// A see-through pattern in which every line and column differs: a band drawn from the wrong
// place shows.
QPixmap pattern(double ratio)
{
    QImage image(area * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba((x * 7) & 255, (y * 5) & 255, (x + y) & 255, 96 + (x * y) % 128)));
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QImage painted(const QRegion& region, double ratio, bool banded)
{
    QImage target(area * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    target.fill(QColor(40, 90, 160));
    const QPixmap pixmap = pattern(ratio);
    QPainter painter(&target);
    painter.setClipRegion(region);
    if (banded)
        drawPixmapInBands(painter, region, pixmap);
    else
        painter.drawPixmap(0, 0, pixmap);
    return target;
}

// The whole area, a strip across several bands, and a playing frame's few strips and a box, at
// whole and fractional pixel ratios: drawn in bands, the pixmap leaves what it leaves drawn
// whole through the same clip.
TEST(PaintBands, APixmapDrawnInBandsLeavesWhatItLeavesDrawnWhole)
{
    QRegion strips(QRect(97, 0, 8, 300));
    strips += QRect(10, 250, 49, 12);
    strips += QRect(150, 3, 20, 130);
    for (double ratio : {1.0, 2.0, 3.0, 1.5}) {
        for (const QRegion& region : {QRegion(QRect(QPoint(), area)), QRegion(97, 0, 8, 300), strips}) {
            SCOPED_TRACE("ratio " + std::to_string(ratio) + ", " + std::to_string(region.rectCount()) + " rects");
            const QImage whole = painted(region, ratio, false);
            EXPECT_EQ(painted(region, ratio, true), whole);
        }
    }
}

} // namespace
} // namespace paint_bands_test
