#pragma once

#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/sidebar/SidebarRowAnimations.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

struct SidebarRow;

// Paints the sidebar's rows: section headers, library rows and folder rows, with their
// badges, chevrons, highlights and drop feedback. Keeps no state but caches of tinted icons and
// of the row heights for the last font.
class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `animations` outlives the delegate (the list that shows it, usually its parent as well).
    SidebarRowDelegate(const SidebarRowAnimations& animations, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The backgrounds rows draw for themselves, first rule that applies; clear for none. A
    // library row's selection is the list's, drawn behind it.
    static QColor libraryRowBackground(const SidebarDropHighlights::Highlight& highlight, const QColor& accent);
    static QColor folderRowBackground(const SidebarDropHighlights::Highlight& highlight, bool isSelected,
                                      const QColor& accent);
    // A library's icon colour: white when highlighted, yellow for the sample library, else its
    // own colour or its collection type's.
    static QColor libraryIconColor(const SampleLibrary& library, bool isHighlighted);

private:
    void paintSectionHeader(QPainter& painter, const QStyleOptionViewItem& option, const SidebarRow& row) const;
    void paintLibraryRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintFolderRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintDisclosure(QPainter& painter, const QRect& frame, bool expanded) const;
    void paintBadges(QPainter& painter, const std::array<QRect, 4>& badges, const StatusCounts& counts,
                     const QFont& base, bool isSelected) const;
    QPixmap icon(const QString& name, int side, const QColor& color, qreal ratio) const;

    const SidebarRowAnimations& animations_;
    mutable QHash<QString, QPixmap> icons_;
    // A list lays out every row by its height: measuring the font for each of thousands of rows
    // cost more than the rows themselves.
    mutable QFont heightsFont_;
    mutable int libraryHeight_ = -1;
    mutable int folderHeight_ = -1;
};
