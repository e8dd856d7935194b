#pragma once

#include "model/library/FileSystemItem.h"

#include <QList>

// What a folder row's four badges count over everything below it. Ignored samples count
// nowhere; a sample not analysed yet is pending whatever its validation says.
struct FolderStatusCounts {
    int valid = 0;
    int needsConversion = 0;
    int invalid = 0;
    int pending = 0;

    bool operator==(const FolderStatusCounts&) const = default;
    FolderStatusCounts& operator+=(const FolderStatusCounts& other);
};

FolderStatusCounts folderStatusCounts(const QList<FileSystemItemPtr>& children);
