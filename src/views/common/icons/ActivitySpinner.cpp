/*
 * Draws a ring of ticks whose opacity falls with age, leaving the painter's state as it found it.
 */
#include "views/common/icons/ActivitySpinner.h"

#include <QPainter>

#include <cmath>
#include <numbers>

void paintActivitySpinner(QPainter& painter, const QRectF& frame, int step, const QColor& color)
{
    const double outer = std::min(frame.width(), frame.height()) / 2;
    if (outer <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.center());
    QColor tick = color;
    const double alpha = color.alphaF();
    for (int i = 0; i < activitySpinnerSteps; ++i) {
        // Steps since tick i was the newest. Adding the count before the second remainder keeps it
        // in 0 to 11: step 0 with i 11 gives -11, then 1. Opacity factors run from 0.85 down to
        // 0.25.
        const int age = ((step - i) % activitySpinnerSteps + activitySpinnerSteps) % activitySpinnerSteps;
        tick.setAlphaF(float(alpha * (0.85 - 0.6 * age / (activitySpinnerSteps - 1))));
        painter.setPen(QPen(tick, outer * 3 / 14, Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * std::numbers::pi * i / activitySpinnerSteps;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * outer * 0.5, direction * outer);
    }
    painter.restore();
}
