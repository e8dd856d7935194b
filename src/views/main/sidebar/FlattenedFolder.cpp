#include "views/main/sidebar/FlattenedFolder.h"

#include <algorithm>

namespace {

// Lists the folder and, when it is expanded, its visible subfolders. Its counts and chevron
// come from the library's kept counts; only the subfolders are walked, never the files.
void appendFolder(const FileSystemItemPtr& folder, const FolderCounts::Folder& summary, int level,
                  const QSet<QString>& expanded, FolderCounts& counts, QList<FlattenedFolder>& result)
{
    result.append(FlattenedFolder{folder, level, summary.hasSubfolders, summary.counts});
    if (summary.hasSubfolders && expanded.contains(folder->id()))
        counts.forEachSubfolder(*folder, [&](const FileSystemItemPtr& subfolder, const FolderCounts::Folder& kept) {
            appendFolder(subfolder, kept, level + 1, expanded, counts, result);
        });
}

} // namespace

void flattenFolders(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                    FolderCounts& counts, QList<FlattenedFolder>& result)
{
    for (const FileSystemItemPtr& item : items) {
        if (item && !item->sample() && item->isFolder())
            appendFolder(item, counts.ofFolder(*item), level, expanded, counts, result);
    }
}

bool containsFolder(const QList<FileSystemItemPtr>& items)
{
    return std::any_of(items.cbegin(), items.cend(), [](const FileSystemItemPtr& item) { return item->isFolder(); });
}
