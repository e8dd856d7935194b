// What the browser lists: the filtered tree, the flat list, the search debounce and the rows
// on screen.

#include "views/browser/SampleBrowserModel.h"

#include "platform/PathNames.h"

#include <QPointer>

// --- filtering ---------------------------------------------------------------------------------------

QList<FileSystemItemPtr> SampleBrowserModel::currentRootItems() const
{
    if (const FileSystemItemPtr folder = arguments_.sidebarRootFolder.value())
        return folder->children().value_or(QList<FileSystemItemPtr>());
    return library_ ? library_->rootItems() : QList<FileSystemItemPtr>();
}

bool SampleBrowserModel::hasActiveFilter() const
{
    return isMultiSelectActive() || !arguments_.browseFilter.value().isNone();
}

SampleMatcher SampleBrowserModel::matcher() const
{
    return SampleMatcher(isMultiSelectActive() ? &loads_.multiSelectFilterPaths() : nullptr,
                         arguments_.browseFilter.value().isNone() ? nullptr : &loads_.browseFilterPaths(),
                         arguments_.searchText.value(), filterStatus_);
}

const QList<FileSystemItemPtr>& SampleBrowserModel::filteredRootItems()
{
    if (!filterDirty_)
        return filteredRootItems_;
    filterDirty_ = false;
    if (!library_ || library_->isScanning()) {
        filteredRootItems_.clear();
        return filteredRootItems_;
    }
    const SampleMatcher matching = matcher();
    filteredRootItems_ = matching.isFiltering() ? filterItems(currentRootItems(), matching) : currentRootItems();
    return filteredRootItems_;
}

bool SampleBrowserModel::treeHasItems()
{
    if (!filterDirty_)
        return !filteredRootItems_.isEmpty();
    if (!treeHasItems_) {
        const SampleMatcher matching = matcher();
        treeHasItems_ = library_ && !library_->isScanning()
                        && (matching.isFiltering() ? anyItemMatches(currentRootItems(), matching)
                                                   : !currentRootItems().isEmpty());
    }
    return *treeHasItems_;
}

const QList<SamplePtr>& SampleBrowserModel::filteredSamples()
{
    if (!flatDirty_)
        return filteredSamples_;
    flatDirty_ = false;
    filteredSamples_.clear();
    if (!library_ || library_->isScanning())
        return filteredSamples_;

    const SampleMatcher matching = matcher();
    const bool multiSelect = isMultiSelectActive();
    const bool browse = !arguments_.browseFilter.value().isNone();
    if (!multiSelect && !browse) {
        for (const SamplePtr& sample : library_->samples())
            if (sample && matching.matchesFilters(*sample))
                filteredSamples_.append(sample);
        return filteredSamples_;
    }
    QList<SamplePtr> base;
    if (multiSelect) {
        base = loads_.cachedMultiSelectSamples();
        if (browse)
            base.removeIf([this](const SamplePtr& sample) { return !loads_.browseFilterPaths().contains(sample->url()); });
    } else {
        base = loads_.cachedBrowseFilterSamples();
    }
    if (matching.searchText.isEmpty() && matching.status == FilterStatus::all) {
        filteredSamples_ = std::move(base);
        return filteredSamples_;
    }
    for (const SamplePtr& sample : std::as_const(base))
        if (matching.matchesSearchAndStatus(*sample))
            filteredSamples_.append(sample);
    return filteredSamples_;
}

// --- search debounce ---------------------------------------------------------------------------------

void SampleBrowserModel::searchTextChanged(const QString& text)
{
    const quint64 generation = ++debounceGeneration_;
    if (text.isEmpty()) {
        debouncedSearchText_.clear();
        return;
    }
    QPointer<SampleBrowserModel> self(this);
    scheduler_(searchDebounceMs, [self, generation] {
        if (self && generation == self->debounceGeneration_)
            self->debounceFired();
    });
}

void SampleBrowserModel::debounceFired()
{
    const QString text = arguments_.searchText.value();
    debouncedSearchText_ = text;
    if (text.isEmpty() || (library_ && library_->isScanning()) || hasActiveFilter())
        return;
    QSet<QString> ids;
    collectMatchingFolderIDs(currentRootItems(), matcher(), ids);
    // Only opens: folders the user closed stay closed until the next search finds them.
    setExpandedFolderIDs(expandedFolderIDs_ | ids);
}

// --- the rows on screen ------------------------------------------------------------------------------

const BrowserRows& SampleBrowserModel::rowSet()
{
    if (rowsDirty_)
        buildRows();
    return rows_;
}

void SampleBrowserModel::buildRows()
{
    rowsDirty_ = false;
    // Built apart and then put in place: the rows just replaced may still be held elsewhere.
    BrowserRows next;
    const Content shown = content();
    rowsAreFlat_ = shown == Content::flatList;
    if (shown == Content::flatList) {
        next.samples = filteredSamples();
        next.rows.reserve(next.samples.size());
        for (const SamplePtr& sample : std::as_const(next.samples))
            next.rows.append(BrowserRow::flat(sample));
    } else if (shown == Content::tree) {
        appendRows(next, filteredRootItems(), 0, -1);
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
    if (editingItemID() && rowIndex(*editingItemID()) < 0) {
        QPointer<SampleBrowserModel> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->editingItemID() && self->rowIndex(*self->editingItemID()) < 0)
                    self->rename_.cancelRename();
            },
            Qt::QueuedConnection);
    }
}

void SampleBrowserModel::appendRows(BrowserRows& into, const QList<FileSystemItemPtr>& items, int depth, int parent)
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

int SampleBrowserModel::rowIndex(const QString& id)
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

FileSystemItemPtr SampleBrowserModel::rowItem(int row)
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

QSet<QString> SampleBrowserModel::siblingNames(int row)
{
    const QList<BrowserRow>& all = rows();
    if (row < 0 || row >= all.size() || rowsAreFlat_)
        return {};
    const int parent = all[row].parent;
    const QList<FileSystemItemPtr> level = parent < 0
                                               ? filteredRootItems()
                                               : all[parent].item()->children().value_or(QList<FileSystemItemPtr>());
    QSet<QString> names;
    for (const FileSystemItemPtr& item : level)
        if (item)
            names.insert(PathNames::fileName(item->url()).toString());
    return names;
}
