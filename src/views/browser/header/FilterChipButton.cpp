/*
 * Draws a filter menu's button by hand from the values last given to setChip(). A changed value
 * makes the parent layout ask sizeHint() again and schedules a repaint. sizeHint() and
 * paintEvent() walk the same sequence of paddings, icon, title and badge, so a change to one needs
 * the same change in the other.
 */
#include "views/browser/header/FilterChipButton.h"

#include "views/browser/BrowserStyle.h"
#include "views/browser/filtering/FilterChips.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padX = 8;
constexpr int padY = 4;
constexpr int gap = 4;
constexpr int iconSide = 12;

} // namespace

FilterChipButton::FilterChipButton(const QString& objectName, QWidget* parent) : QToolButton(parent)
{
    setObjectName(objectName);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void FilterChipButton::setChip(const QString& icon, const QString& title, int count, bool active)
{
    // follow() in the filter bar calls this for every chip on each model change, so equal values
    // must not cost a new layout and repaint.
    if (icon_ == icon && title_ == title && count_ == count && active_ == active)
        return;
    icon_ = icon;
    title_ = title;
    count_ = count;
    active_ = active;
    setText(title); // for accessibility and tests
    updateGeometry();
    update();
}

QSize FilterChipButton::sizeHint() const
{
    const QFont caption = BrowserStyle::captionFont(font());
    const QFontMetrics metrics(caption);
    int width = padX + iconSide + gap + metrics.horizontalAdvance(title_);
    // The 8 is the badge's inner padding, 4 on each side of the number. A title of 40 and a number
    // of 7 give 8 + 12 + 4 + 40 + 4 + 15 + 8 = 91; without a badge the width is 72.
    if (count_ >= 1)
        width += gap + QFontMetrics(BrowserStyle::caption2Font(font())).horizontalAdvance(chipCountText(count_)) + 8;
    width += padX;
    return QSize(width, metrics.height() + 2 * padY + 2);
}

// The base class isn't called, so the style's own button frame and menu arrow don't appear.
void FilterChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    const QColor accent = BrowserStyle::accent();
    painter.fillPath(shape, active_ ? BrowserStyle::withAlpha(accent, 0.15) : palette().color(QPalette::Button));
    if (active_) {
        painter.setPen(QPen(accent, 1));
        painter.drawPath(shape);
    }

    const QFont caption = BrowserStyle::captionFont(font());
    const QColor text = palette().color(QPalette::ButtonText);
    int x = padX;
    const int mid = height() / 2;
    painter.drawPixmap(QRect(x, mid - iconSide / 2, iconSide, iconSide),
                       BrowserStyle::symbol(icon_, iconSide, text, devicePixelRatioF()));
    x += iconSide + gap;
    painter.setFont(caption);
    painter.setPen(text);
    const int titleWidth = QFontMetrics(caption).horizontalAdvance(title_);
    painter.drawText(QRect(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
    x += titleWidth + gap;
    if (count_ >= 1) {
        const QFont small = BrowserStyle::caption2Font(font());
        const QString number = chipCountText(count_);
        const QFontMetrics metrics(small);
        // The badge is 2 taller than its text and centred on `mid`: a text height of 12 gives a
        // top of mid - 7 and a height of 14.
        const QRectF badge(x, mid - metrics.height() / 2.0 - 1, metrics.horizontalAdvance(number) + 8,
                           metrics.height() + 2);
        QPainterPath capsule;
        // A radius of half the height turns the short ends into semicircles.
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.fillPath(capsule, accent);
        painter.setFont(small);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, number);
    }
}
