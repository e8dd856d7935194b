#include "model/library/StatusCounts.h"

#include "model/library/Sample.h"

void StatusCounts::add(const Sample& sample)
{
    if (sample.isIgnored())
        return;
    if (!sample.isAnalyzed()) {
        ++pending;
        return;
    }
    switch (sample.status()) {
    case SampleStatus::valid:
    case SampleStatus::validWithWarnings:
        ++valid;
        break;
    case SampleStatus::needsConversion:
        ++needsConversion;
        break;
    case SampleStatus::notAnalyzed: // analysed, yet no verdict
    case SampleStatus::invalid:
        ++invalid;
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

StatusCounts statusCounts(const QList<FileSystemItemPtr>& items)
{
    StatusCounts counts;
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (const SamplePtr& sample = item->sample())
            counts.add(*sample);
        else if (item->isFolder() && item->children())
            counts += statusCounts(*item->children());
    }
    return counts;
}

StatusCounts statusCounts(const QList<SamplePtr>& samples)
{
    StatusCounts counts;
    for (const SamplePtr& sample : samples)
        counts.add(*sample);
    return counts;
}
