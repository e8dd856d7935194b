#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

// The editor's numbered cue marker: the number on a rounded badge, a downward triangle, a
// line down the whole height and an upward triangle at the foot; yellow, orange while dragged.
// It answers the pointer 8 points beyond its frame on every side.
struct CueMarkerWithLabel {
    static constexpr double triangleWidth = 10;
    static constexpr double triangleHeight = 6;
    static constexpr double lineWidth = 2;
    static constexpr double hitMargin = 8;

    int cueNumber = 1;
    bool isDragging = false;

    static QFont badgeFont();
    QColor color() const;
    QRectF badgeRect(double x) const;
    // The marker centred on x, the full `height` high.
    QRectF frame(double x, double height) const;
    void paint(QPainter& painter, double x, double height) const;
};
