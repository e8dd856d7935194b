#include "platform/TemporaryFiles.h"

#include <QFile>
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

} // namespace TemporaryFiles
