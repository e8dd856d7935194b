#pragma once

#include "platform/FileError.h"

#include <QString>

#include <cstddef>
#include <optional>

// File-system changes that never replace or lose an existing file by accident. Each returns
// the system's error (EEXIST, ENOSPC), or nothing on success.
namespace FileOperations {

// Writes all `size` bytes, again after an interruption: 0, or the error that stopped it.
int writeAll(int fd, const char* data, size_t size);

// Whether a name taken from outside may become one path component: not empty, not "." or
// "..", no "/" and no NUL.
bool isSafeName(const QString& name);
// Whether path is folder itself or lies below it (paths compared as given, after cleaning).
bool isInside(const QString& path, const QString& folder);
// Both paths name the same file on disk (same device and inode).
bool isSameFile(const QString& a, const QString& b);

// Renames a file or folder; fails with EEXIST when anything is at `to`.
FileResult moveNoReplace(const QString& from, const QString& to);

enum class Existing { keep, replace };
// Whether the copy must reach the disk before it takes the destination's name: yes where it
// replaces the only copy of the user's audio.
enum class Sync { no, yes };
// Copies the bytes into a temporary file beside the destination and puts it in place only
// when complete: a failure leaves no partial file and an existing destination untouched. With
// Existing::keep an item that is already at the destination makes it fail with EEXIST.
FileResult copyFile(const QString& source, const QString& destination, Existing existing,
                                Sync sync = Sync::no);

// Copies a folder with everything below it, keeping its layout: its regular files (each as
// copyFile does) and its folders, hidden ones included; links and special files are left out.
// Fails with EEXIST when anything is at `destination` and with EINVAL when the destination
// would lie inside the folder; a failure removes what the copy had made.
FileResult copyFolder(const QString& source, const QString& destination);

// Puts a file holding exactly `bytes` at the path, whole or not at all: the bytes go to a
// temporary file in the same folder that is then renamed over the path. What was at the path
// is replaced, a symbolic link included (the link itself, never the file it points to).
FileResult writeFileReplacing(const QString& path, const QByteArray& bytes);

enum class Keep { copy, move };
struct KeptAside {
    QString path; // empty on failure
    FileResult error;
};
// Keeps a damaged file beside itself, under a name that says so: "<name>.damaged-<UTC date>",
// or with "-2", "-3" and so on after it where that is taken. Keep::copy leaves the file where
// it is, Keep::move renames it. Nothing already there is replaced.
KeptAside keepDamaged(const QString& path, Keep how);

// Creates the folder and every missing folder above it; an existing folder is accepted.
FileResult createFolders(const QString& path);

// Whether something (a file, folder or dangling link) is at the path.
bool exists(const QString& path);

// Writes everything the system still holds for the file system the folder lies on to its
// device: after this, pulling the card loses nothing written before.
FileResult flushFileSystem(const QString& folder);

} // namespace FileOperations
