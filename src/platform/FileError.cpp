/*
 * Wraps errno values; last() must run before another call can overwrite errno.
 */
#include "platform/FileError.h"

#include <cerrno>
#include <cstring>

FileError FileError::last() { return FileError(errno); }

QString FileError::text() const
{
    // This code is no errno value, so strerror has no description for it.
    if (code_ == notRegular)
        return QStringLiteral("Not a regular file");
    return QString::fromLocal8Bit(std::strerror(code_));
}

bool FileError::isOutOfSpace() const { return code_ == ENOSPC || code_ == EDQUOT; }
