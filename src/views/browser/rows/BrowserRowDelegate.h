#pragma once

#include "views/browser/rows/RowLayout.h"

#include <QStyledItemDelegate>

struct BrowserRow;
class FileSystemItem;
class QPainter;
class Sample;
class SampleBrowserModel;
struct FolderStatusCounts;

// Paints the browser's rows: folder (symbol, name, status badges), sample (selection circle,
// play button, status mark, name with extension badge, duration, format and size) and a
// bank's name file. Reads only what is in memory (the row's node and sample, the browser's
// selection and the player); never touches a file while painting.
class BrowserRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BrowserRowDelegate(SampleBrowserModel& browser, QObject* parent = nullptr);

    // Tree rows carry a disclosure step; rows of the flat list do not.
    static RowLayout layoutFor(const BrowserRow& row, const QRect& rect, bool flat);
    static RowLayout::Kind kindOf(const BrowserRow& row);

    // The angle of the spinners of samples still being analysed; the view advances it.
    void setSpinnerPhase(int degrees) { spinnerPhase_ = degrees; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintFolder(QPainter* painter, const QStyleOptionViewItem& option, const BrowserRow& row,
                     const RowLayout& layout, int index) const;
    void paintSample(QPainter* painter, const QStyleOptionViewItem& option, const BrowserRow& row,
                     const RowLayout& layout, int index) const;
    void paintMetadataFile(QPainter* painter, const QStyleOptionViewItem& option, const BrowserRow& row,
                           const RowLayout& layout) const;
    void paintStatusMark(QPainter* painter, const QRect& rect, const Sample& sample, bool isSelected,
                         qreal ratio) const;
    void paintBadges(QPainter* painter, const QStyleOptionViewItem& option, const QRect& area,
                     const FolderStatusCounts& counts, bool isSelected) const;

    SampleBrowserModel& browser_;
    int spinnerPhase_ = 0;
};
