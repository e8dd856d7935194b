#pragma once

#include "views/common/BrowseFilter.h"
#include "views/common/SampleFilters.h"

#include <QSet>
#include <QString>

class MetadataStore;

// The metadata store's answers behind the browser's two filters. Synchronous and safe on any
// thread (the store locks for each query); the browser runs them off the main thread.
namespace FilterPathQueries {

// The paths of the browse filter's tag, rating or note; empty for none.
QSet<QString> browseFilterPaths(MetadataStore& store, const BrowseFilter& filter);

// Within a category the chosen values combine with OR, across categories with AND; a category
// with nothing chosen does not restrict. Empty when nothing is chosen.
QSet<QString> multiSelectFilterPaths(MetadataStore& store, const SampleFilters& filters);

} // namespace FilterPathQueries
