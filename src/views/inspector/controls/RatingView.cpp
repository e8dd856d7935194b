/*
 * Draws a row of stars and turns a left click on one into a new rating. starRect gives the
 * geometry for both painting and hit-testing, scaled by the font's height. setRating repaints
 * without a signal, while a click also emits ratingChanged, so a listener may write the value back
 * without starting a loop.
 */
#include "views/inspector/controls/RatingView.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include <QMouseEvent>
#include <QPainter>

RatingView::RatingView(int rating, QWidget* parent) : QWidget(parent), rating_(rating)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int RatingView::ratingAfterClick(int rating, int star) { return rating == star ? 0 : star; }

void RatingView::setRating(int rating)
{
    if (rating_ == rating)
        return;
    rating_ = rating;
    update();
}

int RatingView::starSide() const { return QFontMetrics(font()).height(); }

QRect RatingView::starRect(int star) const
{
    const int side = starSide();
    // Stars count from 1 and are centred vertically. With a side of 16, star 3 starts at 2 * (16 +
    // 2) = 36.
    return {(star - 1) * (side + spacing), (height() - side) / 2, side, side};
}

QSize RatingView::sizeHint() const
{
    const int side = starSide();
    // Gaps lie only between stars: a side of 16 gives 5 * 16 + 4 * 2 = 88 wide.
    return {starCount * side + (starCount - 1) * spacing, side};
}

void RatingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor filled = colorFromName(QStringLiteral("yellow"));
    for (int star = 1; star <= starCount; ++star) {
        const bool on = star <= rating_;
        const QRect box = starRect(star);
        painter.drawPixmap(box.topLeft(),
                           SymbolIcons::pixmap(on ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                               box.size(), on ? filled : secondaryColor(), devicePixelRatioF()));
    }
}

void RatingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    for (int star = 1; star <= starCount; ++star) {
        // The hit area takes in the gap to the star's right and 2 pixels above and below, so a
        // click between two stars counts for the left one.
        if (!starRect(star).adjusted(0, -2, spacing, 2).contains(event->position().toPoint()))
            continue;
        rating_ = ratingAfterClick(rating_, star);
        update();
        emit ratingChanged(rating_);
        return;
    }
}
