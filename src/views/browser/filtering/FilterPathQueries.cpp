/*
 * Turns filter choices into sets of paths by asking the metadata store for one value at a time. A
 * browse filter is a single query; a multi-select filter unites the answers within a category,
 * then intersects the categories. An empty set can mean that nothing was chosen or that nothing
 * matched, so a caller must look at the filter itself to tell the two apart.
 */
#include "views/browser/filtering/FilterPathQueries.h"

#include "model/metadata/MetadataStore.h"

#include <optional>

namespace {

QSet<QString> toSet(const QList<QString>& paths)
{
    return QSet<QString>(paths.cbegin(), paths.cend());
}

// No value means no category has been applied yet, which differs from an empty set: a category
// that matched nothing still empties the result. Tags giving {a, b} and then ratings giving {b, c}
// leave {b}.
void intersectInto(std::optional<QSet<QString>>& result, QSet<QString>&& category)
{
    if (!result)
        result = std::move(category);
    else
        result->intersect(category);
}

} // namespace

namespace FilterPathQueries {

QSet<QString> browseFilterPaths(MetadataStore& store, const BrowseFilter& filter)
{
    switch (filter.kind()) {
    case BrowseFilter::Kind::none:
        return {};
    case BrowseFilter::Kind::tag:
        return toSet(store.pathsWithTag(filter.text()));
    case BrowseFilter::Kind::rating:
        return toSet(store.pathsWithRating(filter.ratingValue()));
    case BrowseFilter::Kind::pitch:
        return toSet(store.pathsWithPitch(filter.text()));
    }
    return {};
}

QSet<QString> multiSelectFilterPaths(MetadataStore& store, const SampleFilters& filters)
{
    std::optional<QSet<QString>> result;
    if (!filters.selectedTags.isEmpty()) {
        QSet<QString> union_;
        for (const QString& tag : filters.selectedTags)
            union_.unite(toSet(store.pathsWithTag(tag)));
        intersectInto(result, std::move(union_));
    }
    if (!filters.selectedRatings.isEmpty()) {
        QSet<QString> union_;
        for (const qint64 rating : filters.selectedRatings)
            union_.unite(toSet(store.pathsWithRating(rating)));
        intersectInto(result, std::move(union_));
    }
    if (!filters.selectedPitches.isEmpty()) {
        QSet<QString> union_;
        for (const QString& note : filters.selectedPitches)
            union_.unite(toSet(store.pathsWithPitch(note)));
        intersectInto(result, std::move(union_));
    }
    return result.value_or(QSet<QString>());
}

} // namespace FilterPathQueries
