#include "support/ReadOnlyFolder.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool refusesWrites(const QString& folder)
{
    QTemporaryFile probe(folder + "/probe-XXXXXX");
    return !probe.open();
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : folder_(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::geteuid() == 0) {
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = true;
            if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                reason_ = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            reason_ = "cannot bind-mount the folder (" + QString::fromLocal8Bit(std::strerror(errno)) + ")";
        }
    } else {
        chmodded_ = ::chmod(path.constData(), 0555) == 0;
    }
    active_ = refusesWrites(folder);
    if (!active_ && reason_.isEmpty())
        reason_ = "the folder still accepts writes";
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    const QByteArray path = QFile::encodeName(folder_);
    if (mounted_)
        ::umount2(path.constData(), MNT_DETACH);
    if (chmodded_)
        ::chmod(path.constData(), 0755);
}
