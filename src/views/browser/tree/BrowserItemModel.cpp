/*
 * Keeps a copy of the browser's rows and turns the browser's signals into the item model's. A
 * changed row list goes through sync(), which compares it with the copy and announces the
 * difference; a change of appearance repaints all rows; changed samples go through
 * tellChangedSamples(), which looks up their rows. data() takes a row's content from the copy but
 * its state, such as selection or expansion, from the browser by row number, so the two agree only
 * once sync() has followed a change of the list.
 */
#include "views/browser/tree/BrowserItemModel.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <vector>

namespace {

// Compares what a row stands for, not its node: after a rebuild the same path in a new node still
// counts as the same row. The cheap comparisons come first.
bool sameRow(const BrowserRow& a, const BrowserRow& b)
{
    return a.depth == b.depth && a.isFolder() == b.isFolder() && a.id() == b.id();
}

} // namespace

BrowserItemModel::BrowserItemModel(SampleBrowserState& browser, QObject* parent)
    : QAbstractListModel(parent), browser_(browser)
{
    connect(&browser_.rowList(), &BrowserRowList::rowsChanged, this, &BrowserItemModel::sync);
    connect(&browser_, &SampleBrowserState::rowAppearanceChanged, this, [this] {
        if (!rows_.rows.isEmpty())
            emit dataChanged(index(0), index(int(rows_.rows.size()) - 1));
    });
    connect(&browser_, &SampleBrowserState::sampleRowsChanged, this, &BrowserItemModel::tellChangedSamples);
    // The browser may already have rows, for which no signal will come.
    sync();
}

int BrowserItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.rows.size());
}

QVariant BrowserItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.rows.size())
        return {};
    const BrowserRow& row = rows_.rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (row.sample())
            return row.sample()->name();
        return row.node ? row.item()->name() : QString();
    case idRole:
        return row.id();
    case rowRole:
        return QVariant::fromValue(row);
    case flatRole:
        return row.node == nullptr;
    case folderSelectedRole:
        return browser_.selection().isFolderSelected(index.row());
    case inspectedRole:
        return browser_.selection().isInspected(index.row());
    case sampleSelectedRole:
        return browser_.selection().isSampleSelected(index.row());
    case expandedRole:
        return browser_.rowList().isExpanded(index.row());
    case renamingRole:
        return browser_.rowList().isRenaming(index.row());
    case playingRole:
        return row.sample() && browser_.selection().isPlayingSample(*row.sample());
    case dropTargetedRole:
        return browser_.drops().isRowDropTargeted(index.row());
    case inDropTargetedContentRole:
        return browser_.drops().isInDropTargetedContent(index.row());
    case statusCountsRole:
        if (row.isFolder())
            return QVariant::fromValue(browser_.statusCounts(*row.item()));
        return {};
    default:
        return {};
    }
}

void BrowserItemModel::sync()
{
    // The rows given up stay valid until the view has heard they are gone.
    const BrowserRows& next = browser_.rowList().rowSet();
    // A reference to the copy itself, so it shows the old rows only until rows_ is assigned below.
    const QList<BrowserRow>& shown = rows_.rows;
    const qsizetype oldCount = shown.size();
    const qsizetype newCount = next.rows.size();
    qsizetype head = 0;
    // Opening A in [A, B, C] gives [A, A1, A2, B, C]: head is 1, tail is 2, nothing is removed and
    // two rows are added, so rows 1 to 2 are inserted.
    while (head < oldCount && head < newCount && sameRow(shown[head], next.rows[head]))
        ++head;
    // The tail may not reach into the head. From [A] to [A, A] it would otherwise count the one
    // old row twice, and removed would come out as -1.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && sameRow(shown[oldCount - 1 - tail], next.rows[newCount - 1 - tail]))
        ++tail;

    const qsizetype removed = oldCount - head - tail;
    const qsizetype added = newCount - head - tail;
    if (removed == 0 && added == 0) {
        // Taken over even without a visible difference, since the rows point at their nodes and
        // the old set would go on showing the old ones.
        rows_ = next; // same paths, maybe new nodes
        if (!rows_.rows.isEmpty())
            emit dataChanged(index(0), index(int(rows_.rows.size()) - 1));
    } else if (removed == 0) {
        // The copy has to change between the begin and end calls: the view expects the old count
        // before them and the new one after.
        beginInsertRows({}, int(head), int(head + added - 1));
        rows_ = next;
        endInsertRows();
    } else if (added == 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        rows_ = next;
        endRemoveRows();
    } else {
        // Rows both went and came, as from [A, B, C] to [A, X, C]. The reset makes a view drop
        // what it held by index, such as its current item.
        beginResetModel();
        rows_ = next;
        endResetModel();
    }
}

void BrowserItemModel::tellChangedSamples(const QList<SampleBrowserState::ChangedSample>& changes)
{
    if (rows_.rows.isEmpty())
        return;
    // A few samples are told apart by comparing pointers, cheaper than hashing every row's sample.
    constexpr qsizetype comparedSamples = 16;
    // Only one of the two is filled: the list for up to 16 changes, the set for more.
    std::vector<const Sample*> changedList;
    QSet<const Sample*> changedSet;
    for (const SampleBrowserState::ChangedSample& change : changes) {
        if (changes.size() <= comparedSamples)
            changedList.push_back(change.sample.get());
        else
            changedSet.insert(change.sample.get());
    }
    const auto isChanged = [&](const Sample* sample) {
        if (!changedList.empty())
            return std::find(changedList.cbegin(), changedList.cend(), sample) != changedList.cend();
        return changedSet.contains(sample);
    };
    // One pass over the rows for the samples, which are rebuilt far more often than a sample
    // changes: rows laid out from the key table read their samples from it, not from a hundred
    // thousand nodes.
    const TreeLayout layout = rows_.nodes ? browser_.filter().treeLayout() : TreeLayout();
    // The table serves only if it was built over the very nodes the rows point into. With another
    // array, the position worked out from a node's address would name the wrong sample.
    const SampleKeyTable* table = layout.table && layout.table->nodes() == rows_.nodes ? layout.table : nullptr;
    const FileSystemItemPtr* tableNodes = table ? rows_.nodes->data() : nullptr;
    const qsizetype tableSize = table ? table->size() : 0;
    std::vector<int> told;
    QHash<const Sample*, int> shownAt;
    const QList<BrowserRow>& all = rows_.rows;
    for (int row = 0; row < all.size(); ++row) {
        const BrowserRow& listed = all[row];
        // A flat row brings its own sample; a node inside the table's array is looked up by its
        // offset from the start; any other node is read itself. Without a table the range is
        // empty, so all tree rows take the last way.
        const Sample* sample;
        if (!listed.node)
            sample = listed.flatSample->get();
        else if (listed.node >= tableNodes && listed.node < tableNodes + tableSize)
            sample = table->sample(int(listed.node - tableNodes));
        else
            sample = (*listed.node)->sample().get();
        if (sample && isChanged(sample)) {
            told.push_back(row);
            // If a sample is listed in several rows, each is repainted, but the last one stands
            // here for the walk up its folders.
            shownAt.insert(sample, row);
        }
    }
    // The folders above a shown sample are the rows it is listed in; a sample out of sight lies
    // in a closed folder, which counts it all the same, so its folders are found by path.
    QSet<QString> counting;
    for (const SampleBrowserState::ChangedSample& change : changes) {
        if (!change.countsMoved)
            continue;
        const auto shown = shownAt.constFind(change.sample.get());
        if (shown != shownAt.cend()) {
            // Parents are row numbers, and a negative one ends the walk.
            for (int row = all[*shown].parent; row >= 0; row = all[row].parent)
                told.push_back(row);
            continue;
        }
        const QString& path = change.sample->url();
        // "/a/b/c.wav" gives "/a/b" and "/a"; the slash at position 0 ends the loop, so the root
        // is not added.
        for (qsizetype cut = path.lastIndexOf(u'/'); cut > 0; cut = path.lastIndexOf(u'/', cut - 1))
            counting.insert(path.left(cut));
    }
    // The second pass over the rows is made only when a sample whose counts moved has no row.
    if (!counting.isEmpty()) {
        for (int row = 0; row < all.size(); ++row) {
            const BrowserRow& listed = all[row];
            if (!listed.node)
                continue;
            // An entry without children cannot be a folder above the sample, and the table tells
            // so without its node being read.
            if (listed.node >= tableNodes && listed.node < tableNodes + tableSize
                && !table->hasChildren(int(listed.node - tableNodes)))
                continue;
            const FileSystemItem& node = **listed.node;
            if (node.isFolder() && counting.contains(node.id()))
                told.push_back(row);
        }
    }
    // A folder above several changed samples was added once for each. Sorting brings the repeats
    // together for unique() and gives the ranges below their ascending order.
    std::sort(told.begin(), told.end());
    told.erase(std::unique(told.begin(), told.end()), told.end());
    // Neighbouring rows in one range.
    for (size_t first = 0; first < told.size();) {
        // Rows 2, 3, 4 and 9 are told as 2 to 4 and then 9 alone.
        size_t last = first;
        while (last + 1 < told.size() && told[last + 1] == told[last] + 1)
            ++last;
        emit dataChanged(index(told[first]), index(told[last]));
        first = last + 1;
    }
}
