#include "platform/ReferenceDate.h"


#include <cmath>

namespace {
constexpr qint64 referenceEpochMs = 978307200000LL; // 2001-01-01T00:00:00Z
// QDateTime's range is far wider; this bound keeps the arithmetic in 64 bits.
constexpr double maxAbsSeconds = 1e14;
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxAbsSeconds)
        return std::nullopt;
    const auto ms = static_cast<qint64>(std::llround(seconds * 1000.0));
    // The UTC time spec keeps the value inside the QDateTime; a time zone would allocate one per
    // date, and the analysis cache holds a date for every file.
    return QDateTime::fromMSecsSinceEpoch(ms + referenceEpochMs, Qt::UTC);
}
