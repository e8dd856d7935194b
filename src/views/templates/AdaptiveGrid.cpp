/*
 * Lays widgets out row by row in as many equal columns as the width allows. setItems() and
 * resizeEvent() both work out the column count and leave the placing to relayout(); a resize that
 * keeps the count does not touch the cells.
 */
#include "views/templates/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth), spacing_(spacing),
      grid_(new QGridLayout(this))
{
    // The grid's own minimum, not the one of the columns it has now: a grid that took the
    // current columns' width as its minimum could never get narrow enough to drop one.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize AdaptiveGrid::minimumSizeHint() const
{
    return {minimumColumnWidth_, grid_->minimumSize().height()};
}

QSize AdaptiveGrid::sizeHint() const
{
    return {minimumColumnWidth_, grid_->sizeHint().height()};
}

int AdaptiveGrid::columnsFor(int width) const
{
    // n columns need n widths but only n - 1 gaps, hence the extra spacing above the line. With
    // 180 and 12, a width of 564 gives 576 / 192 = 3, and 563 gives 2. The minimum of 1 keeps
    // relayout() from dividing by zero.
    return std::max(1, (width + spacing_) / (minimumColumnWidth_ + spacing_));
}

void AdaptiveGrid::setItems(const QList<QWidget*>& items)
{
    // The grid owns its items: those missing from the new list are deleted, later from the event
    // loop, and those in both lists are kept.
    for (QWidget* old : std::as_const(items_)) {
        if (!items.contains(old))
            old->deleteLater();
    }
    items_ = items;
    for (QWidget* item : items_)
        item->setParent(this);
    relayout(columnsFor(width() > 0 ? width() : minimumColumnWidth_));
    for (QWidget* item : items_)
        item->show();
}

void AdaptiveGrid::relayout(int columns)
{
    // This deletes the layout's wrappers only; the widgets stay children of the grid.
    while (grid_->count() > 0)
        delete grid_->takeAt(0);
    // A column keeps its stretch when its items go: after a change from 4 columns to 3, an empty
    // fourth would still claim a share of the width.
    for (int c = 0; c < columns_; ++c)
        grid_->setColumnStretch(c, 0);
    columns_ = columns;
    for (int i = 0; i < items_.size(); ++i)
        grid_->addWidget(items_.at(i), i / columns, i % columns);
    for (int c = 0; c < columns; ++c) {
        grid_->setColumnStretch(c, 1);
        grid_->setColumnMinimumWidth(c, 0);
    }
    updateGeometry();
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width());
    if (columns != columns_)
        relayout(columns);
}
