#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The indeterminate progress indicator: twelve ticks around a circle, the newest darkest. Its
// owner advances `step` every activitySpinnerInterval milliseconds while work goes on.
constexpr int activitySpinnerSteps = 12;
constexpr int activitySpinnerInterval = 80;

// Draws the spinner centred in `frame`, as large as its shorter side.
void paintActivitySpinner(QPainter& painter, const QRectF& frame, int step, const QColor& color);
