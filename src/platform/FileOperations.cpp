/*
 * Moves, copies and writes files and folders through POSIX calls that report a taken name instead
 * of replacing what holds it, unless the caller asks for replacement. File copies go through a
 * PendingFile, which gets the destination's name only at commit; folder copies and moves between
 * devices build on copyFile. Errors travel as errno values, so each is saved before any cleanup
 * call can change it.
 */
#include "platform/FileOperations.h"

#include "platform/RegularFile.h"
#include "platform/PendingFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOperations {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// link() refuses an existing name, so link + unlink renames a file without replacing.
int linkThenUnlink(const QByteArray& from, const QByteArray& to)
{
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        // Saved before the cleanup, which may set errno itself. Removing the new name leaves the
        // file under its old one only.
        const int code = errno;
        ::unlink(to.constData());
        return code;
    }
    return 0;
}

// For file systems without RENAME_NOREPLACE: an empty folder made at the target claims the
// name (mkdir refuses an existing one), and rename() may replace an empty folder.
int renameFolderClaimingName(const QByteArray& from, const QByteArray& to)
{
    if (::mkdir(to.constData(), 0700) != 0)
        return errno;
    // If something was put into the claimed folder meanwhile, rename fails instead of replacing
    // it, and rmdir leaves a folder that is not empty.
    if (::rename(from.constData(), to.constData()) != 0) {
        const int code = errno;
        ::rmdir(to.constData());
        return code;
    }
    return 0;
}

int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int code = errno;
    // Only these codes can mean that the flag is unsupported. Others, such as EEXIST and EXDEV,
    // are real answers, and moveNoReplace relies on seeing EXDEV.
    if (code != EINVAL && code != ENOSYS && code != ENOTSUP)
        return code;
    struct stat info {};
    // lstat, so that a link to a folder is renamed as a link and not taken for a folder.
    if (::lstat(from.constData(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? renameFolderClaimingName(from, to) : linkThenUnlink(from, to);
}

// Copies the bytes of an open source into the pending file. Only a regular file is copied (a
// pipe would block, a device never end).
FileResult copyBytes(int in, int out)
{
    // Not zeroed: a dropped folder copies thousands of small files, and clearing a megabyte for
    // each took a quarter of the copying thread.
    constexpr size_t bufferSize = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), bufferSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return FileError::last();
        }
        if (got == 0)
            return std::nullopt;
        // Only the bytes just read are written: the rest of the buffer is uninitialised or left
        // from an earlier round.
        if (const int code = writeAll(out, buffer.get(), size_t(got)))
            return FileError(code);
    }
}

// Fills the new folder `to` with the entries of `from`, depth first.
FileResult copyFolderContents(const QString& from, const QString& to)
{
    DIR* listing = ::opendir(native(from).constData());
    if (!listing)
        return FileError::last();
    FileResult failed;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // must be zero before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString source = from + QLatin1Char('/') + QFile::decodeName(name);
        const QString target = to + QLatin1Char('/') + QFile::decodeName(name);
        // lstat does not follow links, so a link matches neither branch below and is skipped, as
        // pipes and devices are. This also keeps the walk from looping through a link to a parent
        // folder.
        struct stat info {};
        if (::lstat(native(source).constData(), &info) != 0) {
            failed = FileError::last();
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            if (::mkdir(native(target).constData(), 0755) != 0)
                failed = FileError::last();
            else
                failed = copyFolderContents(source, target);
        } else if (S_ISREG(info.st_mode)) {
            failed = copyFile(source, target, Existing::keep);
        }
        if (failed)
            break;
        // The calls above may have left a value in errno that the check after the loop would take
        // for a readdir error.
        errno = 0;
    }
    if (!failed && errno != 0)
        failed = FileError::last();
    ::closedir(listing);
    return failed;
}

} // namespace

int writeAll(int fd, const char* data, size_t size)
{
    for (size_t written = 0; written < size;) {
        // write may take fewer bytes than asked, so the next round goes on from where this one
        // stopped.
        const ssize_t put = ::write(fd, data + written, size - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += size_t(put);
    }
    return 0;
}

bool isSafeName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}


bool isInside(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    // The slash keeps "/music2/a" from counting as inside "/music". The root already ends in one,
    // and a second would match nothing.
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

bool isSameFile(const QString& a, const QString& b)
{
    // stat follows links, so a link and its target are the same file. A path that cannot be read
    // gives false, the same answer as two different files.
    struct stat first {}, second {};
    if (::stat(native(a).constData(), &first) != 0 || ::stat(native(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

// Tries a plain rename first. Between devices a file is copied and its source then removed, while
// a folder or a link fails with EXDEV.
FileResult moveNoReplace(const QString& from, const QString& to)
{
    const int code = renameNoReplace(native(from), native(to));
    if (code == 0)
        return std::nullopt;
    // Across devices only a file is moved, by a complete copy that claims the name first.
    if (code == EXDEV && QFileInfo(from).isFile() && !QFileInfo(from).isSymLink()) {
        if (auto failed = copyFile(from, to, Existing::keep))
            return failed;
        // The source goes only after the copy is in place. If it cannot be removed, the copy is
        // withdrawn, so a failed move does not leave two files.
        if (::unlink(native(from).constData()) != 0) {
            const int removal = errno;
            ::unlink(native(to).constData());
            return FileError(removal);
        }
        return std::nullopt;
    }
    return FileError(code);
}

FileResult copyFile(const QString& source, const QString& destination, Existing existing, Sync sync)
{
    const RegularFile input = RegularFile::open(source);
    if (!input.isOpen())
        return input.failure();
    // Private until complete; the copy then gets the source's permission bits.
    PendingFile copy = PendingFile::create(destination, PendingFile::Link::replace, 0600);
    if (!copy.isOpen())
        return copy.failure();
    if (const FileResult failed = copyBytes(input.fd(), copy.fd()))
        return failed;
    // The mask keeps the permission bits and drops the file type. They are set before the commit,
    // so the file does not appear at the destination with the private mode.
    struct stat info {};
    ::fchmod(copy.fd(), ::fstat(input.fd(), &info) == 0 ? (info.st_mode & 07777) : 0644);
    PendingFile::Commit how;
    how.sync = sync == Sync::yes;
    how.existing = existing == Existing::keep ? PendingFile::Existing::keep : PendingFile::Existing::replace;
    how.keepPermissions = false;
    return copy.commit(how);
}

FileResult copyFolder(const QString& source, const QString& destination)
{
    // A copy into the folder itself would walk into what it is making.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // The destination should not exist yet and so has no canonical path; its parent is resolved
    // instead. Copying "/a/x" to "/a/x/copy" gives the parent "/a/x", which is inside the source,
    // and fails with EINVAL.
    const QString canonicalParent = QFileInfo(QFileInfo(destination).absolutePath()).canonicalFilePath();
    if (!canonicalSource.isEmpty() && !canonicalParent.isEmpty() && isInside(canonicalParent, canonicalSource))
        return FileError(EINVAL);
    struct stat info {};
    // Unlike the entries inside it, the source itself may be a link to a folder, as stat follows
    // it.
    if (::stat(native(source).constData(), &info) != 0)
        return FileError::last();
    if (!S_ISDIR(info.st_mode))
        return FileError(ENOTDIR);
    // mkdir refuses an existing name: what was there is never touched.
    if (::mkdir(native(destination).constData(), 0755) != 0)
        return FileError::last();
    const FileResult failed = copyFolderContents(QDir::cleanPath(source), QDir::cleanPath(destination));
    // Reached only after mkdir succeeded, so the folder removed here is one this call made.
    if (failed)
        QDir(destination).removeRecursively();
    return failed;
}

FileResult writeFileReplacing(const QString& path, const QByteArray& bytes)
{
    return PendingFile::replaceContents(path, bytes, PendingFile::Commit{}, PendingFile::Link::replace);
}

// Tries the plain dated name, then "-2" up to "-1000". Only EEXIST leads to the next name; another
// error ends the search at once.
KeptAside keepDamaged(const QString& path, Keep how)
{
    const QString base = path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd");
    constexpr int kNames = 1000;
    for (int n = 1; n <= kNames; ++n) {
        const QString aside = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        const FileResult failed =
            how == Keep::copy ? copyFile(path, aside, Existing::keep) : moveNoReplace(path, aside);
        if (!failed)
            return {aside, std::nullopt};
        if (failed->code() != EEXIST)
            return {QString(), failed};
    }
    return {QString(), FileError(EEXIST)};
}

FileResult flushFileSystem(const QString& folder)
{
    // syncfs accepts any open descriptor on the file system, so the folder serves as the handle.
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FileError(errno);
    const int code = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return code == 0 ? FileResult() : FileError(code);
}

// Levels made before a failure stay in place.
FileResult createFolders(const QString& path)
{
    const QByteArray full = native(QDir::cleanPath(path));
    // Walk down from the root, making each missing level; an existing non-folder fails.
    for (qsizetype at = 1; at <= full.size(); ++at) {
        // A level ends at a slash or at the end of the path: "/a/b" gives "/a" and then "/a/b".
        // Starting at 1 skips the root's slash, which would give an empty name.
        if (at < full.size() && full[at] != '/')
            continue;
        const QByteArray level = full.left(at);
        if (::mkdir(level.constData(), 0755) == 0)
            continue;
        const int code = errno;
        struct stat info {};
        // stat follows links, so a link to a folder counts as an existing level.
        if (code == EEXIST && ::stat(level.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return FileError(code == EEXIST ? ENOTDIR : code);
    }
    return std::nullopt;
}

} // namespace FileOperations
