#pragma once

#include "platform/FileError.h"
#include "platform/FileState.h"

#include <QString>

#include <functional>

// One pass over the entries directly inside a folder, in the order the file system keeps them,
// "." and ".." left out and hidden names kept. The type comes with the entry on most file
// systems, so nothing is stat'ed unless asked for; links are never followed.
class FolderEntry {
public:
    enum class Kind { folder, file, link, other };

    // The raw name, valid only during the visit.
    const char* name() const { return name_; }
    QString fileName() const;
    bool isHidden() const { return name_[0] == '.'; }
    Kind kind() const;
    // The size and date of a regular file, from one fstatat; absent for anything else or when
    // it cannot be read.
    std::optional<FileState> fileState() const;
    // The open folder, for calls relative to it (fstatat, unlinkat) during the visit.
    int folderFd() const { return folderFd_; }

private:
    friend class FolderListing;
    FolderEntry(int folderFd, const char* name, unsigned char type) : folderFd_(folderFd), name_(name), type_(type) {}

    int folderFd_;
    const char* name_;
    unsigned char type_;
};

class FolderListing {
public:
    // Whether to go on to the next entry.
    using Visit = std::function<bool(const FolderEntry&)>;
    // Calls visit for each entry; the failure to open or read the folder, if any.
    static FileResult forEach(const QString& folder, const Visit& visit);
    // Every entry's name, or the failure.
    static FileResult names(const QString& folder, QStringList& names);
};
