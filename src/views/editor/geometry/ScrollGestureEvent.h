#pragma once

#include <QPointF>
#include <Qt>

// One scroll-wheel or pinch step over the waveform, as the canvas hands it to the editor.
struct ScrollGestureEvent {
    double deltaX = 0;
    // For a pinch: −50 × the magnification, so spreading the fingers zooms in.
    double deltaY = 0;
    // The pointer's place in the view, each coordinate 0…1 from the top-left corner.
    QPointF location{0.5, 0.5};
    bool isPinch = false;
    Qt::KeyboardModifiers modifiers;
};
