#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "views/browser/BrowserContent.h"
#include "views/browser/BrowserRow.h"
#include "views/browser/filtering/TreeLayout.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

class BrowserRename;

// The rows the browser lists: the filtered tree flattened through its open folders, or the
// flat list; which folders are open; and which row the rename field sits on. Built when first
// asked for after a change, so that a burst of changes builds once. Main thread only.
//
// Rows are identified by path, never by object: a rescan that rebuilds the tree with the same
// paths keeps the expansion and the row being renamed.
class BrowserRowList : public QObject {
    Q_OBJECT
public:
    // What to list, asked at each build: the content shown, the tree's top level (already
    // filtered), the flat list's samples, and that tree as its key table lays it out when it was
    // made from one (no table otherwise).
    struct Source {
        std::function<BrowserContent()> content;
        std::function<const QList<FileSystemItemPtr>&()> treeItems;
        std::function<const QList<SamplePtr>&()> flatSamples;
        std::function<TreeLayout()> treeTable = [] { return TreeLayout(); };
    };

    // The rename is the browser's own and outlives this.
    BrowserRowList(Source source, BrowserRename& rename, QObject* parent = nullptr);

    // The tree flattened through the open folders, or the flat list.
    const QList<BrowserRow>& rows() { return rowSet().rows; }
    // The rows with the lists they point into; a copy keeps them valid.
    const BrowserRows& rowSet();
    // What is listed may have changed: the rows are built again when next asked for.
    void invalidate();
    // -1 when no row has the id.
    int rowIndex(const QString& id);
    // The row's node; flat rows get a file node made for their sample.
    FileSystemItemPtr rowItem(int row);
    // Last path components of the row's level (empty for rows of the flat list).
    QSet<QString> siblingNames(int row);

    const QSet<QString>& expandedFolderIDs() const { return expandedFolderIDs_; }
    void setExpandedFolderIDs(const QSet<QString>& ids);
    bool isExpanded(int row);
    void toggleFolderExpansion(const FileSystemItemPtr& folder);
    // Opens the folders above the sample in `items` and brings its row into view.
    void revealSample(const QList<FileSystemItemPtr>& items, const QUuid& sampleID);
    void scrollTo(const QString& id) { emit scrollToRowRequested(id); }

    bool isRenaming(int row);
    // The row's Rename command.
    void beginRename(int row);
    // However it is set, the row with that id opens its field; with none it closes.
    void setEditingItemID(const std::optional<QString>& id);

signals:
    // The rows on screen changed (not only how they look).
    void rowsChanged();
    void expandedFolderIDsChanged();
    // Bring the row with this id into view.
    void scrollToRowRequested(const QString& id);

private:
    void build();
    void appendRows(BrowserRows& into, const QList<FileSystemItemPtr>& items, int depth, int parent);
    void appendRows(BrowserRows& into, const TreeLayout& layout);
    void openRename(int row);

    Source source_;
    BrowserRename& rename_;
    QSet<QString> expandedFolderIDs_;
    bool dirty_ = true;
    bool flat_ = false;
    BrowserRows rows_;
    QHash<QString, int> rowByID_;
    bool rowIndexBuilt_ = false;
    // Which of a key table's entries are open folders, kept while neither the table's nodes nor
    // the open folders change: a filter switched back to the whole tree looks up no path.
    std::vector<bool> tableEntryOpen_;
    std::weak_ptr<const std::vector<FileSystemItemPtr>> tableEntryOpenNodes_;
};
