/*
 * Checks the geometry and text behind the player views without opening a window. Paths, marker
 * rectangles and the played clip are compared as exact numbers; one last test paints bars into an
 * image and reads its pixels back, tying the clip rectangle to what is drawn.
 */
#include "views/player/CuePointMarker.h"
#include "views/player/FormatTime.h"
#include "views/player/SamplePlayerLayers.h"
#include "views/player/WaveformBarsView.h"
#include "views/player/WaveformLineShape.h"
#include "views/player/WaveformShape.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Keeps each element's coordinates and drops its type. A closed subpath ends with a line to its
// start, so its first point appears again at the end of the list.
QList<QPointF> points(const QPainterPath& path)
{
    QList<QPointF> result;
    for (int i = 0; i < path.elementCount(); ++i)
        result.append(path.elementAt(i));
    return result;
}

TEST(FormatTime, TruncatesToWholeSecondsWithoutAnHourField)
{
    // Seconds are cut, not rounded, and minutes run past 59: 3725.99 becomes 3725 = 62 * 60 + 5,
    // hence "62:05".
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"}, {59.9, "0:59"}, {60, "1:00"}, {3600, "60:00"}, {3725.99, "62:05"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatTime(seconds), text) << seconds;
}

TEST(WaveformShapes, EnvelopeIsTheMirroredClosedOutline)
{
    // Fewer than two peaks give no span to spread across the width, so the path stays empty.
    EXPECT_TRUE(WaveformShape{{}}.path({0, 0, 100, 40}).isEmpty());
    EXPECT_TRUE(WaveformShape{{0.7f}}.path({0, 0, 100, 40}).isEmpty());
    EXPECT_TRUE(WaveformLineShape{{0.7f}}.path({0, 0, 100, 40}).isEmpty());

    // A full peak reaches 0.45 of the height from the centre: 20 - 18 = 2 above and 20 + 18 = 38
    // below.
    const QPainterPath square = WaveformShape{{1, 1}}.path({0, 0, 100, 40});
    EXPECT_EQ(points(square),
              (QList<QPointF>{{0, 2}, {100, 2}, {100, 38}, {0, 38}, {0, 2}}));

    // x starts at 0 whatever the rectangle's origin; y follows its centre. Peaks are not clamped.
    const QPainterPath shifted = WaveformShape{{0, 0.5f, 2}}.path({30, 10, 200, 100});
    // The centre is 10 + 50 = 60 and a peak of 1 spans 45, so 0.5 gives 60 - 22.5 = 37.5 and 2
    // gives 60 - 90 = -30, outside the rectangle.
    EXPECT_EQ(points(shifted), (QList<QPointF>{{0, 60}, {100, 37.5}, {200, -30}, {200, 150},
                                               {100, 82.5}, {0, 60}}));
    EXPECT_EQ(points(WaveformLineShape{{0, 0.5f, 2}}.path({30, 10, 200, 100})),
              (QList<QPointF>{{0, 60}, {100, 37.5}, {200, -30}}));
}

TEST(WaveformShapes, CueMarkerHeadAndLineStraddleTheCue)
{
    const QRectF frame = CuePointMarker::frame(50, 40);
    EXPECT_EQ(frame, QRectF(46, 0, 8, 40));
    // Head and line share the centre 49.5, half a unit left of the cue at 50; the line takes the
    // 34 units left under the 6-unit head.
    EXPECT_EQ(CuePointMarker::headRect(frame), QRectF(45.5, 0, 8, 6));
    EXPECT_EQ(CuePointMarker::lineRect(frame), QRectF(49, 6, 1, 34));
}

TEST(WaveformShapes, OnlyThePlayedPartIsColoured)
{
    const QRectF rect(0, 0, 200, 40);
    struct Case {
        double progress;
        bool isPlaying;
        std::optional<QRectF> clip;
    };
    // No clip at all, rather than an empty one, is expected when stopped or at progress 0;
    // otherwise its width is progress times 200.
    const Case cases[] = {{0.5, false, std::nullopt},
                          {0, true, std::nullopt},
                          {0.25, true, QRectF(0, 0, 50, 40)},
                          {1, true, QRectF(0, 0, 200, 40)}};
    for (const Case& c : cases)
        EXPECT_EQ((WaveformBarsView{{1, 1}, c.progress, c.isPlaying}.playedClip(rect)), c.clip)
            << c.progress << " " << c.isPlaying;

    // Drawn: accent pixels lie left of the playback position only.
    auto accentColumns = [&](double progress, bool isPlaying) {
        // Row 20 is the middle of the 40-pixel image, where full-height bars must show.
        QImage image(200, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        SamplePlayerLayers().paintWaveform(painter, WaveformBarsView{{1, 1, 1, 1}, progress, isPlaying}, rect,
                                           Qt::black, Qt::red);
        painter.end();
        QList<int> columns;
        for (int x = 0; x < 200; ++x)
            if (image.pixelColor(x, 20) == QColor(Qt::red))
                columns.append(x);
        return columns;
    };
    EXPECT_TRUE(accentColumns(0.5, false).isEmpty());
    EXPECT_TRUE(accentColumns(0, true).isEmpty());
    const QList<int> half = accentColumns(0.5, true);
    ASSERT_FALSE(half.isEmpty());
    EXPECT_EQ(half.first(), 0);
    // 0.5 * 200 = 100 is the first unplayed column, so the last accent one is 99.
    EXPECT_EQ(half.last(), 99);
    EXPECT_EQ(accentColumns(1, true).size(), 200);
}

} // namespace
