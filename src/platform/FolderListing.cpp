/*
 * Walks a folder's entries through one directory stream, handing each to a visitor as a light view
 * of the stream's current entry. The view keeps the folder's descriptor, so its kind and file
 * state are looked up relative to the open folder, and only when the visitor asks.
 */
#include "platform/FolderListing.h"

#include <QFile>
#include <QStringList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What QFile::decodeName gives here (file names are UTF-8 to Qt on this system), without its
// detour through the locale's decoder: a walk converts every name it keeps.
QString FolderEntry::fileName() const { return QString::fromUtf8(name_); }

FolderEntry::Kind FolderEntry::kind() const
{
    unsigned char type = type_;
    // Some file systems leave the type unknown. One fstatat then settles it without following
    // links, so a link still reports as a link; sockets, pipes and devices end as other.
    if (type == DT_UNKNOWN) {
        struct stat info {};
        if (::fstatat(folderFd_, name_, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::other;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    switch (type) {
    case DT_DIR: return Kind::folder;
    case DT_REG: return Kind::file;
    case DT_LNK: return Kind::link;
    default: return Kind::other;
    }
}

std::optional<FileState> FolderEntry::fileState() const
{
    struct stat info {};
    if (::fstatat(folderFd_, name_, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileState::from(info);
}

FileResult FolderListing::forEach(const QString& folder, const Visit& visit)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FileError::last();
    // On success the stream owns the descriptor and closedir closes it; only a failure leaves it
    // to be closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // Taken before close, which may overwrite errno.
        const FileError failure = FileError::last();
        ::close(fd);
        return failure;
    }
    FileResult failure;
    for (;;) {
        // readdir tells the end from a failure only through errno.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                failure = FileError::last();
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (!visit(FolderEntry(fd, name, entry->d_type)))
            break;
    }
    ::closedir(dir);
    return failure;
}

FileResult FolderListing::names(const QString& folder, QStringList& names)
{
    // Names are added to what the list already holds, and those read before a failure stay in it.
    return forEach(folder, [&](const FolderEntry& entry) {
        names.append(entry.fileName());
        return true;
    });
}
