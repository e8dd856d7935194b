#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "views/browser/filtering/FilterStatus.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringMatcher>

// The browser's sample predicate and what is built with it: the filtered tree, the folders
// holding matches and the samples of a set of paths. The path sets are borrowed: the matcher
// does not outlive the state it was made from.
struct SampleMatcher {
    // Set when a tag, rating or pitch is chosen in the filter bar / the sidebar filters.
    const QSet<QString>* multiSelectPaths = nullptr;
    const QSet<QString>* browseFilterPaths = nullptr;
    // Held by the name without its extension, ignoring case but not accents. Used as typed:
    // not trimmed, so a single space is a search.
    QString searchText;
    FilterStatus status = FilterStatus::all;

    SampleMatcher() = default;
    SampleMatcher(const QSet<QString>* multiSelect, const QSet<QString>* browse, const QString& search,
                  FilterStatus statusFilter);

    // Multi-select paths, browse paths, search, status: the first test that fails rejects.
    bool matchesFilters(const Sample& sample) const;
    bool matchesSearchAndStatus(const Sample& sample) const;
    // Anything at all narrows the list.
    bool isFiltering() const;

private:
    // Prepared once for the many names a filtering pass reads.
    QStringMatcher searchMatcher_;
};

// A file stays (the same node) when it has a sample that matches; a folder stays, as a new
// node of the same location holding only what stayed, when something below it matches. The
// library's own nodes are never changed.
QList<FileSystemItemPtr> filterItems(const QList<FileSystemItemPtr>& items, const SampleMatcher& matcher);

// Whether filterItems would keep anything; stops at the first match and builds nothing.
bool anyItemMatches(const QList<FileSystemItemPtr>& items, const SampleMatcher& matcher);

// Adds the id of every folder with a matching sample below it; whether anything matched.
bool collectMatchingFolderIDs(const QList<FileSystemItemPtr>& items, const SampleMatcher& matcher,
                              QSet<QString>& ids);

// The library's samples whose path is in the set, in the library's order. Should two samples
// share a path, the first one stands for it.
QList<SamplePtr> samplesWithPaths(const QList<SamplePtr>& librarySamples, const QSet<QString>& paths);
