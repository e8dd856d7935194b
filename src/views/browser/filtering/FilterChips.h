#pragma once

#include "views/browser/filtering/FilterOffers.h"
#include "views/common/Binding.h"
#include "views/common/SampleFilters.h"
#include "views/browser/filtering/FilterStatus.h"

#include <QList>
#include <QString>

#include <optional>

// A count as a chip and its menu show it: digits alone, in no locale's grouping.
QString chipCountText(int count);

// The filter bar's chips and their menus: what each shows of the chosen status, tags, ratings
// and pitches, and the toggles that change the window's choice. Main thread only.
class FilterChips {
public:
    struct Chip {
        QString icon;
        QString title;
        int count = 0;
        bool active = false;
        bool operator==(const Chip&) const = default;
    };
    struct MenuItem {
        QString title;
        std::optional<QString> count; // "%lld"
        bool checked = false;
        bool operator==(const MenuItem&) const = default;
    };

    // The window's choice and what it offers, with their counts.
    struct Inputs {
        Binding<SampleFilters> sampleFilters;
        FilterOffers offers;
    };

    // The status is the browser's own and outlives the chips.
    FilterChips(Inputs inputs, const FilterStatus& status);

    Chip statusChip() const;
    Chip tagsChip() const;
    Chip ratingChip() const;
    Chip pitchChip() const;
    // Empty while no tag is offered ("No tags available").
    QList<MenuItem> tagMenuItems() const;
    QList<MenuItem> ratingMenuItems() const;
    QList<MenuItem> pitchMenuItems() const;
    QList<qint64> ratingMenuValues() const;
    QList<QString> pitchMenuValues() const;
    void toggleTag(const QString& tag);
    void toggleRating(qint64 rating);
    void togglePitch(const QString& pitch);
    void clearTags();
    void clearRatings();
    void clearPitches();
    static QString stars(qint64 rating);

private:
    Inputs inputs_;
    const FilterStatus& status_;
};
