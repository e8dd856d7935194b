/*
 * Opens a path read-only without waiting, keeps the descriptor only if fstat finds a regular file,
 * and reads by offset up to the size seen then. The static read chains open and readAll and passes
 * on the failure text of whichever failed. A failed open still returns an object, with descriptor
 * -1 and the reason in failure_.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile RegularFile::open(const QString& path, Links links)
{
    RegularFile file;
    // Non-blocking only for the open itself: a pipe would otherwise wait for a writer.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        // O_NOFOLLOW makes a link at the end of the path fail with ELOOP, reported here as not
        // regular; when links are followed, ELOOP keeps its own meaning.
        file.failure_ = FileError(errno == ELOOP && links == Links::refuse ? FileError::notRegular : errno);
        return file;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // Taken before close(), which may overwrite errno.
        file.failure_ = FileError(known ? FileError::notRegular : errno);
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd_ = fd;
    file.size_ = qint64(info.st_size);
    return file;
}

std::optional<QByteArray> RegularFile::read(const QString& path, QString* error, qint64 limit, Links links)
{
    RegularFile file = open(path, links);
    std::optional<QByteArray> bytes;
    if (file.isOpen())
        bytes = file.readAll(limit);
    if (!bytes && error)
        *error = file.error();
    return bytes;
}

// The source is left with -1, so its destructor does not close the descriptor a second time.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), failure_(other.failure_)
{
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<QByteArray> RegularFile::readAll(qint64 limit)
{
    if (fd_ < 0)
        return std::nullopt;
    const qint64 wanted = std::min(size_, limit);
    QByteArray bytes(qsizetype(wanted), Qt::Uninitialized);
    qint64 total = 0;
    while (total < wanted) {
        // pread does not move the file offset, so readAll can be repeated.
        const ssize_t got = ::pread(fd_, bytes.data() + total, size_t(wanted - total), off_t(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure_ = FileError::last();
            return std::nullopt;
        }
        if (got == 0)
            break; // cut short meanwhile
        total += got;
    }
    bytes.truncate(qsizetype(total));
    return bytes;
}

int RegularFile::release() { return std::exchange(fd_, -1); }
