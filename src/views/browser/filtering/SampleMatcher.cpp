#include "views/browser/filtering/SampleMatcher.h"

SampleMatcher::SampleMatcher(const QSet<QString>* multiSelect, const QSet<QString>* browse, const QString& search,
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
    if (!searchText.isEmpty() && searchMatcher_.indexIn(sample.name()) < 0)
        return false;
    return statusAdmits(status, sample);
}

bool SampleMatcher::isFiltering() const
{
    return multiSelectPaths || browseFilterPaths || !searchText.isEmpty() || status != FilterStatus::all;
}

QList<FileSystemItemPtr> filterItems(const QList<FileSystemItemPtr>& items, const SampleMatcher& matcher)
{
    QList<FileSystemItemPtr> kept;
    kept.reserve(items.size());
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (!item->isFolder()) {
            if (item->sample() && matcher.matchesFilters(*item->sample()))
                kept.append(item);
            continue;
        }
        if (!item->children())
            continue;
        QList<FileSystemItemPtr> children = filterItems(*item->children(), matcher);
        if (children.isEmpty())
            continue;
        FileSystemItemPtr copy = FileSystemItem::create(item->url(), true);
        copy->setChildren(std::move(children));
        kept.append(std::move(copy));
    }
    return kept;
}

bool anyItemMatches(const QList<FileSystemItemPtr>& items, const SampleMatcher& matcher)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (item->isFolder() ? item->children() && anyItemMatches(*item->children(), matcher)
                             : item->sample() && matcher.matchesFilters(*item->sample()))
            return true;
    }
    return false;
}

bool collectMatchingFolderIDs(const QList<FileSystemItemPtr>& items, const SampleMatcher& matcher,
                              QSet<QString>& ids)
{
    bool any = false;
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (item->isFolder()) {
            if (item->children() && collectMatchingFolderIDs(*item->children(), matcher, ids)) {
                ids.insert(item->id());
                any = true;
            }
        } else if (item->sample() && matcher.matchesFilters(*item->sample())) {
            any = true;
        }
    }
    return any;
}

QList<SamplePtr> samplesWithPaths(const QList<SamplePtr>& librarySamples, const QSet<QString>& paths)
{
    QList<SamplePtr> found;
    if (paths.isEmpty())
        return found;
    QSet<QString> taken;
    for (const SamplePtr& sample : librarySamples) {
        if (!sample || !paths.contains(sample->url()))
            continue;
        if (taken.contains(sample->url()))
            continue;
        taken.insert(sample->url());
        found.append(sample);
    }
    return found;
}
