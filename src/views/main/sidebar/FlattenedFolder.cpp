#include "views/main/sidebar/FlattenedFolder.h"

#include <algorithm>

namespace {

const QList<FileSystemItemPtr>& childrenOf(const FileSystemItem& item)
{
    static const QList<FileSystemItemPtr> none;
    return item.children() ? *item.children() : none;
}


// Lists the visible folders of `items` and returns the counts of everything below them. An
// expanded folder's counts are the sum of what its listed children just returned, so each
// node is visited once however deep the expanded tree is.
StatusCounts appendVisible(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                           QList<FlattenedFolder>& result)
{
    StatusCounts total;
    for (const FileSystemItemPtr& item : items) {
        if (const SamplePtr& sample = item->sample()) {
            total.add(*sample);
            continue;
        }
        if (!item->isFolder())
            continue;
        const qsizetype index = result.size();
        result.append(FlattenedFolder{item, level, containsFolder(childrenOf(*item)), {}});
        const StatusCounts stats = expanded.contains(item->id())
                                      ? appendVisible(childrenOf(*item), level + 1, expanded, result)
                                      : folderStats(item);
        result[index].stats = stats;
        total += stats;
    }
    return total;
}

} // namespace

void flattenFolders(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                    QList<FlattenedFolder>& result)
{
    appendVisible(items, level, expanded, result);
}

bool containsFolder(const QList<FileSystemItemPtr>& items)
{
    return std::any_of(items.cbegin(), items.cend(), [](const FileSystemItemPtr& item) { return item->isFolder(); });
}

StatusCounts folderStats(const FileSystemItemPtr& folder)
{
    return statusCounts(childrenOf(*folder));
}
