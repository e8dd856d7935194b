/*
 * Computes where the parts of a slice row lie and paints them there. layout() is the single source
 * of that geometry: paint() draws by it, and the list view uses it for hit testing and for placing
 * the label editor, so a change there moves all of them together. Fixed columns are set from both
 * edges inward and the label gets what is left. The state-dependent parts come from the model's
 * roles at paint time.
 */
#include "views/editor/slices/SliceRowDelegate.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"
#include "views/editor/geometry/WaveformTime.h"
#include "views/editor/slices/SliceListModel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double sliceBadgePaddingX = 4;
constexpr double sliceBadgePaddingY = 2;
constexpr double sliceBadgeRadius = 3;

QFont badgeFont()
{
    QFont font;
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

} // namespace

SliceRowDelegate::SliceRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QFont SliceRowDelegate::rangeFont() const
{
    // Digits of equal width keep the columns of times aligned row under row.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(TextStyles::captionFont(QApplication::font()).pointSizeF());
    return font;
}

QString SliceRowDelegate::rangeText(const Slice& slice) const
{
    return formatWaveformTime(slice.startTime) + QStringLiteral(" - ") + formatWaveformTime(slice.endTime);
}

double SliceRowDelegate::rowHeight() const
{
    const QFontMetricsF body(QApplication::font());
    // The taller of text and icon decides. With a font 17 high, max(17, 16) + 12 gives 29, and
    // sizeHint() adds the gap to make 31.
    return std::max(body.height(), iconSize + 2) + 2 * paddingY;
}

// Works in from both sides. For an item from x 0 to 400 with a cue point and a range text 80 wide:
// the row spans 12 to 388 and its inside 20 to 380; play is 20 to 40, badge 52 to 76, delete 366
// to 380, length 294 to 354, range 202 to 282, and the label fills 88 to 190.
SliceRowDelegate::Layout SliceRowDelegate::layout(const QRectF& item, const Slice& slice) const
{
    Layout l;
    // Half the gap goes above and half below, so neighbouring rows end up the full rowGap apart.
    l.row = item.adjusted(listPaddingX, rowGap / 2, -listPaddingX, -rowGap / 2);
    const QRectF inner = l.row.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    auto column = [&](double left, double width) { return QRectF(left, inner.top(), width, inner.height()); };
    l.play = column(inner.left(), playWidth);
    l.badge = column(l.play.right() + spacing, badgeWidth);
    double right = inner.right();
    // Without a cue point `remove` stays a null rectangle, which contains no point, and length and
    // range move right by 26, the icon plus one spacing.
    if (slice.cueIndex) {
        l.remove = column(right - iconSize, iconSize);
        right = l.remove.left() - spacing;
    }
    l.length = column(right - lengthWidth, lengthWidth);
    const double rangeWidth = QFontMetricsF(rangeFont()).horizontalAdvance(rangeText(slice));
    l.range = column(l.length.left() - spacing - rangeWidth, rangeWidth);
    const double labelLeft = l.badge.right() + spacing;
    // In a narrow list the range can reach past the label's left edge; the width is then 0 rather
    // than negative.
    l.label = column(labelLeft, std::max(0.0, l.range.left() - spacing - labelLeft));
    return l;
}

QSize SliceRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The width is only a minimum, as the list view stretches its rows to the viewport. The height
    // is rounded up so that no fraction of the row is cut off.
    return {200, int(std::ceil(rowHeight() + rowGap))};
}

void SliceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Requires the view to use SliceListModel directly; behind a proxy model this cast would be
    // wrong.
    const auto* model = static_cast<const SliceListModel*>(index.model());
    const Slice* slice = model->slice(index.row());
    if (!slice)
        return;
    const Layout l = layout(QRectF(option.rect), *slice);
    const QColor accent = option.palette.color(QPalette::Highlight);
    const QColor secondary = secondaryColor();
    // Comes after the early return, so each save has its restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(SliceListModel::SelectedRole).toBool()) {
        QPainterPath background;
        background.addRoundedRect(l.row, cornerRadius, cornerRadius);
        painter->fillPath(background, withOpacity(accent, 0.15));
    }

    auto icon = [&](const QString& symbol, const QRectF& box, const QColor& color) {
        const QRectF square(box.center().x() - iconSize / 2, box.center().y() - iconSize / 2, iconSize, iconSize);
        // The pixmap is requested for the device's pixel ratio to stay sharp on high-density
        // screens.
        painter->drawPixmap(square.topLeft(), SymbolIcons::pixmap(symbol, QSize(int(iconSize), int(iconSize)), color,
                                                                  painter->device()->devicePixelRatioF()));
    };
    icon(index.data(SliceListModel::PlaySymbolRole).toString(), l.play, option.palette.color(QPalette::WindowText));

    if (slice->cueIndex) {
        // Cue indexes count from 0 and badges from 1, so cue 0 shows "1".
        const QString number = QString::number(*slice->cueIndex + 1);
        const QFontMetricsF metrics(badgeFont());
        // The badge fits its number instead of the column: text 6 by 11 gives a shape of 14 by 15,
        // centred in the column.
        const QSizeF size(metrics.horizontalAdvance(number) + 2 * sliceBadgePaddingX, metrics.height() + 2 * sliceBadgePaddingY);
        const QRectF badge(l.badge.center().x() - size.width() / 2, l.badge.center().y() - size.height() / 2,
                           size.width(), size.height());
        QPainterPath shape;
        shape.addRoundedRect(badge, sliceBadgeRadius, sliceBadgeRadius);
        painter->fillPath(shape, colorFromName(QStringLiteral("yellow")));
        painter->setFont(badgeFont());
        painter->setPen(Qt::black);
        painter->drawText(badge, Qt::AlignCenter, number);
    } else {
        painter->setFont(TextStyles::captionFont(QApplication::font()));
        painter->setPen(secondary);
        painter->drawText(l.badge, Qt::AlignCenter, QStringLiteral("•"));
    }

    if (!index.data(SliceListModel::EditingRole).toBool()) {
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::WindowText));
        // Shortened to the column width, cut down to whole pixels, so a long label does not run
        // into the time range.
        const QString label = TextStyles::fitted(QFontMetrics(option.font), slice->label, Qt::ElideRight, int(l.label.width()));
        painter->drawText(l.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
        painter->setFont(rangeFont());
        painter->setPen(secondary);
        painter->drawText(l.range, Qt::AlignRight | Qt::AlignVCenter, rangeText(*slice));
        painter->drawText(l.length, Qt::AlignRight | Qt::AlignVCenter,
                          formatSliceDuration(slice->endTime - slice->startTime));
        if (slice->cueIndex)
            icon(QStringLiteral("xmark.circle.fill"), l.remove, secondary);
    }
    painter->restore();
}
