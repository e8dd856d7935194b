#pragma once

#include <QScrollBar>

// A scroll bar that paints itself in bands a few dozen lines tall. Qt's raster engine hands a
// fill of a gradient or a see-through colour over more than about a hundred lines to its
// thread pool in slices and waits for all of them: a long list's scroll bar, repainted at every
// scroll step, made each frame wait several times for other threads, for long on a busy
// machine. Clipped to bands, the same pixels are painted on the painting thread alone.
class BandedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    // The raster engine paints a fill of up to 95 spans (lines, for a plain rectangle) itself.
    static constexpr int bandHeight = 64;

    explicit BandedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
