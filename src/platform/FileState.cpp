/*
 * Reads a file's size and modification time with stat, giving nothing for anything but a regular
 * file.
 */
#include "platform/FileState.h"

#include <QFile>

#include <sys/stat.h>

std::optional<FileState> FileState::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return from(info);
}

std::optional<FileState> FileState::from(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 5 s and 123,456,789 ns give 5123.
    return FileState{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}
