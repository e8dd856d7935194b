#pragma once

#include "model/cue/CuePoint.h"

#include <QList>

#include <cstdint>

// The markers of a file moved onto a file made from it: a conversion, or a region taken out.
// Offsets change; identifiers, labels and order stay, and markers that land on one frame stay
// two. Time and normalised positions are left unset: they belong to the new file.
namespace CarriedCuePoints {

// Onto a conversion at rateRatio (target rate over source rate) that wrote outputFrames. Offsets
// are rounded to the nearest frame, and a marker inside the source stays inside the output.
// When the output was cut short, markers at or past its end are dropped.
QList<CuePoint> converted(const QList<CuePoint>& points, double rateRatio, int64_t sourceFrames,
                          int64_t outputFrames, bool truncated);

// Onto a copy of frames [start, end): offsets count from start, markers outside are dropped.
QList<CuePoint> inRegion(const QList<CuePoint>& points, int64_t start, int64_t end);

} // namespace CarriedCuePoints
