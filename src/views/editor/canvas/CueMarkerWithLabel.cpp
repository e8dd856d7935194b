/*
 * Measures and paints a numbered cue marker, with x as its centre line and y = 0 at its top.
 * badgeRect() measures the number; frame() and paint() both build on it, so the area reserved for
 * a marker matches what is drawn. paint() stacks the badge, head, line and foot downwards from
 * there.
 */
#include "views/editor/canvas/CueMarkerWithLabel.h"

#include "views/common/icons/Triangle.h"
#include "views/common/style/ColorNames.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr double badgePaddingX = 3;
constexpr double badgePaddingY = 1;
constexpr double badgeRadius = 2;
}

QFont CueMarkerWithLabel::badgeFont()
{
    QFont font;
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QColor CueMarkerWithLabel::color() const
{
    return colorFromName(isDragging ? QStringLiteral("orange") : QStringLiteral("yellow"));
}

QRectF CueMarkerWithLabel::badgeRect(double x) const
{
    const QFontMetricsF metrics(badgeFont());
    const QString text = QString::number(cueNumber);
    const double width = metrics.horizontalAdvance(text) + 2 * badgePaddingX;
    const double height = metrics.height() + 2 * badgePaddingY;
    return {x - width / 2, 0, width, height};
}

QRectF CueMarkerWithLabel::frame(double x, double height) const
{
    // A text 3 wide gives a badge of 9, so the triangle's 10 counts; a text 12 wide gives 18.
    const double width = std::max(badgeRect(x).width(), triangleWidth);
    return {x - width / 2, 0, width, height};
}

void CueMarkerWithLabel::paint(QPainter& painter, double x, double height) const
{
    const QColor marker = color();
    const QRectF badge = badgeRect(x);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath rounded;
    rounded.addRoundedRect(badge, badgeRadius, badgeRadius);
    painter.fillPath(rounded, marker);
    painter.setFont(badgeFont());
    painter.setPen(Qt::black);
    painter.drawText(badge, Qt::AlignCenter, QString::number(cueNumber));

    const double top = badge.bottom();
    const QRectF head(x - triangleWidth / 2, top, triangleWidth, triangleHeight);
    painter.fillPath(Triangle::path(head), marker);
    // The foot stops at the head when there is little room. With the head ending at 20, a height
    // of 100 puts the foot at 94 and the line is 74 long; a height of 22 puts it at 20 and the
    // line has no length.
    const double footTop = std::max(head.bottom(), height - triangleHeight);
    QColor line = marker;
    line.setAlphaF(0.8f);
    painter.fillRect(QRectF(x - lineWidth / 2, head.bottom(), lineWidth, std::max(0.0, footTop - head.bottom())), line);
    // The foot points up: the head's triangle turned about its centre.
    const QRectF foot(x - triangleWidth / 2, footTop, triangleWidth, triangleHeight);
    QTransform turn;
    // Points pass through these steps in reverse: centre to the origin, half turn, and back.
    turn.translate(foot.center().x(), foot.center().y());
    turn.rotate(180);
    turn.translate(-foot.center().x(), -foot.center().y());
    painter.fillPath(turn.map(Triangle::path(foot)), marker);
    painter.restore();
}
