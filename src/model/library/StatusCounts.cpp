#include "model/library/StatusCounts.h"

#include "model/library/Sample.h"

StatusCounts::Kind StatusCounts::kindOf(const Sample& sample)
{
    if (sample.isIgnored())
        return Kind::nowhere;
    if (!sample.isAnalyzed())
        return Kind::pending;
    switch (sample.status()) {
    case SampleStatus::valid:
    case SampleStatus::validWithWarnings:
        return Kind::valid;
    case SampleStatus::needsConversion:
        return Kind::needsConversion;
    case SampleStatus::notAnalyzed: // analysed, yet no verdict
    case SampleStatus::invalid:
        return Kind::invalid;
    }
    return Kind::invalid;
}

void StatusCounts::add(Kind kind, int count)
{
    switch (kind) {
    case Kind::nowhere:
        break;
    case Kind::valid:
        valid += count;
        break;
    case Kind::needsConversion:
        needsConversion += count;
        break;
    case Kind::invalid:
        invalid += count;
        break;
    case Kind::pending:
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
