/*
 * Turns the filter choice and the offered tags, ratings and pitches into chip titles and menu
 * rows, and writes the user's changes back. Nothing is cached: the getters read the bindings and
 * the status afresh at each call. A change copies the whole filter value, edits one of its sets
 * and sets it again, so the other selections survive.
 */
#include "views/browser/filtering/FilterChips.h"

#include "platform/Printf.h"

#include <algorithm>

namespace {

// Gives the pitch menu its order. Names are matched as spelled here, so a count stored under "Db"
// would not show up as "C#".
const QStringList& pitchClasses()
{
    static const QStringList names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

// Sorts its own copy. Ratings that come from a set have no order, so without this the chip's title
// could vary.
QList<qint64> highestFirst(QList<qint64> ratings)
{
    std::sort(ratings.begin(), ratings.end(), std::greater<>());
    return ratings;
}

template <typename T>
void toggle(QSet<T>& set, const T& value)
{
    // remove() returns true if the value was there, which makes it an untoggle; otherwise the
    // value is added.
    if (!set.remove(value))
        set.insert(value);
}

} // namespace

QString chipCountText(int count)
{
    return cformat("%lld", static_cast<long long>(count));
}

FilterChips::FilterChips(Inputs inputs, const FilterStatus& status)
    : inputs_(std::move(inputs)), status_(status)
{
}

QString FilterChips::stars(qint64 rating)
{
    // Clamped while still 64 bits wide, before the cast to int: -2 gives an empty string, 3 gives
    // three stars and 5000 gives 1000.
    return QString(int(std::max<qint64>(0, std::min<qint64>(rating, 1000))), QChar(0x2605));
}

FilterChips::Chip FilterChips::statusChip() const
{
    // The count stays 0 because one status is chosen at a time and the title names it.
    const bool active = status_ != FilterStatus::all;
    return {QStringLiteral("circle.lefthalf.filled"), active ? toString(status_) : QStringLiteral("Status"), 0,
            active};
}

FilterChips::Chip FilterChips::tagsChip() const
{
    const int count = int(inputs_.sampleFilters.value().selectedTags.size());
    return {QStringLiteral("tag"), QStringLiteral("Tags"), count, count > 0};
}

// The chosen ratings are spelled out in the title, so the count stays 0: choosing 3 and 5 gives
// five stars, a comma, then three stars.
FilterChips::Chip FilterChips::ratingChip() const
{
    const QSet<qint64> selected = inputs_.sampleFilters.value().selectedRatings;
    if (selected.isEmpty())
        return {QStringLiteral("star"), QStringLiteral("Rating"), 0, false};
    QStringList parts;
    for (const qint64 rating : highestFirst(QList<qint64>(selected.cbegin(), selected.cend())))
        parts << stars(rating);
    return {QStringLiteral("star"), parts.join(QStringLiteral(", ")), 0, true};
}

FilterChips::Chip FilterChips::pitchChip() const
{
    const int count = int(inputs_.sampleFilters.value().selectedPitches.size());
    return {QStringLiteral("music.note"), QStringLiteral("Pitch"), count, count > 0};
}

QList<FilterChips::MenuItem> FilterChips::tagMenuItems() const
{
    const QSet<QString> selected = inputs_.sampleFilters.value().selectedTags;
    const QHash<QString, int> counts = inputs_.offers.tagCounts.value();
    QList<MenuItem> items;
    // Rows keep the order of the offered tags; a tag without a count shows 0.
    for (const QString& tag : inputs_.offers.availableTags.value())
        items.append({tag, chipCountText(counts.value(tag, 0)), selected.contains(tag)});
    return items;
}

QList<qint64> FilterChips::ratingMenuValues() const
{
    return highestFirst(inputs_.offers.availableRatings.value());
}

QList<FilterChips::MenuItem> FilterChips::ratingMenuItems() const
{
    const QSet<qint64> selected = inputs_.sampleFilters.value().selectedRatings;
    const QHash<qint64, int> counts = inputs_.offers.ratingCounts.value();
    QList<MenuItem> items;
    // Goes through ratingMenuValues(), so the row at an index stands for the value at that index
    // there. pitchMenuItems() pairs with pitchMenuValues() in the same way.
    for (const qint64 rating : ratingMenuValues())
        items.append({stars(rating), chipCountText(counts.value(rating, 0)), selected.contains(rating)});
    return items;
}

QList<QString> FilterChips::pitchMenuValues() const
{
    const QHash<QString, int> counts = inputs_.offers.pitchCounts.value();
    QList<QString> values;
    // Pitches no sample is counted for are left out, chosen or not.
    for (const QString& pitch : pitchClasses())
        if (counts.value(pitch, 0) > 0)
            values.append(pitch);
    return values;
}

QList<FilterChips::MenuItem> FilterChips::pitchMenuItems() const
{
    const QSet<QString> selected = inputs_.sampleFilters.value().selectedPitches;
    const QHash<QString, int> counts = inputs_.offers.pitchCounts.value();
    QList<MenuItem> items;
    for (const QString& pitch : pitchMenuValues())
        items.append({pitch, chipCountText(counts.value(pitch)), selected.contains(pitch)});
    return items;
}

void FilterChips::toggleTag(const QString& tag)
{
    SampleFilters filters = inputs_.sampleFilters.value();
    toggle(filters.selectedTags, tag);
    inputs_.sampleFilters.set(filters);
}

void FilterChips::toggleRating(qint64 rating)
{
    SampleFilters filters = inputs_.sampleFilters.value();
    toggle(filters.selectedRatings, rating);
    inputs_.sampleFilters.set(filters);
}

void FilterChips::togglePitch(const QString& pitch)
{
    SampleFilters filters = inputs_.sampleFilters.value();
    toggle(filters.selectedPitches, pitch);
    inputs_.sampleFilters.set(filters);
}

// Empties one selection and leaves the other two, as do the two clears below.
void FilterChips::clearTags()
{
    SampleFilters filters = inputs_.sampleFilters.value();
    filters.selectedTags.clear();
    inputs_.sampleFilters.set(filters);
}

void FilterChips::clearRatings()
{
    SampleFilters filters = inputs_.sampleFilters.value();
    filters.selectedRatings.clear();
    inputs_.sampleFilters.set(filters);
}

void FilterChips::clearPitches()
{
    SampleFilters filters = inputs_.sampleFilters.value();
    filters.selectedPitches.clear();
    inputs_.sampleFilters.set(filters);
}
