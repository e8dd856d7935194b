/*
 * Writes a file under a temporary name and renames it over its destination, so that readers see
 * the old contents or the complete new ones. create() settles the target and opens the temporary
 * file, the caller writes to the descriptor, and commit() sets permissions, syncs, closes and
 * renames, in that order. The descriptor and temporary path mark what is still owned; whatever
 * remains is cleaned up by discard(), which the destructor also calls.
 */
#include "platform/PendingFile.h"

#include "platform/FileOperations.h"
#include "platform/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

PendingFile PendingFile::create(const QString& destination, Link link, mode_t mode)
{
    PendingFile file;
    const QFileInfo info(destination);
    file.target_ = link == Link::follow && info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (file.target_.isEmpty()) {
        file.failure_ = FileError(ENOENT); // a link that leads nowhere
        return file;
    }
    // Made in the target's own folder, because rename() cannot cross file systems.
    const TemporaryFiles::Created created = TemporaryFiles::create(QFileInfo(file.target_).absolutePath(), mode);
    if (created.fd < 0) {
        file.failure_ = FileError(created.error);
        return file;
    }
    file.fd_ = created.fd;
    file.path_ = created.path;
    return file;
}

// The source is left with -1 and an empty path, so its destructor neither closes nor unlinks what
// has moved.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, QString())),
      target_(std::move(other.target_)), failure_(other.failure_)
{
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard()
{
    // Both fields are reset afterwards, so a second call, or destruction after a commit, does
    // nothing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.isEmpty()) {
        ::unlink(QFile::encodeName(path_).constData());
        TemporaryFiles::release(path_);
    }
    path_.clear();
}

FileResult PendingFile::commit(const Commit& how, const BeforeRename& beforeRename)
{
    if (fd_ < 0)
        return FileError(EBADF);
    // The error is passed in already read, since the close and unlink in discard() may change
    // errno.
    const auto fail = [this](FileError why) -> FileResult {
        discard();
        failure_ = why;
        return why;
    };
    const QByteArray target = QFile::encodeName(target_);
    // lstat() does not follow links, so a link that is itself being replaced passes on no
    // permissions.
    struct stat replaced {};
    if (how.keepPermissions && ::lstat(target.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode)
        && ::fchmod(fd_, replaced.st_mode & 07777) != 0)
        return fail(FileError::last());
    if (how.sync && ::fsync(fd_) != 0)
        return fail(FileError::last());
    // Without the sync, a late write error (a full or remote file system) shows up here.
    const int closed = ::close(fd_);
    // Cleared before the result is checked: the descriptor must not be closed again by discard().
    fd_ = -1;
    if (closed != 0 && errno != EINTR)
        return fail(FileError::last());
    if (beforeRename && !beforeRename(path_))
        return fail(FileError(ECANCELED));
    if (how.existing == Existing::keep) {
        if (const FileResult failed = FileOperations::moveNoReplace(path_, target_))
            return fail(*failed);
    } else if (::rename(QFile::encodeName(path_).constData(), target.constData()) != 0) {
        return fail(FileError::last());
    }
    // The temporary name no longer exists; forgetting it keeps the destructor from unlinking that
    // path.
    TemporaryFiles::release(path_);
    path_.clear();
    return std::nullopt;
}

FileResult PendingFile::replaceContents(const QString& destination, QByteArrayView bytes, const Commit& how,
                                        Link link)
{
    PendingFile file = create(destination, link);
    if (!file.isOpen())
        return file.failure();
    // Returning early destroys the uncommitted file, which removes the partial copy.
    if (const int code = FileOperations::writeAll(file.fd(), bytes.data(), size_t(bytes.size())))
        return FileError(code);
    return file.commit(how);
}
