#include "views/browser/rows/BrowserRowList.h"

#include "platform/PathNames.h"
#include "views/browser/rows/BrowserRename.h"

#include <QPointer>

namespace {

// The ids of the folders from the top of `items` down to the one holding the sample.
std::optional<QStringList> folderIDPath(const QList<FileSystemItemPtr>& items, const QStringList& prefix,
                                        const QUuid& sampleID)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (!item->isFolder()) {
            if (item->sample() && item->sample()->id() == sampleID)
                return prefix;
            continue;
        }
        if (!item->children())
            continue;
        if (std::optional<QStringList> found = folderIDPath(*item->children(), prefix + QStringList{item->id()}, sampleID))
            return found;
    }
    return std::nullopt;
}

} // namespace

BrowserRowList::BrowserRowList(Source source, BrowserRename& rename, QObject* parent)
    : QObject(parent), source_(std::move(source)), rename_(rename)
{
}

// --- building ----------------------------------------------------------------------------------------

const BrowserRows& BrowserRowList::rowSet()
{
    if (dirty_)
        build();
    return rows_;
}

void BrowserRowList::invalidate()
{
    dirty_ = true;
    emit rowsChanged();
}

void BrowserRowList::build()
{
    dirty_ = false;
    // Built apart and then put in place: the rows just replaced may still be held elsewhere.
    BrowserRows next;
    const BrowserContent shown = source_.content();
    flat_ = shown == BrowserContent::flatList;
    if (shown == BrowserContent::flatList) {
        next.samples = source_.flatSamples();
        next.rows.reserve(next.samples.size());
        for (const SamplePtr& sample : std::as_const(next.samples))
            next.rows.append(BrowserRow::flat(sample));
    } else if (shown == BrowserContent::tree) {
        const QList<FileSystemItemPtr>& items = source_.treeItems();
        if (const TreeLayout layout = source_.treeTable(); layout.table)
            appendRows(next, layout);
        else
            appendRows(next, items, 0, -1);
        // Grown row by row, the list can have nearly as much room again as it uses.
        if (next.rows.capacity() - next.rows.size() > next.rows.size() / 4)
            next.rows.squeeze();
    }
    rows_ = std::move(next);
    // Made again when first asked for: a keystroke need not hash every path. The stale one
    // goes now rather than waiting for that.
    rowIndexBuilt_ = false;
    rowByID_ = {};
    // A rename whose row went away (filtered out, its folder closed) ends unseen.
    if (rename_.editingItemID() && rowIndex(*rename_.editingItemID()) < 0) {
        QPointer<BrowserRowList> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->rename_.editingItemID() && self->rowIndex(*self->rename_.editingItemID()) < 0)
                    self->rename_.cancelRename();
            },
            Qt::QueuedConnection);
    }
}

void BrowserRowList::appendRows(BrowserRows& into, const QList<FileSystemItemPtr>& items, int depth, int parent)
{
    // The rows point into this very list: the copy kept shares its elements.
    into.lists.append(items);
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        const int index = int(into.rows.size());
        into.rows.append(BrowserRow::tree(item, depth, parent));
        if (item->isFolder() && item->children() && expandedFolderIDs_.contains(item->id()))
            appendRows(into, *item->children(), depth + 1, index);
    }
}

void BrowserRowList::appendRows(BrowserRows& into, const TreeLayout& layout)
{
    // The same rows as walking the nodes, read from the table's contiguous layout: at a
    // hundred thousand files the walk waited on every node's memory, and hashed the path of
    // every folder to see whether it is open.
    const SampleKeyTable& table = *layout.table;
    const SampleKeyTable::Kept* kept = layout.kept.get();
    into.nodes = table.nodes();
    into.kept = layout.kept;
    if (tableEntryOpenNodes_.lock() != into.nodes) {
        tableEntryOpenNodes_ = into.nodes;
        tableEntryOpen_.assign(size_t(table.size()), false);
        for (int entry = 0; entry < table.size(); ++entry)
            if (table.hasChildren(entry))
                tableEntryOpen_[size_t(entry)] = expandedFolderIDs_.contains(table.node(entry)->id());
    }
    into.rows.reserve(table.size());
    struct Open {
        int end;
        int row;
    };
    std::vector<Open> open; // the open folders around the entry, innermost last
    size_t keptFolder = 0;  // the next of the folders kept, in the table's order
    for (int entry = 0; entry < table.size();) {
        while (!open.empty() && entry >= open.back().end)
            open.pop_back();
        if (kept && !kept->entries[size_t(entry)]) {
            entry = table.end(entry);
            continue;
        }
        // A folder of a narrowed tree is the node made for it, holding only what stayed.
        const bool keptFolderEntry = kept && table.hasChildren(entry);
        const SampleKeyTable::Kept::Folder* folder = keptFolderEntry ? &kept->folders[keptFolder] : nullptr;
        const int row = int(into.rows.size());
        const FileSystemItemPtr& node = folder ? folder->node : (*into.nodes)[size_t(entry)];
        into.rows.append(BrowserRow::tree(node, int(open.size()), open.empty() ? -1 : open.back().row));
        if (tableEntryOpen_[size_t(entry)]) {
            open.push_back({table.end(entry), row});
            ++entry;
            if (folder)
                ++keptFolder;
        } else {
            entry = table.end(entry);
            if (folder)
                keptFolder = size_t(folder->end);
        }
    }
}

// --- looking rows up ---------------------------------------------------------------------------------

int BrowserRowList::rowIndex(const QString& id)
{
    rows();
    if (!rowIndexBuilt_) {
        rowIndexBuilt_ = true;
        rowByID_.clear();
        const QList<BrowserRow>& all = rows_.rows;
        rowByID_.reserve(all.size());
        for (int i = 0; i < all.size(); ++i)
            rowByID_.insert(all[i].id(), i); // duplicates: the later one answers
    }
    return rowByID_.value(id, -1);
}

FileSystemItemPtr BrowserRowList::rowItem(int row)
{
    const QList<BrowserRow>& all = rows();
    if (row < 0 || row >= all.size())
        return nullptr;
    if (all[row].node)
        return all[row].item();
    // A flat row: a file node made for its sample. Not kept in the row: writing to the rows
    // would copy every row the list model shares.
    const SamplePtr& sample = all[row].sample();
    FileSystemItemPtr node = FileSystemItem::create(sample->url(), false);
    node->setSample(sample);
    return node;
}

QSet<QString> BrowserRowList::siblingNames(int row)
{
    const QList<BrowserRow>& all = rows();
    if (row < 0 || row >= all.size() || flat_)
        return {};
    const int parent = all[row].parent;
    const QList<FileSystemItemPtr> level = parent < 0
                                               ? source_.treeItems()
                                               : all[parent].item()->children().value_or(QList<FileSystemItemPtr>());
    QSet<QString> names;
    for (const FileSystemItemPtr& item : level)
        if (item)
            names.insert(PathNames::fileName(item->url()).toString());
    return names;
}

// --- open folders ------------------------------------------------------------------------------------

void BrowserRowList::setExpandedFolderIDs(const QSet<QString>& ids)
{
    if (expandedFolderIDs_ == ids)
        return;
    expandedFolderIDs_ = ids;
    tableEntryOpenNodes_.reset();
    emit expandedFolderIDsChanged();
    if (!flat_)
        invalidate();
}

bool BrowserRowList::isExpanded(int row)
{
    const QList<BrowserRow>& all = rows();
    return row >= 0 && row < all.size() && all[row].isFolder() && expandedFolderIDs_.contains(all[row].id());
}

void BrowserRowList::toggleFolderExpansion(const FileSystemItemPtr& folder)
{
    QSet<QString> ids = expandedFolderIDs_;
    if (!ids.remove(folder->id()))
        ids.insert(folder->id());
    setExpandedFolderIDs(ids);
}

void BrowserRowList::revealSample(const QList<FileSystemItemPtr>& items, const QUuid& sampleID)
{
    const std::optional<QStringList> path = folderIDPath(items, {}, sampleID);
    if (!path)
        return;
    QSet<QString> ids = expandedFolderIDs_;
    for (const QString& id : *path)
        ids.insert(id);
    setExpandedFolderIDs(ids);
    for (const BrowserRow& row : rows())
        if (row.sample() && row.sample()->id() == sampleID) {
            emit scrollToRowRequested(row.id());
            break;
        }
}

// --- the row being renamed ---------------------------------------------------------------------------

bool BrowserRowList::isRenaming(int row)
{
    const std::optional<QString>& editing = rename_.editingItemID();
    const QList<BrowserRow>& all = rows();
    return editing && row >= 0 && row < all.size() && all[row].id() == *editing;
}

void BrowserRowList::beginRename(int row)
{
    const QList<BrowserRow>& all = rows();
    if (row < 0 || row >= all.size() || !(all[row].isFolder() || all[row].sample()))
        return;
    const QString id = all[row].id();
    if (rename_.editingItemID() == id) {
        openRename(row); // the menu again on the row already renaming: prefilled afresh
        return;
    }
    setEditingItemID(id);
}

void BrowserRowList::setEditingItemID(const std::optional<QString>& id)
{
    if (rename_.editingItemID() == id)
        return;
    const int row = id ? rowIndex(*id) : -1;
    // No row shows the item: a rename nobody can see would only silence the keys.
    if (row < 0)
        rename_.close();
    else
        openRename(row);
}

void BrowserRowList::openRename(int row)
{
    const QString id = rows().at(row).id(); // before anything that can rebuild the rows
    const FileSystemItemPtr item = rowItem(row);
    const QSet<QString> siblings = siblingNames(row);
    const BrowserRow& target = rows().at(row);
    rename_.open(id, item, siblings, target.isFolder() ? item->name() : target.sample()->name());
}
