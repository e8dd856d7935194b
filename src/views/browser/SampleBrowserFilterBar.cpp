// What the filter bar shows and does: its chips, menus, Clear and the Select commands.

#include "views/browser/SampleBrowserModel.h"

#include "platform/Printf.h"

#include <algorithm>

namespace {

const QStringList& pitchClasses()
{
    static const QStringList names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

QString countText(int count)
{
    return cformat("%lld", static_cast<long long>(count));
}

QList<qint64> highestFirst(QList<qint64> ratings)
{
    std::sort(ratings.begin(), ratings.end(), std::greater<>());
    return ratings;
}

template <typename T>
void toggle(QSet<T>& set, const T& value)
{
    if (!set.remove(value))
        set.insert(value);
}

} // namespace

QString SampleBrowserModel::stars(qint64 rating)
{
    return QString(int(std::max<qint64>(0, std::min<qint64>(rating, 1000))), QChar(0x2605));
}

SampleBrowserModel::Chip SampleBrowserModel::statusChip() const
{
    const bool active = filterStatus_ != FilterStatus::all;
    return {QStringLiteral("circle.lefthalf.filled"), active ? toString(filterStatus_) : QStringLiteral("Status"), 0,
            active};
}

SampleBrowserModel::Chip SampleBrowserModel::tagsChip() const
{
    const int count = int(arguments_.sampleFilters.value().selectedTags.size());
    return {QStringLiteral("tag"), QStringLiteral("Tags"), count, count > 0};
}

SampleBrowserModel::Chip SampleBrowserModel::ratingChip() const
{
    const QSet<qint64> selected = arguments_.sampleFilters.value().selectedRatings;
    if (selected.isEmpty())
        return {QStringLiteral("star"), QStringLiteral("Rating"), 0, false};
    QStringList parts;
    for (const qint64 rating : highestFirst(QList<qint64>(selected.cbegin(), selected.cend())))
        parts << stars(rating);
    return {QStringLiteral("star"), parts.join(QStringLiteral(", ")), 0, true};
}

SampleBrowserModel::Chip SampleBrowserModel::pitchChip() const
{
    const int count = int(arguments_.sampleFilters.value().selectedPitches.size());
    return {QStringLiteral("music.note"), QStringLiteral("Pitch"), count, count > 0};
}

QList<SampleBrowserModel::MenuItem> SampleBrowserModel::tagMenuItems() const
{
    const QSet<QString> selected = arguments_.sampleFilters.value().selectedTags;
    const QHash<QString, int> counts = arguments_.tagCounts.value();
    QList<MenuItem> items;
    for (const QString& tag : arguments_.availableTags.value())
        items.append({tag, countText(counts.value(tag, 0)), selected.contains(tag)});
    return items;
}

QList<qint64> SampleBrowserModel::ratingMenuValues() const
{
    return highestFirst(arguments_.availableRatings.value());
}

QList<SampleBrowserModel::MenuItem> SampleBrowserModel::ratingMenuItems() const
{
    const QSet<qint64> selected = arguments_.sampleFilters.value().selectedRatings;
    const QHash<qint64, int> counts = arguments_.ratingCounts.value();
    QList<MenuItem> items;
    for (const qint64 rating : ratingMenuValues())
        items.append({stars(rating), countText(counts.value(rating, 0)), selected.contains(rating)});
    return items;
}

QList<QString> SampleBrowserModel::pitchMenuValues() const
{
    const QHash<QString, int> counts = arguments_.pitchCounts.value();
    QList<QString> values;
    for (const QString& pitch : pitchClasses())
        if (counts.value(pitch, 0) > 0)
            values.append(pitch);
    return values;
}

QList<SampleBrowserModel::MenuItem> SampleBrowserModel::pitchMenuItems() const
{
    const QSet<QString> selected = arguments_.sampleFilters.value().selectedPitches;
    const QHash<QString, int> counts = arguments_.pitchCounts.value();
    QList<MenuItem> items;
    for (const QString& pitch : pitchMenuValues())
        items.append({pitch, countText(counts.value(pitch)), selected.contains(pitch)});
    return items;
}

void SampleBrowserModel::writeSampleFilters(const SampleFilters& filters)
{
    arguments_.sampleFilters.set(filters);
}

void SampleBrowserModel::toggleTag(const QString& tag)
{
    SampleFilters filters = arguments_.sampleFilters.value();
    toggle(filters.selectedTags, tag);
    writeSampleFilters(filters);
}

void SampleBrowserModel::toggleRating(qint64 rating)
{
    SampleFilters filters = arguments_.sampleFilters.value();
    toggle(filters.selectedRatings, rating);
    writeSampleFilters(filters);
}

void SampleBrowserModel::togglePitch(const QString& pitch)
{
    SampleFilters filters = arguments_.sampleFilters.value();
    toggle(filters.selectedPitches, pitch);
    writeSampleFilters(filters);
}

void SampleBrowserModel::clearTags()
{
    SampleFilters filters = arguments_.sampleFilters.value();
    filters.selectedTags.clear();
    writeSampleFilters(filters);
}

void SampleBrowserModel::clearRatings()
{
    SampleFilters filters = arguments_.sampleFilters.value();
    filters.selectedRatings.clear();
    writeSampleFilters(filters);
}

void SampleBrowserModel::clearPitches()
{
    SampleFilters filters = arguments_.sampleFilters.value();
    filters.selectedPitches.clear();
    writeSampleFilters(filters);
}

bool SampleBrowserModel::showsHideFoldersToggle() const
{
    return hasActiveFilter() || !arguments_.searchText.value().isEmpty();
}

bool SampleBrowserModel::showsClearButton() const
{
    return isMultiSelectActive() || filterStatus_ != FilterStatus::all || !arguments_.searchText.value().isEmpty();
}

void SampleBrowserModel::clearAllFilters()
{
    writeSampleFilters(SampleFilters{});
    setFilterStatus(FilterStatus::all);
    arguments_.searchText.set(QString());
    ++debounceGeneration_; // no folders open for the text just cleared
    setDebouncedSearchText(QString());
}

QSet<QUuid> SampleBrowserModel::idsOfFilteredSamples(const std::function<bool(const Sample&)>& keep)
{
    QSet<QUuid> ids;
    for (const SamplePtr& sample : filteredSamples())
        if (keep(*sample))
            ids.insert(sample->id());
    return ids;
}

void SampleBrowserModel::selectAll()
{
    arguments_.selectedSampleIDs.set(idsOfFilteredSamples([](const Sample&) { return true; }));
}

void SampleBrowserModel::selectValid()
{
    arguments_.selectedSampleIDs.set(
        idsOfFilteredSamples([](const Sample& sample) { return countsAsValid(sample.status()); }));
}

void SampleBrowserModel::selectConvertible()
{
    arguments_.selectedSampleIDs.set(idsOfFilteredSamples(
        [](const Sample& sample) { return sample.status() == SampleStatus::needsConversion; }));
}

void SampleBrowserModel::selectNone()
{
    arguments_.selectedSampleIDs.set({});
}
