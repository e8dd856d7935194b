/*
 * Paints a three-quarter arc and turns it by a timer that the show and hide events start and stop.
 */
#include "views/sheets/BusyIndicator.h"

#include "views/common/style/ColorNames.h"

#include <QPainter>

BusyIndicator::BusyIndicator(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter)
{
    setFixedSize(diameter, diameter);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve ticks of 50 ms make a full turn, 600 ms in all.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max<qreal>(1.5, diameter_ / 8.0);
    painter.setPen(QPen(secondaryColor(), pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc counts in sixteenths of a degree, counterclockwise; the minus makes the arc turn
    // clockwise.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent*) { timer_.start(); }

void BusyIndicator::hideEvent(QHideEvent*) { timer_.stop(); }
