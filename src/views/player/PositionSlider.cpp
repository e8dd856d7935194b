#include "views/player/PositionSlider.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// Fusion draws the value as the thumb and the groove's filled part up to the thumb's leading
// edge; a pixel more on either side covers its antialiased rim.
constexpr int spare = 2;

} // namespace

PositionSlider::PositionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
}

QRect PositionSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void PositionSlider::sliderChange(SliderChange change)
{
    // A user's drag shows the thumb pressed; it repaints whole, as does every other change.
    if (change != SliderValueChange || drawnHandle_.isEmpty() || isSliderDown() || orientation() != Qt::Horizontal
        || style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        QSlider::sliderChange(change);
        return;
    }
    const QRect span = drawnHandle_.united(handleRect());
    update(QRect(span.left() - spare, 0, span.width() + 2 * spare, height()));
}

void PositionSlider::paintEvent(QPaintEvent* event)
{
    drawnHandle_ = handleRect();
    QSlider::paintEvent(event);
}
