/*
 * Tests a sample against path sets, search text and status, all of which must admit it. A null
 * path set does not restrict, whereas a set that is present but empty rejects every sample.
 */
#include "views/browser/filtering/SampleMatcher.h"

SampleMatcher::SampleMatcher(const HashedPaths* multiSelect, const HashedPaths* browse, const QString& search,
                             FilterStatus statusFilter)
    : multiSelectPaths(multiSelect), browseFilterPaths(browse), searchText(search), status(statusFilter),
      searchMatcher_(search, Qt::CaseInsensitive)
{
}

bool SampleMatcher::matchesFilters(const Sample& sample) const
{
    if (multiSelectPaths && !multiSelectPaths->contains(sample.url()))
        return false;
    if (browseFilterPaths && !browseFilterPaths->contains(sample.url()))
        return false;
    return matchesSearchAndStatus(sample);
}

bool SampleMatcher::matchesSearchAndStatus(const Sample& sample) const
{
    return matchesSearch(sample.name()) && statusAdmits(status, sample);
}

// The text may sit anywhere in the name: "kick" finds "BigKick01". Empty text admits every name.
bool SampleMatcher::matchesSearch(QStringView name) const
{
    return searchText.isEmpty() || searchMatcher_.indexIn(name) >= 0;
}

bool SampleMatcher::isFiltering() const
{
    return multiSelectPaths || browseFilterPaths || !searchText.isEmpty() || status != FilterStatus::all;
}
