/*
 * Sorts samples into a badge and a verdict through a table filled at compile time, so that a count
 * costs one lookup per sample. The filling and the lookup must number the entries alike.
 */
#include "model/library/StatusCounts.h"

#include "model/library/Sample.h"

#include <array>

namespace {

using Kind = StatusCounts::Kind;

constexpr Kind standing(SampleStatus status, bool ignored, bool analysed)
{
    Kind kind;
    kind.verdict = countsAsValid(status)                      ? Kind::Verdict::valid
                   : status == SampleStatus::needsConversion ? Kind::Verdict::needsConversion
                                                             : Kind::Verdict::other;
    // The order decides: ignored goes before pending, and pending before the verdict, which is
    // kept whatever the badge.
    if (ignored)
        kind.badge = Kind::Badge::nowhere;
    else if (!analysed)
        kind.badge = Kind::Badge::pending;
    else if (kind.verdict == Kind::Verdict::valid)
        kind.badge = Kind::Badge::valid;
    else if (kind.verdict == Kind::Verdict::needsConversion)
        kind.badge = Kind::Badge::needsConversion;
    else
        kind.badge = Kind::Badge::invalid; // an error conversion cannot fix, or analysed yet no verdict
    return kind;
}

// Relies on `invalid` being the last status: one declared after it would index past the table's
// end.
constexpr size_t statusCount = size_t(SampleStatus::invalid) + 1;

// Every standing looked up rather than worked out: a large tree's count reads one for each sample.
constexpr std::array<Kind, statusCount * 4> standings = [] {
    std::array<Kind, statusCount * 4> table{};
    for (size_t status = 0; status < statusCount; ++status)
        for (size_t flags = 0; flags < 4; ++flags)
            table[status * 4 + flags] = standing(SampleStatus(status), flags & 2, flags & 1);
    return table;
}();

} // namespace

Kind StatusCounts::kindOf(const Sample& sample)
{
    // A sample needing conversion (status 3), not ignored and analysed, reads entry 3 * 4 + 0 + 1
    // = 13, filled above with flags 1.
    return standings[size_t(sample.status()) * 4 + size_t(sample.isIgnored()) * 2 + size_t(sample.isAnalyzed())];
}

StatusCounts& StatusCounts::operator+=(const StatusCounts& other)
{
    valid += other.valid;
    needsConversion += other.needsConversion;
    invalid += other.invalid;
    pending += other.pending;
    return *this;
}
