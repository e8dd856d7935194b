#include "platform/TemporaryFiles.h"

#include "platform/FolderListing.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

constexpr qsizetype kRandomLength = 8;
constexpr qsizetype kUuidLength = 36;

constexpr const char* kEditPrefixes[] = {kWorkingCopyPrefix, kSplitSecondPrefix, kExtractedPrefix,
                                         kNewSampleDraftPrefix, kPartDraftPrefix};

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// As QUuid writes it without braces, in upper case.
bool isUuid(QByteArrayView text)
{
    if (text.size() != kUuidLength)
        return false;
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !isUpperHex(text[i]))
            return false;
    }
    return true;
}

bool isEditName(QByteArrayView name)
{
    for (const char* prefix : kEditPrefixes) {
        if (!name.startsWith(QByteArrayView(prefix)))
            continue;
        const QByteArrayView rest = name.sliced(qsizetype(qstrlen(prefix)));
        if (rest.size() < kUuidLength || !isUuid(rest.first(kUuidLength)))
            return false;
        const QByteArrayView extension = rest.sliced(kUuidLength);
        return extension.isEmpty()
            || (extension.size() > 1 && extension[0] == '.' && !extension.sliced(1).contains('.'));
    }
    return false;
}

// The names of the temporary files this process is making or keeping: a leftover is any other.
// Names alone suffice, as each is random.
struct Held {
    std::mutex mutex;
    QSet<QByteArray> names;
};

Held& held()
{
    // Never destroyed: a worker may still let go of a file while the process ends.
    static Held* const instance = new Held;
    return *instance;
}

bool hold(const QByteArray& name)
{
    std::lock_guard lock(held().mutex);
    if (held().names.contains(name))
        return false;
    held().names.insert(name);
    return true;
}

void letGo(const QByteArray& name)
{
    std::lock_guard lock(held().mutex);
    held().names.remove(name);
}

} // namespace

bool isTemporaryName(QByteArrayView name)
{
    constexpr qsizetype prefixLength = sizeof kPrefix - 1;
    if (name.size() == prefixLength + kRandomLength && name.startsWith(QByteArrayView(kPrefix))) {
        for (const char c : name.sliced(prefixLength))
            if (!isLowerHex(c))
                return false;
        return true;
    }
    return isEditName(name);
}

Created create(const QString& folder, mode_t mode)
{
    Created created;
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            kPrefix + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(kRandomLength, '0');
        // Held before it exists, so that no removal of leftovers can take it in between.
        if (!hold(name))
            continue;
        const QByteArray path = base + name;
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            created.fd = fd;
            created.path = QFile::decodeName(path);
            return created;
        }
        const int error = errno;
        letGo(name);
        if (error != EEXIST) {
            created.error = error;
            return created;
        }
    }
    created.error = EEXIST;
    return created;
}

QString reserve(const QString& folder, const char* prefix, const QString& extension)
{
    QString name;
    do {
        name = QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    } while (!hold(QFile::encodeName(name)));
    return folder + QLatin1Char('/') + name;
}

void release(const QString& path)
{
    letGo(QFile::encodeName(QFileInfo(path).fileName()));
}

QString workingFolder()
{
    const QString own = SingleInstanceLock::temporaryFolder();
    return own.isEmpty() ? QDir::tempPath() : own;
}

bool removeLeftover(int folderFd, const char* name, Sharing sharing)
{
    if (!isTemporaryName(QByteArrayView(name)))
        return false;
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Where the lock keeps other instances out, none of them can be writing; another user's files
    // may be another machine's work in a shared folder, so they keep the day's grace.
    const bool anyAge =
        sharing == Sharing::coveredByLock && SingleInstanceLock::isHeld() && info.st_uid == ::geteuid();
    if (!anyAge && std::time(nullptr) - info.st_mtime <= kStaleAfterSeconds)
        return false;
    // Looked up and removed under one lock, so that a name taken up meanwhile is never removed.
    std::lock_guard lock(held().mutex);
    if (held().names.contains(QByteArray(name)))
        return false;
    return ::unlinkat(folderFd, name, 0) == 0;
}

void removeLeftovers(const QString& folder, Sharing sharing)
{
    FolderListing::forEach(folder, [sharing](const FolderEntry& entry) {
        removeLeftover(entry.folderFd(), entry.name(), sharing);
        return true;
    });
}

} // namespace TemporaryFiles
