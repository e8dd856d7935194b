/*
 * Narrows the library to what the search text, status and filters let through, and keeps the
 * result as a tree, a flat list and folder counts. Changes mark the results stale through
 * invalidate() or treeChanged(), and the next getter that needs one rebuilds it, so the returned
 * references are to members that a later rebuild overwrites. A matcher is made from the current
 * inputs for each rebuild, while the key table outlives changes of the filter and is remade when
 * the tree it came from is another. Search text also runs through a delay, after which the folders
 * holding matches are announced.
 */
#include "views/browser/filtering/BrowserFilter.h"

#include "model/library/SampleStatus.h"
#include "platform/Preferences.h"
#include "views/browser/filtering/FilterLoads.h"

#include <QPointer>

// The library, loads and scheduler are held by reference, so a switch of the library pointer is
// seen at the next call without being passed in again.
BrowserFilter::BrowserFilter(Inputs inputs, const SampleLibraryPtr& library,
                             const FilterLoads& loads, const Scheduler& scheduler, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), library_(library), loads_(loads), scheduler_(scheduler),
      hideFolders_(Preferences::value(Preferences::hideFoldersInFilters))
{
}

// Does not mark the lists stale: they follow the new status once invalidate() is called.
void BrowserFilter::setFilterStatus(FilterStatus status)
{
    if (filterStatus_ == status)
        return;
    filterStatus_ = status;
    emit filterStatusChanged();
}

void BrowserFilter::setHideFolders(bool value)
{
    // Written even when the value equals the one held; the signal below is sent on a change alone.
    Preferences::setValue(Preferences::hideFoldersInFilters, value);
    if (hideFolders_ == value)
        return;
    hideFolders_ = value;
    emit hideFoldersChanged();
}

// --- filtering ---------------------------------------------------------------------------------------

QList<FileSystemItemPtr> BrowserFilter::currentRootItems() const
{
    // A folder without a children list gives an empty tree, not the library's top level.
    if (const FileSystemItemPtr folder = inputs_.sidebarRootFolder.value())
        return folder->children().value_or(QList<FileSystemItemPtr>());
    return library_ ? library_->rootItems() : QList<FileSystemItemPtr>();
}

bool BrowserFilter::isMultiSelectActive() const
{
    return loads_.isMultiSelectActive();
}

bool BrowserFilter::hasActiveFilter() const
{
    return isMultiSelectActive() || !inputs_.browseFilter.value().isNone();
}

// A filter that is not set is passed as null; one that is set is passed as its loaded paths, even
// while those are still empty during a load. The search text is the current one, not the debounced
// one.
SampleMatcher BrowserFilter::matcher() const
{
    return SampleMatcher(isMultiSelectActive() ? &loads_.multiSelectFilterPaths() : nullptr,
                         inputs_.browseFilter.value().isNone() ? nullptr : &loads_.browseFilterPaths(),
                         inputs_.searchText.value(), filterStatus_);
}

// The key table stays, since another search text or filter leaves the nodes as they were.
void BrowserFilter::invalidate()
{
    filterDirty_ = true;
    treeHasItems_.reset();
    flatDirty_ = true;
}

void BrowserFilter::treeChanged()
{
    // Forgetting the source forces a new table even if the library, revision and root list would
    // compare equal.
    keyTableSource_.reset();
    keyTable_ = SampleKeyTable();
    kept_.reset();
    invalidate();
}

BrowserFilter::TableSource BrowserFilter::currentTableSource() const
{
    const QList<FileSystemItemPtr> roots = currentRootItems();
    // The address of the root list serves as an identity to compare and is not read through later,
    // so it may outlast the local list.
    return TableSource{library_.get(), library_ ? library_->treeRevision() : 0, roots.constData(), roots.size()};
}

const SampleKeyTable& BrowserFilter::keyTable()
{
    const TableSource source = currentTableSource();
    if (keyTableSource_ != source) {
        keyTable_ = SampleKeyTable(currentRootItems());
        keyTableSource_ = source;
    }
    return keyTable_;
}

TreeLayout BrowserFilter::treeLayout()
{
    // Must come first: it may remake the table, kept_ and showsWholeTree_, which the checks below
    // rely on.
    const QList<FileSystemItemPtr>& shown = filteredRootItems();
    if (!keyTableSource_)
        return {};
    // Also the case while scanning, where kept_ is null and no layout is given.
    if (!showsWholeTree_) {
        // What was kept fits only the table it was kept from.
        if (!kept_ || kept_->nodes != keyTable_.nodes())
            return {};
        return {&keyTable_, kept_};
    }
    // Only a table made from the very list shown lays out the same rows.
    if (keyTableSource_->roots != shown.constData() || keyTableSource_->rootCount != shown.size()
        || *keyTableSource_ != currentTableSource())
        return {};
    return {&keyTable_, nullptr};
}

const QList<FileSystemItemPtr>& BrowserFilter::filteredRootItems()
{
    if (!filterDirty_)
        return filteredRootItems_;
    // Cleared before the early returns, so the empty result of a scan is kept too, and the end of
    // the scan has to arrive through invalidate() or treeChanged().
    filterDirty_ = false;
    showsWholeTree_ = false;
    kept_.reset();
    narrowedCounts_.forget();
    if (!library_ || library_->isScanning()) {
        filteredRootItems_.clear();
        return filteredRootItems_;
    }
    const SampleMatcher matching = matcher();
    showsWholeTree_ = !matching.isFiltering();
    if (!matching.isFiltering()) {
        filteredRootItems_ = currentRootItems();
        return filteredRootItems_;
    }
    // Filled by the same pass that makes the narrowed tree, so that treeLayout() can pair it with
    // the table.
    auto kept = std::make_shared<SampleKeyTable::Kept>();
    filteredRootItems_ = keyTable().filter(matching, kept.get());
    kept_ = std::move(kept);
    return filteredRootItems_;
}

StatusCounts BrowserFilter::countsOf(const FileSystemItem& folder)
{
    // Called for its effects: it settles showsWholeTree_ and drops counts of an older narrowed
    // tree before either is used. Tree number 0 is ruled out below, so two nodes without a number
    // do not pass as the same tree.
    filteredRootItems();
    // Only a node of the library's tree may join the library's counts, which keep what they
    // count: a row still showing a narrowed copy is counted apart.
    if (showsWholeTree_ && library_ && library_->treeNumber() && folder.treeNumber() == library_->treeNumber())
        return library_->counts().ofFolder(folder).counts;
    return narrowedCounts_.ofFolder(folder).counts;
}

void BrowserFilter::sampleChanged(const Sample* sample)
{
    if (sample)
        narrowedCounts_.sampleChanged(*sample, -1);
    else
        narrowedCounts_.forget();
}

bool BrowserFilter::treeHasItems()
{
    if (!filterDirty_)
        return !filteredRootItems_.isEmpty();
    // The answer is kept until the next invalidate(), and filterDirty_ stays set because no tree
    // was built.
    if (!treeHasItems_) {
        const SampleMatcher matching = matcher();
        treeHasItems_ = library_ && !library_->isScanning()
                        && (matching.isFiltering() ? keyTable().anyMatches(matching)
                                                   : !currentRootItems().isEmpty());
    }
    return *treeHasItems_;
}

const QList<SamplePtr>& BrowserFilter::filteredSamples()
{
    if (!flatDirty_)
        return filteredSamples_;
    flatDirty_ = false;
    filteredSamples_.clear();
    if (!library_ || library_->isScanning())
        return filteredSamples_;

    const SampleMatcher matching = matcher();
    const bool multiSelect = isMultiSelectActive();
    const bool browse = !inputs_.browseFilter.value().isNone();
    // Without a path filter there is no smaller base to start from, so the whole library is
    // walked.
    if (!multiSelect && !browse) {
        for (const SamplePtr& sample : library_->samples())
            if (sample && matching.matchesFilters(*sample))
                filteredSamples_.append(sample);
        return filteredSamples_;
    }
    QList<SamplePtr> base;
    if (multiSelect) {
        base = loads_.cachedMultiSelectSamples();
        // Both filters must hold: paths {a, b} from the filter bar and {b, c} from the browse
        // filter leave b.
        if (browse)
            base.removeIf([this](const SamplePtr& sample) { return !loads_.browseFilterPaths().contains(sample->url()); });
    } else {
        base = loads_.cachedBrowseFilterSamples();
    }
    // The paths have already done the narrowing, so the base can be handed over as it is.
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

void BrowserFilter::searchTextChanged(const QString& text)
{
    // Raising the number makes waiting timers stale, also when the text was emptied. With changes
    // at 0 and 100 ms, the first timer fires at 150 ms holding 1 against 2 and does nothing; the
    // second fires at 250 ms and goes through.
    const quint64 generation = ++debounceGeneration_;
    if (text.isEmpty()) {
        debouncedSearchText_.clear();
        return;
    }
    // The scheduled work may run after this object is gone, which the pointer then shows as null.
    QPointer<BrowserFilter> self(this);
    scheduler_(searchDebounceMs, [self, generation] {
        if (self && generation == self->debounceGeneration_)
            self->debounceFired();
    });
}

void BrowserFilter::debounceFired()
{
    const QString text = inputs_.searchText.value();
    debouncedSearchText_ = text;
    // The debounced text is updated before this, so it changes even where no folders are to be
    // opened: with empty text, during a scan or with a filter set.
    if (text.isEmpty() || (library_ && library_->isScanning()) || hasActiveFilter())
        return;
    QSet<QString> ids;
    keyTable().collectMatchingFolderIDs(matcher(), ids);
    emit searchMatchedFolders(ids);
}

// --- the filter bar's commands -----------------------------------------------------------------------

bool BrowserFilter::showsHideFoldersToggle() const
{
    return hasActiveFilter() || !inputs_.searchText.value().isEmpty();
}

// The browse filter does not count here, since clearAllFilters() leaves it in place.
bool BrowserFilter::showsClearButton() const
{
    return isMultiSelectActive() || filterStatus_ != FilterStatus::all || !inputs_.searchText.value().isEmpty();
}

void BrowserFilter::clearAllFilters()
{
    inputs_.sampleFilters.set(SampleFilters{});
    setFilterStatus(FilterStatus::all);
    inputs_.searchText.set(QString());
    ++debounceGeneration_; // no folders open for the text just cleared
    debouncedSearchText_.clear();
}

// Walks the flat list, so the Select commands also reach samples outside the chosen sidebar
// folder. Their result replaces the previous selection instead of adding to it.
QSet<QUuid> BrowserFilter::idsOfFilteredSamples(const std::function<bool(const Sample&)>& keep)
{
    QSet<QUuid> ids;
    for (const SamplePtr& sample : filteredSamples())
        if (keep(*sample))
            ids.insert(sample->id());
    return ids;
}

void BrowserFilter::selectAll()
{
    inputs_.selectedSampleIDs.set(idsOfFilteredSamples([](const Sample&) { return true; }));
}

void BrowserFilter::selectValid()
{
    inputs_.selectedSampleIDs.set(
        idsOfFilteredSamples([](const Sample& sample) { return countsAsValid(sample.status()); }));
}

void BrowserFilter::selectConvertible()
{
    inputs_.selectedSampleIDs.set(idsOfFilteredSamples(
        [](const Sample& sample) { return sample.status() == SampleStatus::needsConversion; }));
}

void BrowserFilter::selectNone()
{
    inputs_.selectedSampleIDs.set({});
}
