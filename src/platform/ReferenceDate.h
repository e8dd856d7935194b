#pragma once

#include <QDateTime>

#include <optional>

// Dates stored as JSON numbers count seconds (with fraction) since 2001-01-01 00:00:00 UTC.
double secondsSinceReferenceDate(const QDateTime& date);
// Absent for a number that is not finite or lies beyond what QDateTime can hold.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);
