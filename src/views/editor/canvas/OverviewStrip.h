#pragma once

#include <QPixmap>
#include <QWidget>

class WaveformEditorState;

// The strip over the zoomed waveform: the whole sample's left channel, the playhead, and the
// visible window as an accent rectangle (at least 8 points wide). Pressing or dragging on it
// centres the view on the pointer.
class OverviewStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 4;
    static constexpr double smallestWindow = 8;

    explicit OverviewStrip(WaveformEditorState* state, QWidget* parent = nullptr);

    // The visible window's rectangle in this widget's coordinates.
    QRectF windowRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void scrollTo(double x);
    void paintWaveform(QPainter& painter);
    void positionMoved();

    WaveformEditorState* state_;
    quint64 dataVersion_ = 0;
    // Where the last paint put the playing position: a move repaints that line and the new one.
    double drawnProgressX_ = -1;
    // The waveform, drawn again only when the data or the size changes.
    QPixmap waveform_;
    quint64 drawnVersion_ = 0;
};
