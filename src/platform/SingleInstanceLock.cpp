#include "platform/SingleInstanceLock.h"

#include "platform/AppPaths.h"
#include "platform/FileError.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> locksHeld{0};

std::mutex folderMutex;
QString heldFolder;

// The temporary folder is shared by every user and every data folder: a name there that another
// user made first, or a link, is not ours to use.
QString makeTemporaryFolder(const QString& lockFile)
{
    const QByteArray key = QFile::encodeName(QFileInfo(lockFile).absoluteFilePath());
    const QString folder = QDir::tempPath() + QStringLiteral("/cratewright-")
                           + Sha256::hex(Sha256::digest(key)).left(16);
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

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
    QString folder = makeTemporaryFolder(lockFile);
    {
        std::lock_guard lock(folderMutex);
        heldFolder = folder;
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd, std::move(folder)));
}

bool SingleInstanceLock::isHeld() { return locksHeld.load() > 0; }

QString SingleInstanceLock::temporaryFolder()
{
    std::lock_guard lock(folderMutex);
    return heldFolder;
}

QString SingleInstanceLock::defaultLockFile()
{
    return AppPaths::appSupport() + QStringLiteral("/instance.lock");
}

SingleInstanceLock::~SingleInstanceLock()
{
    {
        std::lock_guard lock(folderMutex);
        if (heldFolder == temporaryFolder_)
            heldFolder.clear();
    }
    // Only when empty: what is left there is the next start's to clear.
    if (!temporaryFolder_.isEmpty())
        ::rmdir(QFile::encodeName(temporaryFolder_).constData());
    --locksHeld;
    ::close(fd_);
}
