#include "platform/SingleInstanceLock.h"

#include "platform/AppPaths.h"
#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::atomic<int> locksHeld{0};

} // namespace

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const QString& lockFile, QString* error)
{
    if (error)
        error->clear();
    QDir().mkpath(QFileInfo(lockFile).absolutePath());
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error)
            *error = FileError::last().text();
        return nullptr;
    }
    // flock belongs to the open file, so a second open in this very process is refused too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK && error)
            *error = FileError::last().text();
        ::close(fd);
        return nullptr;
    }
    ++locksHeld;
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

bool SingleInstanceLock::isHeld() { return locksHeld.load() > 0; }

QString SingleInstanceLock::defaultLockFile()
{
    return AppPaths::appSupport() + QStringLiteral("/instance.lock");
}

SingleInstanceLock::~SingleInstanceLock()
{
    --locksHeld;
    ::close(fd_);
}
