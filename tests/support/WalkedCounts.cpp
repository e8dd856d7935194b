#include "support/WalkedCounts.h"

StatusCounts walkedCounts(const QList<FileSystemItemPtr>& items)
{
    StatusCounts counts;
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (const SamplePtr& sample = item->sample())
            counts.add(*sample);
        else if (item->isFolder() && item->children())
            counts += walkedCounts(*item->children());
    }
    return counts;
}

StatusCounts walkedCounts(const FileSystemItemPtr& folder)
{
    return walkedCounts(folder->children().value_or(QList<FileSystemItemPtr>()));
}

StatusCounts walkedCounts(const QList<SamplePtr>& samples)
{
    StatusCounts counts;
    for (const SamplePtr& sample : samples)
        counts.add(*sample);
    return counts;
}

void PrintTo(const StatusCounts& counts, std::ostream* out)
{
    *out << "valid " << counts.valid << ", needs conversion " << counts.needsConversion << ", invalid "
         << counts.invalid << ", pending " << counts.pending;
}
