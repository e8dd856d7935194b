/*
 * Wraps items into lines from left to right. flowArrangement does the geometry with no state of
 * its own, and FlowLayout feeds it the size hints of its non-empty items, so heightForWidth and
 * setGeometry break lines alike for the same width. Empty items are left out of the arrangement,
 * so its lists run by non-empty item, not by index in items_. The layout owns its items until
 * takeAt hands one over.
 */
#include "views/inspector/controls/FlowLayout.h"

#include <QWidget>

#include <cmath>
#include <limits>

FlowArrangement flowArrangement(std::optional<qreal> proposedWidth, const QList<QSizeF>& idealSizes,
                                qreal spacing)
{
    const qreal maxWidth = proposedWidth.value_or(std::numeric_limits<qreal>::infinity());
    FlowArrangement result;
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal widest = 0;
    for (const QSizeF& size : idealSizes) {
        result.sizes.append(size);
        // The test x > 0 leaves an item that starts a line where it is, however wide. With width
        // 100, spacing 4 and items 60, 30 and 20 wide, the second ends at 94 and stays; the third
        // would run from 98 to 118, so it opens a new line.
        if (x > 0 && x + size.width() > maxWidth) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        result.positions.append({x, y});
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
        widest = std::max(widest, x - spacing);
    }
    result.size = {widest, y + lineHeight};
    return result;
}

FlowLayout::FlowLayout(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass, so they are deleted here. Deleting an item does not
// delete the widget it wraps, which belongs to its parent widget.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // The null for a bad index is also what ends the takeAt(0) loops in the destructor and in
    // clearFlow.
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

FlowArrangement FlowLayout::arrange(std::optional<qreal> width) const
{
    QList<QSizeF> sizes;
    sizes.reserve(items_.size());
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty())
            sizes.append(QSizeF(item->sizeHint()));
    }
    return flowArrangement(width, sizes, spacing_);
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return int(std::ceil(arrange(width - m.left() - m.right()).size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF size = arrange(std::nullopt).size;
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: narrower would only cut items off.
    int widest = 0;
    // One line's height is enough here; the height of wrapped lines comes from heightForWidth.
    int tallest = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        widest = std::max(widest, item->sizeHint().width());
        tallest = std::max(tallest, item->sizeHint().height());
    }
    return QSize(widest, tallest).grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const FlowArrangement arrangement = arrange(inner.width());
    // Counts non-empty items only. Moving it on for an empty one would give the later items their
    // neighbours' places.
    qsizetype index = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QPointF at = arrangement.positions[index];
        const QSizeF size = arrangement.sizes[index];
        item->setGeometry(QRect(QPoint(inner.x() + int(at.x()), inner.y() + int(at.y())), size.toSize()));
        ++index;
    }
}

void clearFlow(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater leaves the widget alive for now, so it is hidden at once to keep it from
            // showing beside its replacements.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}
