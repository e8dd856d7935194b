/*
 * Write-protects the target in one of two ways, chosen by the effective user, then finds out by a
 * real attempt to write whether it worked. The destructor undoes only the steps that succeeded.
 */
#include "support/ReadOnlyFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool refusesWrites(const QString& path, bool isFile)
{
    // Append mode opens without truncating, so the probe leaves the file's content alone.
    if (isFile)
        return !QFile(path).open(QIODevice::WriteOnly | QIODevice::Append);
    QTemporaryFile probe(path + "/probe-XXXXXX");
    // A probe file that could be created is removed again as the QTemporaryFile goes out of scope.
    return !probe.open();
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& target) : path_(target), isFile_(QFileInfo(target).isFile())
{
    const QByteArray path = QFile::encodeName(target);
    if (::geteuid() == 0) {
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = true;
            // Linux ignores the read-only flag while making a bind mount, so a second, remounting
            // call has to set it.
            if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                reason_ = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            reason_ = "cannot bind-mount it (" + QString::fromLocal8Bit(std::strerror(errno)) + ")";
        }
    } else {
        chmodded_ = ::chmod(path.constData(), isFile_ ? 0444 : 0555) == 0;
    }
    active_ = refusesWrites(target, isFile_);
    // A reason from a failed mount says more, so it is kept.
    if (!active_ && reason_.isEmpty())
        reason_ = "it still accepts writes";
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    const QByteArray path = QFile::encodeName(path_);
    if (mounted_)
        ::umount2(path.constData(), MNT_DETACH);
    if (chmodded_)
        ::chmod(path.constData(), isFile_ ? 0644 : 0755);
}
