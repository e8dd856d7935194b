#include "views/main/sidebar/FlattenedFolder.h"

#include <algorithm>

namespace {

void countSample(const Sample& sample, FolderStats& stats)
{
    if (sample.isIgnored())
        return;
    if (!sample.isAnalyzed()) {
        ++stats.unanalyzed;
        return;
    }
    switch (sample.status()) {
    case SampleStatus::valid:
    case SampleStatus::validWithWarnings:
        ++stats.valid;
        break;
    case SampleStatus::needsConversion:
        ++stats.needsConversion;
        break;
    case SampleStatus::notAnalyzed: // analysed, yet no validation
    case SampleStatus::invalid:
        ++stats.invalid;
        break;
    }
}

const QList<FileSystemItemPtr>& childrenOf(const FileSystemItem& item)
{
    static const QList<FileSystemItemPtr> none;
    return item.children() ? *item.children() : none;
}


// Lists the visible folders of `items` and returns the counts of everything below them. An
// expanded folder's counts are the sum of what its listed children just returned, so each
// node is visited once however deep the expanded tree is.
FolderStats appendVisible(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                          QList<FlattenedFolder>& result)
{
    FolderStats total;
    for (const FileSystemItemPtr& item : items) {
        if (const SamplePtr& sample = item->sample()) {
            countSample(*sample, total);
            continue;
        }
        if (!item->isFolder())
            continue;
        const qsizetype index = result.size();
        result.append(FlattenedFolder{item, level, containsFolder(childrenOf(*item)), {}});
        const FolderStats stats = expanded.contains(item->id())
                                      ? appendVisible(childrenOf(*item), level + 1, expanded, result)
                                      : folderStats(item);
        result[index].stats = stats;
        total += stats;
    }
    return total;
}

} // namespace

FolderStats& FolderStats::operator+=(const FolderStats& other)
{
    valid += other.valid;
    needsConversion += other.needsConversion;
    invalid += other.invalid;
    unanalyzed += other.unanalyzed;
    return *this;
}

void flattenFolders(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                    QList<FlattenedFolder>& result)
{
    appendVisible(items, level, expanded, result);
}

bool containsFolder(const QList<FileSystemItemPtr>& items)
{
    return std::any_of(items.cbegin(), items.cend(), [](const FileSystemItemPtr& item) { return item->isFolder(); });
}

FolderStats folderStats(const FileSystemItemPtr& folder)
{
    FolderStats stats;
    for (const FileSystemItemPtr& child : childrenOf(*folder)) {
        if (const SamplePtr& sample = child->sample())
            countSample(*sample, stats);
        else if (child->isFolder())
            stats += folderStats(child);
    }
    return stats;
}
