#pragma once

#include "views/common/Binding.h"

#include <QHash>
#include <QList>
#include <QString>

// What the filter bar offers to choose from, with how many samples each choice holds.
struct FilterOffers {
    Observed<QList<QString>> availableTags;
    Observed<QHash<QString, int>> tagCounts;
    Observed<QList<qint64>> availableRatings;
    Observed<QHash<qint64, int>> ratingCounts;
    Observed<QHash<QString, int>> pitchCounts;
};
