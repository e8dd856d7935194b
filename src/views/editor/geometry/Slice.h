#pragma once

#include "model/cue/CuePoint.h"

#include <QList>
#include <QString>

#include <optional>

// One stretch of a sample between cue points, as the slice list shows it.
struct Slice {
    int index = 0;
    double startTime = 0;
    double endTime = 0;
    QString label;
    // Position of the slice's cue point in the sorted cue list; none for the intro slice.
    std::optional<int> cueIndex;

    bool operator==(const Slice&) const = default;
};

// The slices of audio `duration` seconds long cut at `cuePoints` (sorted by offset): an "Intro"
// before a first cue point later than 0.01 s, then one slice per cue point up to the next one
// (the last up to the end), named by the cue's label or "Slice n" by its position. Times are not
// clamped. Empty without cue points or without a positive duration.
QList<Slice> computeSlices(const QList<CuePoint>& cuePoints, double duration);
