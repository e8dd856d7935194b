#pragma once

class QColor;
class QPainter;
class QPixmap;
class QRect;
class QRegion;

// Qt's raster engine hands a blend of more than about a hundred lines to its thread pool in
// slices and waits for them: for a repaint of a few narrow strips (a playhead, a time readout)
// the hand-over costs more than the blend. These blend in bands of at most 64 device lines, on
// the painting thread alone, to the same pixels.

// Fills `area` with `color`.
void fillInBands(QPainter& painter, const QRect& area, const QColor& color, double pixelRatio);
// Draws `pixmap`, which lies over the painted widget at its origin, where `region` is.
void drawPixmapInBands(QPainter& painter, const QRegion& region, const QPixmap& pixmap);
