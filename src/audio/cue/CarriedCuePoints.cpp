#include "audio/cue/CarriedCuePoints.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CarriedCuePoints {

namespace {

CuePoint movedTo(const CuePoint& point, int64_t offset)
{
    CuePoint moved;
    moved.id = point.id;
    moved.label = point.label;
    moved.sampleOffset = quint32(std::clamp<int64_t>(offset, 0, std::numeric_limits<quint32>::max()));
    return moved;
}

// Labels are joined to markers by identifier, and a zero identifier is stored as its position
// + 1: when that makes two alike (files that count from 0 do), the markers are numbered anew
// so that each label stays with its own marker.
QList<CuePoint> withDistinctIds(QList<CuePoint> points)
{
    QSet<quint32> seen;
    bool distinct = true;
    for (qsizetype k = 0; k < points.size() && distinct; ++k) {
        const quint32 stored = points[k].id != 0 ? points[k].id : quint32(k + 1);
        distinct = !seen.contains(stored);
        seen.insert(stored);
    }
    if (!distinct) {
        for (qsizetype k = 0; k < points.size(); ++k)
            points[k].id = quint32(k + 1);
    }
    return points;
}

} // namespace

QList<CuePoint> converted(const QList<CuePoint>& points, double rateRatio, int64_t sourceFrames,
                          int64_t outputFrames, bool truncated)
{
    QList<CuePoint> carried;
    for (const CuePoint& point : points) {
        const double exact = double(point.sampleOffset) * rateRatio;
        if (truncated && exact >= double(outputFrames))
            continue;
        int64_t offset = std::llround(exact);
        // Rounding must not push the last frame's marker past the end.
        if (int64_t(point.sampleOffset) < sourceFrames)
            offset = std::min(offset, outputFrames - 1);
        carried.append(movedTo(point, offset));
    }
    return withDistinctIds(carried);
}

QList<CuePoint> inRegion(const QList<CuePoint>& points, int64_t start, int64_t end)
{
    QList<CuePoint> carried;
    for (const CuePoint& point : points)
        if (int64_t(point.sampleOffset) >= start && int64_t(point.sampleOffset) < end)
            carried.append(movedTo(point, int64_t(point.sampleOffset) - start));
    return withDistinctIds(carried);
}

} // namespace CarriedCuePoints
