#pragma once

#include "views/editor/geometry/Slice.h"

#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>

// Paints one slice row: play button, number badge (a bullet for the intro), label, time range,
// length and delete button, on the accent colour when the slice is selected. The row of the
// slice whose label is being edited shows only its button and badge: the list places the
// label editor over the rest.
class SliceRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr double rowGap = 2;
    static constexpr double paddingX = 8;
    static constexpr double paddingY = 6;
    static constexpr double spacing = 12;
    static constexpr double playWidth = 20;
    static constexpr double badgeWidth = 24;
    static constexpr double lengthWidth = 60;
    static constexpr double iconSize = 14;
    static constexpr double cornerRadius = 4;
    // Space left and right of the rows inside the list.
    static constexpr double listPaddingX = 12;

    // Where a row's parts lie; `remove` is empty for the intro slice.
    struct Layout {
        QRectF row;
        QRectF play;
        QRectF badge;
        QRectF label;
        QRectF range;
        QRectF length;
        QRectF remove;
    };

    explicit SliceRowDelegate(QObject* parent = nullptr);

    QFont rangeFont() const;
    QString rangeText(const Slice& slice) const;
    // `item` is the list item's rectangle.
    Layout layout(const QRectF& item, const Slice& slice) const;
    double rowHeight() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
