// What the browser lists: the filtered tree, the flat list and the search debounce.

#include "views/browser/SampleBrowserState.h"

#include <QPointer>

// --- filtering ---------------------------------------------------------------------------------------

QList<FileSystemItemPtr> SampleBrowserState::currentRootItems() const
{
    // A chosen folder without a child list yields an empty list; it does not fall back to the
    // library's top level.
    if (const FileSystemItemPtr folder = arguments_.sidebarRootFolder.value())
        return folder->children().value_or(QList<FileSystemItemPtr>());
    return library_ ? library_->rootItems() : QList<FileSystemItemPtr>();
}

bool SampleBrowserState::hasActiveFilter() const
{
    return isMultiSelectActive() || !arguments_.browseFilter.value().isNone();
}

SampleMatcher SampleBrowserState::matcher() const
{
    // A null pointer marks a filter that is off, while an active filter that found nothing passes
    // its empty set. The pointers lead into loads_, so a matcher is built afresh for each use
    // rather than kept.
    return SampleMatcher(isMultiSelectActive() ? &loads_.multiSelectFilterPaths() : nullptr,
                         arguments_.browseFilter.value().isNone() ? nullptr : &loads_.browseFilterPaths(),
                         arguments_.searchText.value(), filterStatus_);
}

const QList<FileSystemItemPtr>& SampleBrowserState::filteredRootItems()
{
    if (!filterDirty_)
        return filteredRootItems_;
    // Cleared before the scanning check, so the empty list is cached as well and stays until the
    // flag is set again.
    filterDirty_ = false;
    if (!library_ || library_->isScanning()) {
        filteredRootItems_.clear();
        return filteredRootItems_;
    }
    const SampleMatcher matching = matcher();
    filteredRootItems_ = matching.isFiltering() ? filterItems(currentRootItems(), matching) : currentRootItems();
    return filteredRootItems_;
}

bool SampleBrowserState::treeHasItems()
{
    // Answers from the built tree when it is current. Otherwise a yes or no is worked out and
    // remembered in treeHasItems_, leaving filterDirty_ set because the tree itself is still not
    // built. That memo has to be reset whenever the library or a filter changes.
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

const QList<SamplePtr>& SampleBrowserState::filteredSamples()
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
    // With no path filter there is no cached list to start from, so every sample of the library is
    // tested.
    if (!multiSelect && !browse) {
        for (const SamplePtr& sample : library_->samples())
            if (sample && matching.matchesFilters(*sample))
                filteredSamples_.append(sample);
        return filteredSamples_;
    }
    QList<SamplePtr> base;
    if (multiSelect) {
        // With both filters on, the result is their intersection: cached samples a, b, c and
        // browse paths b, c, d leave b and c. The removal works on the local list, so the cache
        // keeps all three.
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
    // The base list already satisfies the path filters, so only the text and status remain to be
    // tested.
    for (const SamplePtr& sample : std::as_const(base))
        if (matching.matchesSearchAndStatus(*sample))
            filteredSamples_.append(sample);
    return filteredSamples_;
}

// --- search debounce ---------------------------------------------------------------------------------

void SampleBrowserState::searchTextChanged(const QString& text)
{
    // Raised before the empty check, so clearing the text also cancels a waiting callback. Typing
    // "k" then "ki" from 0 gives generations 1 and 2; when the first callback fires, 1 no longer
    // equals 2 and it does nothing.
    const quint64 generation = ++debounceGeneration_;
    if (text.isEmpty()) {
        debouncedSearchText_.clear();
        return;
    }
    // The scheduler may run the work after this object is gone; the QPointer is null by then and
    // the callback ends.
    QPointer<SampleBrowserState> self(this);
    scheduler_(searchDebounceMs, [self, generation] {
        if (self && generation == self->debounceGeneration_)
            self->debounceFired();
    });
}

void SampleBrowserState::debounceFired()
{
    const QString text = arguments_.searchText.value();
    debouncedSearchText_ = text;
    // The debounced text is already updated at this point; only the opening of folders is skipped
    // for empty text, a running scan or an active filter.
    if (text.isEmpty() || (library_ && library_->isScanning()) || hasActiveFilter())
        return;
    QSet<QString> ids;
    collectMatchingFolderIDs(currentRootItems(), matcher(), ids);
    // Only opens: folders the user closed stay closed until the next search finds them.
    rowList_.setExpandedFolderIDs(rowList_.expandedFolderIDs() | ids);
}
