#pragma once

#include "model/library/Sample.h"
#include "views/browser/filtering/FilterStatus.h"
#include "views/browser/filtering/HashedPaths.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringMatcher>

// The browser's sample predicate. The path sets are borrowed: the matcher does not outlive
// the state it was made from.
struct SampleMatcher {
    // Set when a tag, rating or pitch is chosen in the filter bar / the sidebar filters.
    const HashedPaths* multiSelectPaths = nullptr;
    const HashedPaths* browseFilterPaths = nullptr;
    // Held by the name without its extension, ignoring case but not accents. Used as typed:
    // not trimmed, so a single space is a search.
    QString searchText;
    FilterStatus status = FilterStatus::all;

    SampleMatcher() = default;
    SampleMatcher(const HashedPaths* multiSelect, const HashedPaths* browse, const QString& search,
                  FilterStatus statusFilter);

    // Multi-select paths, browse paths, search, status: the first test that fails rejects.
    bool matchesFilters(const Sample& sample) const;
    bool matchesSearchAndStatus(const Sample& sample) const;
    // The search alone, on a sample's name.
    bool matchesSearch(QStringView name) const;
    // Anything at all narrows the list.
    bool isFiltering() const;

private:
    // Prepared once for the many names a filtering pass reads.
    QStringMatcher searchMatcher_;
};
