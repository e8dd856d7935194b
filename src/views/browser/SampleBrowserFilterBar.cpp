// What the filter bar does beyond its chips: Clear and the Select commands.

#include "views/browser/SampleBrowserState.h"

bool SampleBrowserState::showsHideFoldersToggle() const
{
    // The status filter alone does not count here, unlike for the Clear button.
    return hasActiveFilter() || !arguments_.searchText.value().isEmpty();
}

bool SampleBrowserState::showsClearButton() const
{
    // The sidebar's browse filter is left out because clearAllFilters does not touch it; with only
    // that set, the button would have nothing to clear.
    return isMultiSelectActive() || filterStatus_ != FilterStatus::all || !arguments_.searchText.value().isEmpty();
}

void SampleBrowserState::clearAllFilters()
{
    arguments_.sampleFilters.set(SampleFilters{});
    setFilterStatus(FilterStatus::all);
    arguments_.searchText.set(QString());
    // A callback still waiting in the scheduler holds an older number and does nothing when it
    // fires.
    ++debounceGeneration_; // no folders open for the text just cleared
    debouncedSearchText_.clear();
}

// Draws on the flat result, not on the rows, so the Select commands also reach samples inside
// closed folders.
QSet<QUuid> SampleBrowserState::idsOfFilteredSamples(const std::function<bool(const Sample&)>& keep)
{
    QSet<QUuid> ids;
    for (const SamplePtr& sample : filteredSamples())
        if (keep(*sample))
            ids.insert(sample->id());
    return ids;
}

void SampleBrowserState::selectAll()
{
    arguments_.selectedSampleIDs.set(idsOfFilteredSamples([](const Sample&) { return true; }));
}

void SampleBrowserState::selectValid()
{
    arguments_.selectedSampleIDs.set(
        idsOfFilteredSamples([](const Sample& sample) { return countsAsValid(sample.status()); }));
}

void SampleBrowserState::selectConvertible()
{
    arguments_.selectedSampleIDs.set(idsOfFilteredSamples(
        [](const Sample& sample) { return sample.status() == SampleStatus::needsConversion; }));
}

void SampleBrowserState::selectNone()
{
    arguments_.selectedSampleIDs.set({});
}
