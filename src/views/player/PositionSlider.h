#pragma once

#include <QSlider>

// The transport bar's position slider. While playing, the thumb moves a pixel at a time (for a
// short sample at every frame): a move repaints only the span from the thumb's last painted
// place to its new one, in the style whose drawing of the value is known to stay within that
// span. Anything else repaints the whole slider.
class PositionSlider : public QSlider {
    Q_OBJECT
public:
    explicit PositionSlider(QWidget* parent = nullptr);

    // Where the thumb is drawn at the current value.
    QRect handleRect() const;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The thumb's place at the last paint; empty until the first.
    QRect drawnHandle_;
};
