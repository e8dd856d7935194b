/*
 * Tries a size-limited tmpfs first and falls back to the process's file-size limit; the destructor
 * undoes whichever took hold.
 */
#include "support/LimitedSpace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

LimitedSpace::LimitedSpace(const QString& folder, qint64 bytes) : folder_(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    if (mounted_)
        return;
    // Taken at once, before a later call can overwrite errno.
    const QString mountFailure = QString::fromLocal8Bit(std::strerror(errno));
    if (::getrlimit(RLIMIT_FSIZE, &previous_) == 0) {
        rlimit limit = previous_;
        // Only the soft limit drops, so the destructor can raise it again without privileges.
        limit.rlim_cur = rlim_t(bytes);
        // Passing the limit raises SIGXFSZ, which by default ends the process; with it ignored,
        // the write returns an error instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        if (!limited_)
            std::signal(SIGXFSZ, previousHandler_);
    }
    if (!limited_)
        reason_ = "cannot mount a tmpfs (" + mountFailure + ") nor limit the file size here";
}

LimitedSpace::~LimitedSpace()
{
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    if (limited_) {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
}
