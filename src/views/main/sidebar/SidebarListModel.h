#pragma once

#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/sidebar/SidebarRow.h"

#include <QAbstractListModel>
#include <QList>

// One of the sidebar's two lists as an item model: the rows of the sidebar model, followed
// by key. When a rebuild leaves the same keys in the same order the rows are only refreshed,
// so the view keeps its scroll position and its animations; otherwise the list is reset. A change
// of counts refreshes only the rows it names.
class SidebarListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        HighlightedRole,   // bool: the library row is the one shown
        SelectedChildRole, // bool: one of the library's folders is selected
        SelectedRole,      // bool: the folder row is selected
        ExpandedRole,      // bool: the library's or folder's children are listed
        DropTargetedRole,  // bool: a drag hovers over the row
        DropAcceptedRole,  // bool: the row just took a drop
    };

    SidebarListModel(LibrarySidebarState* sidebar, LibrarySidebarState::List list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const SidebarRow& row(int index) const { return rows_.at(index); }
    const QList<SidebarRow>& rows() const { return rows_; }
    // The row showing that folder (by id), or -1.
    int rowOfFolder(const QString& folderID) const;
    int rowOfKey(const QString& key) const;

private:
    void follow();

    LibrarySidebarState* sidebar_;
    LibrarySidebarState::List list_;
    QList<SidebarRow> rows_;
};
