#include "model/library/StatusCounts.h"

#include "model/library/Sample.h"

StatusCounts::Kind StatusCounts::kindOf(const Sample& sample)
{
    const SampleStatus status = sample.status();
    Kind kind;
    kind.verdict = countsAsValid(status)                      ? Kind::Verdict::valid
                   : status == SampleStatus::needsConversion ? Kind::Verdict::needsConversion
                                                             : Kind::Verdict::other;
    if (sample.isIgnored())
        kind.badge = Kind::Badge::nowhere;
    else if (!sample.isAnalyzed())
        kind.badge = Kind::Badge::pending;
    else if (kind.verdict == Kind::Verdict::valid)
        kind.badge = Kind::Badge::valid;
    else if (kind.verdict == Kind::Verdict::needsConversion)
        kind.badge = Kind::Badge::needsConversion;
    else
        kind.badge = Kind::Badge::invalid; // an error conversion cannot fix, or analysed yet no verdict
    return kind;
}

void StatusCounts::add(Kind kind, int count)
{
    switch (kind.badge) {
    case Kind::Badge::nowhere:
        break;
    case Kind::Badge::valid:
        valid += count;
        break;
    case Kind::Badge::needsConversion:
        needsConversion += count;
        break;
    case Kind::Badge::invalid:
        invalid += count;
        break;
    case Kind::Badge::pending:
        pending += count;
        break;
    }
}

StatusCounts& StatusCounts::operator+=(const StatusCounts& other)
{
    valid += other.valid;
    needsConversion += other.needsConversion;
    invalid += other.invalid;
    pending += other.pending;
    return *this;
}
