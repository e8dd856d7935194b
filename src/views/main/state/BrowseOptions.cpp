/*
 * Each setter passes its field, the new value and that field's own signal to setObservable, so all
 * three store and notify in the same way.
 */
#include "views/main/state/BrowseOptions.h"

#include "platform/Observable.h"

void BrowseOptions::setSearchText(const QString& text)
{
    setObservable(this, searchText_, text, &BrowseOptions::searchTextChanged);
}

void BrowseOptions::setBrowseFilter(const BrowseFilter& filter)
{
    setObservable(this, browseFilter_, filter, &BrowseOptions::browseFilterChanged);
}

void BrowseOptions::setSampleFilters(const SampleFilters& filters)
{
    setObservable(this, sampleFilters_, filters, &BrowseOptions::sampleFiltersChanged);
}
