#include "platform/TemporaryFiles.h"

#include "platform/FileOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

constexpr qsizetype kPrefixLength = sizeof kPrefix - 1;
constexpr qsizetype kRandomLength = 8;

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

bool isTemporaryName(QByteArrayView name)
{
    if (name.size() != kPrefixLength + kRandomLength || !name.startsWith(QByteArrayView(kPrefix)))
        return false;
    for (const char c : name.sliced(kPrefixLength))
        if (!isLowerHex(c))
            return false;
    return true;
}

Created create(const QString& folder, mode_t mode)
{
    Created created;
    const QByteArray base = QFile::encodeName(folder) + '/' + kPrefix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path =
            base + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(kRandomLength, '0');
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            created.fd = fd;
            created.path = QFile::decodeName(path);
            return created;
        }
        if (errno != EEXIST) {
            created.error = errno;
            return created;
        }
    }
    created.error = EEXIST;
    return created;
}

bool removeIfStale(int folderFd, const char* name)
{
    if (!isTemporaryName(QByteArrayView(name)))
        return false;
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (std::time(nullptr) - info.st_mtime <= kStaleAfterSeconds)
        return false;
    return ::unlinkat(folderFd, name, 0) == 0;
}

FileResult replaceContents(const QString& path, QByteArrayView bytes, bool sync, Link link)
{
    const QFileInfo info(path);
    const QString target = link == Link::follow && info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (target.isEmpty())
        return FileError(ENOENT);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool replacing = ::lstat(targetName.constData(), &existing) == 0 && S_ISREG(existing.st_mode);

    Created temporary = create(QFileInfo(target).absolutePath());
    if (temporary.fd < 0)
        return FileError(temporary.error);
    const QByteArray temporaryName = QFile::encodeName(temporary.path);
    const auto fail = [&](int code) -> FileResult {
        if (temporary.fd >= 0)
            ::close(temporary.fd);
        ::unlink(temporaryName.constData());
        return FileError(code);
    };
    if (const int code = FileOperations::writeAll(temporary.fd, bytes.data(), size_t(bytes.size())))
        return fail(code);
    if (replacing && ::fchmod(temporary.fd, existing.st_mode & 07777) != 0)
        return fail(errno);
    if (sync && ::fsync(temporary.fd) != 0)
        return fail(errno);
    const int closed = ::close(temporary.fd);
    temporary.fd = -1;
    if (closed != 0)
        return fail(errno);
    if (::rename(temporaryName.constData(), targetName.constData()) != 0)
        return fail(errno);
    return std::nullopt;
}

} // namespace TemporaryFiles
