#pragma once

#include <QString>

// Work a sheet runs to its end, which keeps the sheet and its window open meanwhile.
struct RunningWork {
    // "Exporting to “CARD”"
    QString title;
    // "Exporting 3 of 10"
    QString progress;

    bool operator==(const RunningWork&) const = default;
};
