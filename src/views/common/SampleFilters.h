#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

// The browser's multi-select filters: the tags, ratings and notes chosen in its menus.
struct SampleFilters {
    QSet<QString> selectedTags;
    QSet<qint64> selectedRatings;
    QSet<QString> selectedPitches;

    bool operator==(const SampleFilters& other) const = default;
};
