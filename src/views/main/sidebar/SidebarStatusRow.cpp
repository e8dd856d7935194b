/*
 * Draws the current strip and follows its changes. Each `changed` signal leads to follow(), which
 * keeps a copy in shown_, starts or stops the spinner timer and asks for a repaint; sizeHint() and
 * paintEvent() read that copy and never the strip itself. The timer only advances spinnerStep_ and
 * repaints.
 */
#include "views/main/sidebar/SidebarStatusRow.h"

#include "views/common/icons/ActivitySpinner.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"
#include "views/main/sidebar/SidebarRowGeometry.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int paddingX = 12;
constexpr int paddingY = 6;
constexpr int spacing = 6;
constexpr int lineSpacing = 1;

} // namespace

SidebarStatusRow::SidebarStatusRow(SidebarStatusStrip* strip, QWidget* parent)
    : QWidget(parent), strip_(strip)
{
    setObjectName(QStringLiteral("sidebarStatusRow"));
    spinnerTimer_.setInterval(activitySpinnerInterval);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % activitySpinnerSteps;
        update();
    });
    connect(strip_, &SidebarStatusStrip::changed, this, &SidebarStatusRow::follow);
    // The signal reports later changes only, so the present state is read here; `strip` must
    // therefore not be null.
    follow();
}

void SidebarStatusRow::follow()
{
    const SidebarStatusStrip::Strip next = strip_->strip();
    const bool shows = next.kind != SidebarStatusStrip::Strip::Kind::none;
    if (!shows)
        spinnerTimer_.stop();
    else if (!spinnerTimer_.isActive())
        spinnerTimer_.start();
    // Must be worked out before shown_ is overwritten. The height depends on whether there is a
    // detail line, not on its text, so a new percentage needs no new layout.
    const bool heightChanged = next.detail.isEmpty() != shown_.detail.isEmpty();
    shown_ = next;
    setVisible(shows);
    if (heightChanged)
        updateGeometry();
    update();
}

QSize SidebarStatusRow::sizeHint() const
{
    int lines = QFontMetrics(TextStyles::captionFont(font())).height();
    if (!shown_.detail.isEmpty())
        lines += lineSpacing + QFontMetrics(TextStyles::caption2Font(font())).height();
    // The width covers the paddings and spinner alone, so a long title is elided and does not
    // widen the sidebar. With lines of 13 and 12 the height is 12 + 26 = 38, or 12 + 13 = 25
    // without a detail.
    return {2 * paddingX + SidebarMetrics::spinnerSize + spacing, 2 * paddingY + std::max(SidebarMetrics::spinnerSize, lines)};
}

void SidebarStatusRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QRect inner = rect().adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const int side = SidebarMetrics::spinnerSize;
    paintActivitySpinner(painter, QRectF(inner.left(), inner.top() + (inner.height() - side) / 2.0, side, side),
                         spinnerStep_, palette().color(QPalette::WindowText));

    const QFont caption = TextStyles::captionFont(font());
    const QFont caption2 = TextStyles::caption2Font(font());
    const QFontMetrics titleMetrics(caption);
    const QFontMetrics detailMetrics(caption2);
    const int textLeft = inner.left() + side + spacing;
    const int width = std::max(0, inner.right() - textLeft + 1);
    int height = titleMetrics.height();
    if (!shown_.detail.isEmpty())
        height += lineSpacing + detailMetrics.height();
    // The text block is centred as a whole, so a single title line sits level with the spinner.
    int y = inner.top() + (inner.height() - height) / 2;
    painter.setFont(caption);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(textLeft, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     TextStyles::fitted(titleMetrics, shown_.title, Qt::ElideRight, width));
    if (shown_.detail.isEmpty())
        return;
    y += titleMetrics.height() + lineSpacing;
    painter.setFont(caption2);
    painter.setPen(secondaryColor());
    painter.drawText(QRect(textLeft, y, width, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     TextStyles::fitted(detailMetrics, shown_.detail, Qt::ElideRight, width));
}
