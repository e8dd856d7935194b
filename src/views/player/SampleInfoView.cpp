/*
 * Draws two lines of text: the sample's name, and below it the duration followed by an optional
 * slice badge. Geometry is computed afresh from the fonts and the state's texts, so sizeHint(),
 * badgeRect() and the painting agree without stored rectangles. When the state reports a change,
 * the view asks for both a new layout and a repaint.
 */
#include "views/player/SampleInfoView.h"

#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"
#include "views/player/FloatingPlayerState.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int nameToDetailsGap = 2;
constexpr int badgeGap = 4;
constexpr int badgePadX = 4;
constexpr int badgePadY = 1;
}

SampleInfoView::SampleInfoView(FloatingPlayerState* model, QWidget* parent) : QWidget(parent), model_(model)
{
    connect(model_, &FloatingPlayerState::changed, this, [this] {
        // The size hint depends on the texts; update() is still needed when the new size comes out
        // the same.
        updateGeometry();
        update();
    });
}

QFont SampleInfoView::nameFont() const
{
    QFont f = font();
    f.setWeight(QFont::Medium);
    return f;
}

QFont SampleInfoView::captionFont() const
{
    return TextStyles::captionFont(font());
}

QFont SampleInfoView::caption2Font() const
{
    return TextStyles::caption2Font(font());
}

QRect SampleInfoView::durationRect() const
{
    const QFontMetrics metrics(captionFont());
    const int top = QFontMetrics(nameFont()).height() + nameToDetailsGap;
    // The width is that of the full text; painting cuts it to the view.
    return {0, top, metrics.horizontalAdvance(model_->durationText()), metrics.height()};
}

QRect SampleInfoView::badgeRect() const
{
    const auto badge = model_->sliceBadgeText();
    if (!badge)
        return {};
    const QRect duration = durationRect();
    const QFontMetrics metrics(caption2Font());
    const int h = metrics.height() + 2 * badgePadY;
    // QRect::right() is the last column inside, hence the + 1: a duration 30 wide ends at 29 and
    // the badge starts at 34. Its height follows its own font plus padding, centred on the
    // duration's line.
    return {duration.right() + 1 + badgeGap, duration.center().y() - h / 2 + 1,
            metrics.horizontalAdvance(*badge) + 2 * badgePadX, h};
}

QSize SampleInfoView::sizeHint() const
{
    const int nameWidth = QFontMetrics(nameFont()).horizontalAdvance(model_->nameText());
    const QRect duration = durationRect();
    const QRect badge = badgeRect();
    const int secondLine = badge.isEmpty() ? duration.width() : badge.right() + 1;
    const int height = duration.bottom() + 1;
    // Without a badge the empty rectangle's bottom() is -1, which adds 0 here; with one, a badge
    // reaching below the duration line raises the height.
    return {std::max(nameWidth, secondLine), std::max(height, badge.bottom() + 1)};
}

QString SampleInfoView::shownName() const
{
    return TextStyles::fitted(QFontMetrics(nameFont()), model_->nameText(), Qt::ElideMiddle, width());
}

void SampleInfoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(nameFont());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics nameMetrics(nameFont());
    painter.drawText(QRect(0, 0, width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownName());

    painter.setFont(captionFont());
    painter.setPen(secondaryColor());
    // A reason the file cannot be read may be longer than the room beside the transport.
    painter.drawText(durationRect().intersected(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                     TextStyles::fitted(QFontMetrics(captionFont()), model_->durationText(), Qt::ElideRight, width()));

    if (const auto badge = model_->sliceBadgeText()) {
        const QRect frame = badgeRect();
        QColor fill = colorFromName(QStringLiteral("yellow"));
        fill.setAlphaF(0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(frame), frame.height() / 2.0, frame.height() / 2.0);
        painter.setFont(caption2Font());
        painter.setPen(secondaryColor());
        painter.drawText(frame, Qt::AlignCenter, *badge);
    }
}
