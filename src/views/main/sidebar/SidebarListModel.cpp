/*
 * Presents one of the sidebar's two row lists as a Qt list model. It keeps its own copy of the
 * rows, so that what views read changes only together with the model signals that announce it.
 * Rebuilds arrive through follow(), count changes replace single rows, and restyling only asks
 * views to read again, because selection, expansion and drop highlights are not in the copy but
 * are asked of the sidebar in data().
 */
#include "views/main/sidebar/SidebarListModel.h"

#include "views/main/sidebar/SidebarDropHighlights.h"

SidebarListModel::SidebarListModel(LibrarySidebarState* sidebar, LibrarySidebarState::List list, QObject* parent)
    : QAbstractListModel(parent), sidebar_(sidebar), list_(list), rows_(sidebar->rows(list))
{
    connect(sidebar_, &LibrarySidebarState::rowsChanged, this, &SidebarListModel::follow);
    connect(sidebar_, &LibrarySidebarState::rowCountsChanged, this,
            [this](LibrarySidebarState::List list, const QList<int>& changed) {
        // The signal serves both lists, and its row numbers mean nothing in the other one.
        if (list != list_)
            return;
        // Reading the rows may first run a pending rebuild, so the row numbers are checked against
        // both lists before use.
        const QList<SidebarRow>& next = sidebar_->rows(list_);
        for (const int row : changed) {
            if (row >= rows_.size() || row >= next.size())
                continue;
            rows_[row] = next[row];
            emit dataChanged(index(row), index(row));
        }
    });
    connect(sidebar_, &LibrarySidebarState::rowsRestyled, this, [this] {
        // An empty list has no first or last index to report.
        if (!rows_.isEmpty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
    });
}

int SidebarListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invalid root index has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SidebarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const SidebarRow& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (row.kind) {
        case SidebarRow::Kind::sectionHeader: return row.title;
        case SidebarRow::Kind::library: return row.library->name();
        case SidebarRow::Kind::folder: return row.folder.folder->name();
        }
        return {};
    case KeyRole:
        return row.key();
    case HighlightedRole:
        return row.kind == SidebarRow::Kind::library && sidebar_->isLibraryHighlighted(*row.library);
    case SelectedChildRole:
        return row.kind == SidebarRow::Kind::library && sidebar_->hasSelectedChild(*row.library);
    case SelectedRole:
        return row.kind == SidebarRow::Kind::folder && sidebar_->isFolderSelected(row.folder.folder->id());
    case ExpandedRole:
        if (row.kind == SidebarRow::Kind::library)
            return sidebar_->isLibraryExpanded(*row.library);
        return row.kind == SidebarRow::Kind::folder && sidebar_->isFolderExpanded(row.folder.folder->id());
    case DropTargetedRole:
        // Looked up by the row's key, not its position, so a highlight stays with its row when
        // rows above come or go. A key without an entry reads as no highlight.
        return sidebar_->drops().highlights().highlight(row.key()).isTargeted;
    case DropAcceptedRole:
        return sidebar_->drops().highlights().highlight(row.key()).dropAccepted;
    default:
        return {};
    }
}

int SidebarListModel::rowOfFolder(const QString& folderID) const
{
    // Finds a folder only while it has a row in this list; otherwise the answer is -1.
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == SidebarRow::Kind::folder && rows_[i].folder.folder->id() == folderID)
            return i;
    }
    return -1;
}

int SidebarListModel::rowOfKey(const QString& key) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key() == key)
            return i;
    }
    return -1;
}

void SidebarListModel::follow()
{
    const QList<SidebarRow>& next = sidebar_->rows(list_);
    // Compares keys in order, not contents. A changed name or count keeps the keys and needs only
    // dataChanged(), while an expansion that takes 5 rows to 8 needs a reset. Avoiding the reset
    // matters because it invalidates the views' indexes, and with them their selection.
    const bool sameKeys = next.size() == rows_.size()
                          && std::equal(next.cbegin(), next.cend(), rows_.cbegin(),
                                        [](const SidebarRow& a, const SidebarRow& b) { return a.sameKey(b); });
    if (sameKeys) {
        rows_ = next;
        if (!rows_.isEmpty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    // The copy must be replaced between these two calls, as views drop their indexes at the first
    // and read the new rows after the second.
    beginResetModel();
    rows_ = next;
    endResetModel();
}
