#include "views/editor/canvas/MiniWaveformShape.h"
#include "views/editor/canvas/StereoWaveformPainter.h"
#include "views/editor/canvas/VisiblePeaks.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

QList<QPointF> vertices(const QPainterPath& path)
{
    QList<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.append(path.elementAt(i));
    return out;
}

TEST(WaveformDrawingTest, MiniShapeMirrorsThePeaksOneStepShortOfTheEdge)
{
    EXPECT_TRUE(MiniWaveformShape{}.path(QRectF(0, 0, 100, 20)).isEmpty());
    // Laid out from 0, 0 whatever the rectangle's corner; a value of 1 reaches 90 % of the half,
    // and the last value lies one step (100 / 2) short of the right edge.
    const QList<QPointF> shape = vertices(MiniWaveformShape{{0.0f, 1.0f}}.path(QRectF(50, 50, 100, 20)));
    const QList<QPointF> expected{{0, 10}, {50, 1}, {50, 19}, {0, 10}};
    EXPECT_EQ(shape, expected);
    // One value: a vertical stroke at x = 0.
    for (const QPointF& p : vertices(MiniWaveformShape{{0.5f}}.path(QRectF(0, 0, 100, 20))))
        EXPECT_EQ(p.x(), 0);
}

TEST(WaveformDrawingTest, VisiblePeaksAreExactWhenSparseAndKeepTheExtremesWhenDense)
{
    // Five values over 400 points of content, 100 apart; a 150-point view at 120 shows the
    // value at 200, and the lines run on to the values at 100 and 300.
    const QList<float> five{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    const QList<PeakPoint> sparse = visiblePeaks(five, 400, 120, 150, 1);
    const QList<PeakPoint> expected{{-20, 0.2f, 0.2f}, {80, 0.3f, 0.3f}, {180, 0.4f, 0.4f}};
    EXPECT_EQ(sparse, expected);

    // 20000 values in a 100-point view: one point a pixel column with its smallest and largest.
    QList<float> dense(20000);
    for (int i = 0; i < dense.size(); ++i)
        dense[i] = float((i * 7919) % 1000) / 1000.0f;
    dense[12345] = 2.0f;
    dense[777] = -1.0f;
    const QList<PeakPoint> columns = visiblePeaks(dense, 100, 0, 100, 1);
    EXPECT_LE(columns.size(), 101);
    float highest = 0;
    float lowest = 1;
    for (const PeakPoint& p : columns) {
        highest = std::max(highest, p.high);
        lowest = std::min(lowest, p.low);
    }
    EXPECT_EQ(highest, 2.0f);
    EXPECT_EQ(lowest, -1.0f);

    EXPECT_TRUE(visiblePeaks({0.5f}, 100, 0, 100, 1).isEmpty());
    EXPECT_TRUE(visiblePeaks(five, 0, 0, 100, 1).isEmpty());
}

class StereoPainterTest : public ::testing::Test {
protected:
    StereoWaveformData data;
    StereoWaveformPainter painter;
    const StereoWaveformPainter::Colors colors{Qt::cyan, QColor(255, 128, 0), Qt::darkGray, Qt::blue, Qt::gray};

    StereoPainterTest()
    {
        // Left at half height, right silent, signed values all above the centre line.
        data.left = QList<float>(200, 0.5f);
        data.right = QList<float>(200, 0.0f);
        data.leftSigned = QList<float>(200, 0.5f);
        data.rightSigned = QList<float>(200, 0.0f);
        data.isStereo = true;
        painter.setData(&data, 1);
    }

    QImage paint(std::optional<double> progress, std::optional<double> window)
    {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, {200, 100, 0, 200}, progress, window, colors, 1);
        return image;
    }
};

TEST_F(StereoPainterTest, EnvelopeOrDetailLinesWithThePlayedPartTinted)
{
    const std::vector<std::pair<std::optional<double>, bool>> windows{
        {std::nullopt, false}, {0.15, true}, {0.1500001, false}, {0.01, true},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& [window, detailed] : windows)
        EXPECT_EQ(StereoWaveformPainter::isDetailed(window), detailed);

    // Envelope: the left channel's band reaches 0.45 × 0.5 of the height each side of the centre.
    const QImage envelope = paint(std::nullopt, std::nullopt);
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_NE(envelope.pixel(50, 30), white); // 50 − 22.5 = 27.5 < 30
    EXPECT_NE(envelope.pixel(50, 70), white);
    EXPECT_EQ(envelope.pixel(50, 20), white);
    EXPECT_EQ(envelope.pixel(50, 80), white);

    // Played to the middle: the left half is drawn stronger, the right half as before.
    const QImage played = paint(0.5, std::nullopt);
    EXPECT_EQ(played.pixel(150, 40), envelope.pixel(150, 40));
    EXPECT_LT(qRed(played.pixel(50, 40)), qRed(envelope.pixel(50, 40)));

    // Detail: a line 1.5 points thick at 22.5 above the centre, nothing below the centre.
    const QImage detail = paint(std::nullopt, 0.1);
    EXPECT_NE(detail.pixel(50, 27), white);
    EXPECT_EQ(detail.pixel(50, 35), white);
    EXPECT_EQ(detail.pixel(50, 70), white);
}

} // namespace
