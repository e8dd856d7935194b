#pragma once

#include "views/browser/rows/RowLayout.h"

#include <QStyledItemDelegate>

struct BrowserRow;
class FileSystemItem;
class QModelIndex;
class QPainter;
class Sample;
struct StatusCounts;

// Paints the browser's rows: folder (symbol, name, status badges), sample (selection circle,
// play button, status mark, name with extension badge, duration, format and size) and a
// bank's name file, from the roles of BrowserItemModel. Reads only what is in memory (the
// row's node and sample, the browser's selection and the player); never touches a file while
// painting.
class BrowserRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BrowserRowDelegate(QObject* parent = nullptr);

    // Tree rows carry a disclosure step; rows of the flat list do not. Where the parts lie for
    // clicks; the columns a narrow row leaves out are fit()'s.
    static RowLayout layoutFor(const BrowserRow& row, const QRect& rect, bool flat);
    static RowLayout::Kind kindOf(const BrowserRow& row);

    // What a row shows at its size. The name gives way last: first the columns, then the
    // badges (a folder's counts, a sample's extension, a bank file's tag); a name that has no
    // room even then is cut in its middle, and its tool tip holds it whole.
    struct Fit {
        RowLayout layout;
        QString name;   // as drawn
        bool nameCut = false;
        bool showsBadges = false;
    };
    Fit fit(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // What a sample row's name takes in the list's font: its extension's badge beside it (0
    // without an extension), and the name with the badge.
    static int sampleBadgeNeed(const QFont& font, const QString& extension);
    static int sampleNameNeed(const QFont& font, const Sample& sample);
    // The room the list's widest sample row takes for its name (ListNameWidth): every sample
    // row keeps the columns that leave it that room, so that they line up down the list.
    void setListNameNeed(int need) { listNameNeed_ = need; }

    // The angle of the spinners of samples still being analysed; the view advances it.
    void setSpinnerPhase(int degrees) { spinnerPhase_ = degrees; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintFolder(QPainter* painter, const QStyleOptionViewItem& option,
                     const Fit& fit, const QModelIndex& index) const;
    void paintSample(QPainter* painter, const QStyleOptionViewItem& option, const BrowserRow& row,
                     const Fit& fit, const QModelIndex& index) const;
    void paintMetadataFile(QPainter* painter, const QStyleOptionViewItem& option, const BrowserRow& row,
                           const Fit& fit) const;
    void paintStatusMark(QPainter* painter, const QRect& rect, const Sample& sample, bool isSelected,
                         qreal ratio) const;
    void paintBadges(QPainter* painter, const QStyleOptionViewItem& option, const QRect& area,
                     const StatusCounts& counts, bool isSelected) const;

    int spinnerPhase_ = 0;
    int listNameNeed_ = 0;
};
