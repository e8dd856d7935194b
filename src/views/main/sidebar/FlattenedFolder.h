#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/FolderCounts.h"
#include "model/library/StatusCounts.h"

#include <QList>
#include <QSet>
#include <QString>

// One visible folder of an expanded library in the sidebar; identified by its folder's id.
struct FlattenedFolder {
    FileSystemItemPtr folder;
    int indentLevel = 0;
    bool hasSubfolders = false;
    StatusCounts stats;
};

// Appends the folders of `items` that are visible under `expanded` (a folder is listed when
// every folder above it is expanded), depth first, each followed by its visible descendants.
// Files are never listed. The counts and chevrons are read from `counts`, which keeps them for
// the next listing of the same tree.
void flattenFolders(const QList<FileSystemItemPtr>& items, int level, const QSet<QString>& expanded,
                    FolderCounts& counts, QList<FlattenedFolder>& result);
// At least one of the items is a folder: a library's row gets its chevron.
bool containsFolder(const QList<FileSystemItemPtr>& items);
