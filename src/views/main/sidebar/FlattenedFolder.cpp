#include "views/main/sidebar/FlattenedFolder.h"

#include <algorithm>

namespace {

const QList<FileSystemItemPtr>& childrenOf(const FileSystemItem& item)
{
    static const QList<FileSystemItemPtr> none;
    return item.children() ? *item.children() : none;
}


// The counts of everything below `items`, however deep; `hasFolder` tells whether one of the
// items themselves is a folder, found in the same pass.
StatusCounts countBelow(const QList<FileSystemItemPtr>& items, bool& hasFolder)
{
    StatusCounts counts;
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (const SamplePtr& sample = item->sample()) {
            counts.add(*sample);
        } else if (item->isFolder()) {
            hasFolder = true;
            if (item->children()) {
                bool below = false;
                counts += countBelow(*item->children(), below);
            }
        }
    }
    return counts;
}

// Lists the visible folders of `items` and returns the counts of everything below them. An
// expanded folder's counts are the sum of what its listed children just returned, so each
// node is visited once however deep the expanded tree is, its chevron found on the way.
StatusCounts appendVisible(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                           QList<FlattenedFolder>& result, bool& hasFolder)
{
    StatusCounts total;
    for (const FileSystemItemPtr& item : items) {
        if (const SamplePtr& sample = item->sample()) {
            total.add(*sample);
            continue;
        }
        if (!item->isFolder())
            continue;
        hasFolder = true;
        const qsizetype index = result.size();
        result.append(FlattenedFolder{item, level, false, {}});
        bool hasSubfolders = false;
        const StatusCounts stats = expanded.contains(item->id())
                                      ? appendVisible(childrenOf(*item), level + 1, expanded, result, hasSubfolders)
                                      : countBelow(childrenOf(*item), hasSubfolders);
        result[index].stats = stats;
        result[index].hasSubfolders = hasSubfolders;
        total += stats;
    }
    return total;
}

} // namespace

void flattenFolders(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                    QList<FlattenedFolder>& result)
{
    bool hasFolder = false;
    appendVisible(items, level, expanded, result, hasFolder);
}

bool containsFolder(const QList<FileSystemItemPtr>& items)
{
    return std::any_of(items.cbegin(), items.cend(), [](const FileSystemItemPtr& item) { return item->isFolder(); });
}

StatusCounts folderStats(const FileSystemItemPtr& folder)
{
    return statusCounts(childrenOf(*folder));
}
