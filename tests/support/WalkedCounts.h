#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/FolderContents.h"
#include "model/library/Sample.h"
#include "model/library/StatusCounts.h"

#include <QList>

#include <ostream>

// The badge counts taken the plainest way, a walk of every node: what the counts a library
// keeps must always equal.
StatusCounts walkedCounts(const QList<FileSystemItemPtr>& items);
// Over everything below the folder, whether its subfolders are expanded or not.
StatusCounts walkedCounts(const FileSystemItemPtr& folder);
StatusCounts walkedCounts(const QList<SamplePtr>& samples);
// A folder's contents the same way.
FolderContents walkedContents(const QList<FileSystemItemPtr>& items);

// Failures read "valid 2, needs conversion 0, invalid 1, pending 0".
void PrintTo(const StatusCounts& counts, std::ostream* out);
void PrintTo(const FolderContents& contents, std::ostream* out);
