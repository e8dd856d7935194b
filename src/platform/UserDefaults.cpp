#include "platform/UserDefaults.h"

#include "platform/FailureReport.h"
#include "platform/FileOperations.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// The INI backend cannot tell an empty list from nothing, nor a one-element list from a
// string, so every value is stored with a one-letter type tag.
constexpr char kString = 's';
constexpr char kNumber = 'n';
constexpr char kInteger = 'i';
constexpr char kBool = 'b';
constexpr char kArray = 'a';
constexpr char kData = 'd';
// Large opaque values (the stores' JSON) are kept compressed, in base64: read back, a megabyte
// of escaped text cost the INI parser far more than inflating it does.
constexpr char kCompressedData = 'z';
constexpr qsizetype kCompressFrom = 16 * 1024;

QVariant tagged(char tag, const QVariant& value)
{
    return QVariantList{QString(QChar(tag)), value};
}

std::optional<QVariant> untag(const QVariant& stored, char tag)
{
    if (!stored.isValid())
        return std::nullopt;
    const QVariantList list = stored.toList();
    if (list.size() != 2 || list.at(0).toString() != QString(QChar(tag)))
        return std::nullopt;
    return list.at(1);
}

// The text of a value of another form than the one its key is written in (a type letter changed
// by hand, plain text, a list): what the user or another program put there, as far as it reads.
QByteArray textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
        QByteArrayList parts;
        for (const QVariant& part : value.toList())
            parts.append(textOf(part));
        return parts.join(", ");
    }
    return value.toString().toUtf8();
}

// The bytes of a value's byte form. Cut short, the settings read "@ByteArray(..." as text, and
// text stands there where the form was edited by hand: `whole` then turns false and the bytes
// are what the text holds.
QByteArray bytesOfForm(const QVariant& value, bool& whole)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    whole = false;
    const QString text = value.toString();
    static const QString kCutForm = QStringLiteral("@ByteArray(");
    if (!text.startsWith(kCutForm))
        return textOf(value);
    return QStringView(text).sliced(kCutForm.size()).toLatin1();
}

// A compressed value inflated, and whether whole: a damaged one gives what its stream holds up
// to where it breaks off.
QByteArray inflated(const QByteArray& packed, bool& whole)
{
    // qCompress puts the expected length, big-endian, in front of a zlib stream.
    constexpr qsizetype kLengthBytes = 4;
    whole = false;
    if (packed.size() <= kLengthBytes)
        return {};
    const auto* head = reinterpret_cast<const uchar*>(packed.constData());
    const qint64 expected = (qint64(head[0]) << 24) | (qint64(head[1]) << 16) | (qint64(head[2]) << 8) | head[3];
    // A damaged length could ask for anything: never more than the stream can inflate to.
    constexpr qint64 kDeflateRatio = 1032;
    const qint64 limit = std::min(expected, (packed.size() - kLengthBytes) * kDeflateRatio);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray out(qsizetype(limit), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + kLengthBytes));
    stream.avail_in = uInt(packed.size() - kLengthBytes);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(limit);
    const int result = inflate(&stream, Z_FINISH);
    out.truncate(qsizetype(limit - stream.avail_out));
    inflateEnd(&stream);
    whole = result == Z_STREAM_END && out.size() == expected;
    return out;
}

// Why a settings path must be neither read nor written, if it must not: opened, a named pipe
// waits for a writer for ever and a link to a device reads without end. A missing file is made.
std::optional<QString> unusableBecause(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || S_ISREG(info.st_mode))
        return std::nullopt;
    QString kind = QStringLiteral("not a regular file");
    if (S_ISDIR(info.st_mode))
        kind = QStringLiteral("a folder");
    else if (S_ISFIFO(info.st_mode))
        kind = QStringLiteral("a named pipe");
    else if (S_ISSOCK(info.st_mode))
        kind = QStringLiteral("a socket");
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        kind = QStringLiteral("a device");
    struct stat link {};
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return QStringLiteral("%1 is a link to %2, which is %3, not a settings file")
            .arg(path, QFile::symLinkTarget(path), kind);
    return QStringLiteral("%1 is %2, not a settings file").arg(path, kind);
}

// Whether the file's last line ends, as the settings end every line they write.
bool endsWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return true;
    char last = 0;
    return file.seek(file.size() - 1) && file.getChar(&last) && last == '\n';
}

// Whether every line of the file is one the settings write: a section's name, or a key and its
// value; and whether the last line ends. A damaged line is dropped at the next write otherwise,
// and a cut one may have lost its end (the settings parse a section only when it is first read,
// so their own status cannot tell at the start).
bool looksWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // nothing of it can be read, nor written over
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        return true;
    if (!text.endsWith('\n'))
        return false;
    const char* at = text.constData();
    const char* const end = at + text.size();
    while (at < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        const QByteArrayView line = QByteArrayView(at, lineEnd - at).trimmed();
        at = lineEnd + 1;
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') ? !line.endsWith(']') : !line.contains('='))
            return false;
    }
    return true;
}

// The first letter up, for a name that begins a sentence.
QString sentence(const QString& text)
{
    return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1);
}

// Opaque values (the stores' JSON, megabytes for a large library) each live in a section of
// their own: the INI backend parses a section the first time one of its keys is read, so the
// small values a start needs first are read without parsing the large ones. Files written
// before keep them among the general values, where they are still read.
QString dataSectionKey(const QString& key)
{
    return key + QStringLiteral("/value");
}

// The key a data value was stored under, for a key as the settings file it.
QString keyOfSection(const QString& name)
{
    static const QString kSuffix = dataSectionKey(QString());
    return name.endsWith(kSuffix) ? name.chopped(kSuffix.size()) : name;
}

// A key as the settings object files it: repeated, leading and trailing slashes dropped, so
// that the copy in front of it finds one entry under every spelling it takes as one.
QString normalizedKey(const QString& key)
{
    if (!key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(QStringLiteral("//")))
        return key;
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// Whether removing `group` removes `key`: the key itself and every key under it.
bool isWithin(const QString& key, const QString& group)
{
    return key.startsWith(group) && (key.size() == group.size() || key.at(group.size()) == u'/');
}

std::mutex& standardMutex()
{
    static std::mutex m;
    return m;
}

QString& standardPathOverride()
{
    static QString path;
    return path;
}

// Set once the process tears down its static objects: an instance still open then must not run
// its producers or write.
std::atomic<bool> processEnding{false};

struct StandardInstance {
    std::shared_ptr<UserDefaults> instance;
    ~StandardInstance()
    {
        processEnding = true;
        instance.reset();
    }
};

std::shared_ptr<UserDefaults>& standardInstance()
{
    static StandardInstance holder;
    return holder.instance;
}

// A reference that keeps the instance alive without holding the lock: producers run by the
// caller may take locks of their own whose holders in turn ask for standard().
std::shared_ptr<UserDefaults> currentStandard()
{
    std::lock_guard lock(standardMutex());
    return standardInstance();
}

} // namespace

namespace {
// How long the file waits after the last change before it is written.
constexpr auto kFlushDelay = std::chrono::milliseconds(300);
constexpr auto kLongestDelay = std::chrono::seconds(2);
} // namespace

UserDefaults::UserDefaults(const QString& filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (const std::optional<QString> unusable = unusableBecause(filePath)) {
        // Every value starts absent and stays in memory; the settings object comes with the
        // first write the path takes.
        path_ = QFileInfo(filePath).absoluteFilePath();
        std::lock_guard file(file_);
        refuseLocked(*unusable);
    } else {
        settings_ = openSettings(filePath);
        path_ = settings_->fileName();
    }
    if (settings_ && (settings_->status() == QSettings::FormatError || !looksWhole(path_))) {
        // The settings object has read what it could; the copy keeps the rest, and the file is
        // written whole again soon, so that the next start finds it whole.
        std::lock_guard file(file_);
        keepDamagedLocked(QStringLiteral("the settings file"));
        rewriteWhole_ = true;
        dirty_ = true;
        lastChange_ = std::chrono::steady_clock::now();
    }
    // The status stays at its first error: a fresh object tells the next one.
    if (settings_ && settings_->status() != QSettings::NoError)
        settings_ = openSettings(path_);
    written_ = stampOf(path_);
    flusher_ = std::thread([this] { flushLoop(); });
}

std::unique_ptr<QSettings> UserDefaults::openSettings(const QString& path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings flushes itself from its thread's event loop, which would bypass our lock;
    // without a thread it receives no events and only our flusher writes the file.
    settings->moveToThread(nullptr);
    return settings;
}

UserDefaults::~UserDefaults()
{
    try {
        if (processEnding)
            abandon();
        else
            close();
    } catch (const std::exception& error) {
        reportFailure("Failed to save settings: ", QString::fromUtf8(error.what()));
    } catch (...) {
        reportFailure("Failed to save settings: ", QStringLiteral("unknown error"));
    }
}

void UserDefaults::abandon()
{
    bool pending = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
        pending = dirty_ || !deferred_.empty();
    }
    wake_.notify_all();
    flusher_.join();
    if (pending)
        reportFailure("Failed to save settings: ", QStringLiteral("the process ended before they were written"));
}

void UserDefaults::close()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return; // closed, or being closed
        stopping_ = true;
    }
    wake_.notify_all();
    flusher_.join();
    materialize(nullptr);
    {
        std::lock_guard lock(mutex_);
        dirty_ = false;
        closed_ = true;
    }
    writeFile();
}

void UserDefaults::closeStandard()
{
    if (const auto instance = currentStandard())
        instance->close();
}

void UserDefaults::flushLoop()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    // The oldest change a write left pending (a producer registered while it ran), if any.
    constexpr auto kNone = Clock::time_point::max();
    auto dueSince = kNone;
    while (!stopping_) {
        wake_.wait(lock, [this] { return dirty_ || stopping_; });
        // Let a burst of changes settle into one write, but never hold changes back for long.
        // While changes stream, a write comes kLongestDelay after the oldest change it takes,
        // not at once after the last write: each would make a large value again.
        const auto latest = (dueSince == kNone ? Clock::now() : dueSince) + kLongestDelay;
        dueSince = kNone;
        // Changes made while the write waits are not told to this thread (a stream of them, one
        // for each file an analysis measures, would wake it for each): at the end of its wait it
        // looks at when the last one was made, and waits on while that is too recent.
        settling_ = true;
        for (auto quietFrom = Clock::now(); !stopping_;) {
            quietFrom = std::max(quietFrom, lastChange_);
            const auto until = std::min(quietFrom + kFlushDelay, latest);
            if (Clock::now() >= until)
                break;
            wake_.wait_until(lock, until, [this] { return stopping_; });
        }
        settling_ = false;
        if (stopping_)
            break;
        dirty_ = false;
        lock.unlock();
        materialize(nullptr);
        lock.lock();
        // Plain changes made meanwhile are in memory and go out with this write; a producer
        // registered meanwhile has not run yet and keeps the file due.
        dirty_ = !deferred_.empty();
        for (const auto& [key, deferred] : deferred_)
            dueSince = std::min(dueSince, deferred.pendingSince);
        lock.unlock();
        writeFile();
        lock.lock();
    }
}

void UserDefaults::materialize(const QString* key, const void* owner) const
{
    // A key with nothing pending is stored already: its reader (the window, say) need not wait
    // for the producers of other keys that the flush thread may be running.
    if (key) {
        std::lock_guard lock(mutex_);
        if (deferred_.find(*key) == deferred_.end())
            return;
    }
    std::lock_guard running(producing_);
    materializeLocked(key, owner);
}

void UserDefaults::materializeLocked(const QString* key, const void* owner) const
{
    std::vector<std::pair<QString, Deferred>> taken;
    {
        std::lock_guard lock(mutex_);
        if (key) {
            const auto it = deferred_.find(*key);
            if (it != deferred_.end())
                taken.emplace_back(it->first, it->second);
        } else {
            for (const auto& entry : deferred_)
                if (!owner || entry.second.owner == owner)
                    taken.push_back(entry);
        }
    }
    if (taken.empty())
        return;
    const auto takenAt = std::chrono::steady_clock::now();
    // Compressed before the lock is taken: readers of every other key (the window's settings
    // among them) would wait for it.
    std::vector<std::optional<QVariant>> produced;
    produced.reserve(taken.size());
    for (const auto& [name, deferred] : taken) {
        // A producer that fails leaves the stored value as it was, as one that makes nothing
        // does; it must not take the flush thread or a destructor down with it.
        std::optional<QByteArray> value;
        try {
            value = deferred.produce();
        } catch (const std::exception& error) {
            reportFailure("Failed to save settings: ", name + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
        produced.push_back(value ? std::optional<QVariant>(storedForm(*value)) : std::nullopt);
    }

    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < taken.size(); ++i) {
        const auto it = deferred_.find(taken[i].first);
        // A direct write came in while this one ran: that one stands.
        if (it == deferred_.end())
            continue;
        if (it->second.generation == taken[i].second.generation) {
            deferred_.erase(it);
        } else if (produced[i]) {
            // A newer producer came in: what this one made is newer than what is stored, and
            // the newer one runs after it. What it still owes was changed after this one began.
            it->second.pendingSince = std::max(it->second.pendingSince, takenAt);
        }
        if (produced[i])
            storeData(taken[i].first, *produced[i]);
    }
}

void UserDefaults::setDataDeferred(const QString& key, Producer produce, const void* owner)
{
    std::lock_guard lock(mutex_);
    const auto pending = deferred_.find(key);
    const auto since = pending != deferred_.end() ? pending->second.pendingSince : std::chrono::steady_clock::now();
    deferred_[key] = Deferred{std::move(produce), owner, ++deferredGeneration_, since};
    changed();
}

void UserDefaults::withdrawDeferred(const void* owner)
{
    if (!owner)
        return;
    std::lock_guard running(producing_);
    materializeLocked(nullptr, owner);
    // What is left of the owner's (set while its others ran) must not outlive it either.
    std::lock_guard lock(mutex_);
    for (auto it = deferred_.begin(); it != deferred_.end();)
        it = it->second.owner == owner ? deferred_.erase(it) : std::next(it);
}

void UserDefaults::withdrawStandardDeferred(const void* owner)
{
    if (const auto instance = currentStandard())
        instance->withdrawDeferred(owner);
}

void UserDefaults::writeStandardDeferred()
{
    if (const auto instance = currentStandard())
        instance->materialize(nullptr);
}

void UserDefaults::changed()
{
    dirty_ = true;
    lastChange_ = std::chrono::steady_clock::now();
    if (!closed_ && !settling_)
        wake_.notify_all();
}

QString UserDefaults::storagePath()
{
    std::lock_guard lock(standardMutex());
    if (!standardPathOverride().isEmpty())
        return standardPathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Cratewright/Cratewright.conf");
}

UserDefaults& UserDefaults::standard()
{
    // As the settings name their file: a relative path must not read as another file at every
    // call, which would replace the instance under callers on other threads.
    const QString path = QFileInfo(storagePath()).absoluteFilePath();
    std::shared_ptr<UserDefaults> replaced; // closed after the lock is released
    std::lock_guard lock(standardMutex());
    auto& instance = standardInstance();
    if (!instance || instance->filePath() != path) {
        replaced = std::move(instance);
        instance = std::make_shared<UserDefaults>(path);
        // Closed before the process tears down the static objects its producers' owners use:
        // tools, benchmarks and tests end without the application's quit. Once in the list,
        // which each application object empties as it goes.
        qRemovePostRoutine(&UserDefaults::closeStandard);
        qAddPostRoutine(&UserDefaults::closeStandard);
    }
    return *instance;
}

void UserDefaults::setStoragePath(const QString& filePath)
{
    std::shared_ptr<UserDefaults> replaced;
    std::lock_guard lock(standardMutex());
    standardPathOverride() = filePath;
    replaced = std::move(standardInstance());
}

QString UserDefaults::filePath() const
{
    return path_;
}

bool UserDefaults::contains(const QString& key) const
{
    materialize(&key);
    return stored(key).isValid() || stored(dataSectionKey(key)).isValid();
}

void UserDefaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    deferred_.erase(key);
    removeStoredLocked(key);
    changed();
}

void UserDefaults::removeAll()
{
    std::lock_guard lock(mutex_);
    deferred_.clear();
    removeStoredLocked(QString());
    changed();
}

QVariant UserDefaults::raw(const QString& key) const
{
    materialize(&key);
    return stored(key);
}

QVariant UserDefaults::stored(const QString& key) const
{
    const QString name = normalizedKey(key);
    {
        std::lock_guard lock(mutex_);
        if (const auto it = values_.find(name); it != values_.end())
            return it->second;
    }
    // The first read of this key: what the file holds, unless a change queued since (or left
    // by a write that failed) says otherwise. With file_ held no queued change reaches the
    // settings object meanwhile.
    std::lock_guard file(file_);
    const QVariant onFile = settings_ ? settings_->value(name) : QVariant();
    const bool removedUnwritten = removalCovers(unwritten_, name);
    std::lock_guard lock(mutex_);
    // A write meanwhile is newer than the file.
    const auto [it, added] = values_.try_emplace(name, onFile);
    if (added && (removedUnwritten || removalCovers(queued_, name)))
        it->second = QVariant();
    return it->second;
}

bool UserDefaults::removalCovers(const std::vector<FileChange>& changes, const QString& key)
{
    return std::any_of(changes.begin(), changes.end(), [&](const FileChange& change) {
        return change.kind == FileChange::Clear || (change.kind == FileChange::Remove && isWithin(key, change.key));
    });
}

void UserDefaults::setStoredLocked(const QString& key, const QVariant& value) const
{
    const QString name = normalizedKey(key);
    if (name.isEmpty())
        return; // the settings object ignores it too
    values_[name] = value;
    if (const auto it = queuedSets_.find(name); it != queuedSets_.end()) {
        queued_[it->second].value = value;
        return;
    }
    queuedSets_.emplace(name, queued_.size());
    queued_.push_back(FileChange{FileChange::Set, name, value});
}

void UserDefaults::removeStoredLocked(const QString& key) const
{
    const QString name = normalizedKey(key);
    if (name.isEmpty()) {
        // As the settings object takes it: everything.
        values_.clear();
        queued_.assign(1, FileChange{FileChange::Clear, {}, {}});
        queuedSets_.clear();
        return;
    }
    // The settings object removes the key and every key under it.
    for (auto it = values_.lower_bound(name); it != values_.end() && it->first.startsWith(name); ++it)
        if (isWithin(it->first, name))
            it->second = QVariant();
    values_[name] = QVariant();
    // What is queued for those keys is overridden: the queue keeps one change per key.
    std::erase_if(queued_, [&](const FileChange& change) {
        return change.kind != FileChange::Clear && isWithin(change.key, name);
    });
    queuedSets_.clear();
    for (size_t i = 0; i < queued_.size(); ++i)
        if (queued_[i].kind == FileChange::Set)
            queuedSets_.emplace(queued_[i].key, i);
    queued_.push_back(FileChange{FileChange::Remove, name, {}});
}

UserDefaults::FileStamp UserDefaults::stampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec)};
}

void UserDefaults::writeFile() const
{
    std::lock_guard file(file_);
    if (const std::optional<QString> unusable = unusableBecause(path_)) {
        // Never written through; the changes wait.
        refuseLocked(*unusable);
        return;
    }
    unusable_.clear();
    if (holdWrites_) {
        // The damaged file must be copied before it is written over; the changes wait.
        keepDamagedLocked(heldFor_);
        if (holdWrites_)
            return;
    }
    if (reopen_ || !settings_) {
        settings_ = openSettings(path_);
        reopen_ = false;
    }
    std::vector<FileChange> changes = std::exchange(unwritten_, {});
    {
        std::lock_guard lock(mutex_);
        changes.insert(changes.end(), std::make_move_iterator(queued_.begin()), std::make_move_iterator(queued_.end()));
        queued_.clear();
        queuedSets_.clear();
    }
    for (const FileChange& change : changes) {
        switch (change.kind) {
        case FileChange::Set:
            settings_->setValue(change.key, change.value);
            break;
        case FileChange::Remove:
            settings_->remove(change.key);
            break;
        case FileChange::Clear:
            settings_->clear();
            break;
        }
    }
    if (rewriteWhole_) {
        // Every value set anew makes the settings object write all of them.
        for (const QString& key : settings_->allKeys())
            settings_->setValue(key, settings_->value(key));
    }
    const FileStamp before = stampOf(path_);
    const bool writtenElsewhere = before != written_;
    // A disk that fills up during a long line (a store's value) cuts the line short, and the
    // settings object takes that for a whole write and puts the cut file in place. A second
    // name for the file as it was lets it come back.
    const QByteArray target = QFile::encodeName(path_);
    const QByteArray previous = QFile::encodeName(path_ + QStringLiteral(".previous"));
    ::unlink(previous.constData());
    const bool keptPrevious = ::link(target.constData(), previous.constData()) == 0;
    settings_->sync();
    QSettings::Status status = settings_->status();
    if (status == QSettings::NoError && stampOf(path_) != before && !endsWhole(path_)) {
        // Without a second name (the first write, or a file system without links) the cut file
        // stays: the next write, or the next start, reads what it can of it.
        if (keptPrevious)
            ::rename(previous.constData(), target.constData());
        status = QSettings::AccessError;
    } else if (keptPrevious) {
        ::unlink(previous.constData());
    }
    // The status stays at its first error: the next write starts on a fresh object (which
    // takes over what the settings still hold unwritten).
    reopen_ = status != QSettings::NoError;
    if (status == QSettings::AccessError) {
        // Kept for the next write, which hands them to the fresh settings object.
        unwritten_ = std::move(changes);
        if (!writeFailed_) {
            writeFailed_ = true;
            const QString failure = writeFailure();
            reportFailure("Failed to save settings: ", failure);
            UserMessages::shared().post(
                {QStringLiteral("Cratewright could not save its settings."),
                 sentence(failure)
                     + QStringLiteral(". Changes are kept while Cratewright runs and are saved once the file can be "
                                      "written again.")});
        }
        return;
    }
    writeFailed_ = false;
    rewriteWhole_ = false;
    changes.clear(); // the file holds the values now
    written_ = stampOf(path_);
    if (writtenElsewhere) {
        // The settings object took in another writer's values for the keys not changed here:
        // they are read afresh, but for those changed since this write began.
        std::lock_guard lock(mutex_);
        for (auto it = values_.begin(); it != values_.end();)
            it = queuedSets_.contains(it->first) ? std::next(it) : values_.erase(it);
    }
}

void UserDefaults::write(const QString& key, const QVariant& value)
{
    std::lock_guard lock(mutex_);
    deferred_.erase(key);
    setStoredLocked(key, value);
    changed();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    auto v = untag(raw(key), kString);
    if (!v)
        return std::nullopt;
    return v->toString();
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    write(key, tagged(kString, value));
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    const QVariant stored = raw(key);
    if (auto v = untag(stored, kNumber))
        return v->toDouble();
    if (auto v = untag(stored, kInteger))
        return static_cast<double>(v->toLongLong());
    return std::nullopt;
}

void UserDefaults::setNumber(const QString& key, double value)
{
    write(key, tagged(kNumber, value));
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const QVariant stored = raw(key);
    if (auto v = untag(stored, kInteger))
        return v->toLongLong();
    if (auto v = untag(stored, kNumber))
        return static_cast<qint64>(v->toDouble());
    return std::nullopt;
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    write(key, tagged(kInteger, value));
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    auto v = untag(raw(key), kBool);
    if (!v)
        return std::nullopt;
    return v->toBool();
}

void UserDefaults::setBoolean(const QString& key, bool value)
{
    write(key, tagged(kBool, value));
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const
{
    auto v = untag(raw(key), kArray);
    if (!v)
        return std::nullopt;
    QStringList out;
    for (const QVariant& item : v->toList())
        out.append(item.toString());
    return out;
}

void UserDefaults::setStringArray(const QString& key, const QStringList& value)
{
    QVariantList items;
    items.reserve(value.size());
    for (const QString& s : value)
        items.append(s);
    write(key, tagged(kArray, items));
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    std::optional<ReadableData> value = readableData(key);
    if (!value || !value->whole)
        return std::nullopt;
    return std::move(value->bytes);
}

std::optional<UserDefaults::ReadableData> UserDefaults::readableData(const QString& key) const
{
    materialize(&key);
    QVariant value = stored(dataSectionKey(key));
    if (!value.isValid())
        value = stored(key);
    ReadableData read;
    if (auto v = untag(value, kData)) {
        read.bytes = bytesOfForm(*v, read.whole);
        return read;
    }
    if (auto v = untag(value, kCompressedData)) {
        bool formWhole = true;
        bool streamWhole = true;
        read.bytes = inflated(QByteArray::fromBase64(bytesOfForm(*v, formWhole)), streamWhole);
        read.whole = formWhole && streamWhole;
        return read;
    }
    if (!value.isValid())
        return std::nullopt;
    // Of another form: damaged, not absent, or the next write would put a new value over it.
    read.whole = false;
    // Read back, a tagged value is a list of strings when no part of it is bytes.
    const bool isList = value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
    const QVariantList tagged = value.toList();
    const bool tagChanged = isList && tagged.size() == 2 && tagged.at(0).toString().size() == 1;
    read.bytes = textOf(tagChanged ? tagged.at(1) : value);
    if (tagChanged) {
        // Only the letter may be wrong: a compressed value still inflates.
        const auto packed = QByteArray::fromBase64Encoding(read.bytes, QByteArray::AbortOnBase64DecodingErrors);
        bool streamWhole = false;
        if (packed) {
            QByteArray bytes = inflated(*packed, streamWhole);
            if (!bytes.isEmpty())
                read.bytes = std::move(bytes);
        }
    }
    return read;
}

void UserDefaults::keepDamaged(const QString& what)
{
    std::lock_guard file(file_);
    keepDamagedLocked(what);
}

void UserDefaults::keepDamagedLocked(const QString& what) const
{
    // The first copy holds every value found damaged later: none of them was written since.
    if (!damagedCopy_.isEmpty())
        return;
    const FileOperations::KeptAside kept = FileOperations::keepDamaged(path_, FileOperations::Keep::copy);
    // No file: the value was never read from one, and there is nothing to keep.
    if (kept.error && kept.error->code() == ENOENT)
        return;
    if (!kept.error) {
        damagedCopy_ = kept.path;
        holdWrites_ = false;
        reportFailure("Failed to read settings: ",
                      what + QStringLiteral(" could not be read whole; the file as it was is kept at ") + kept.path);
        UserMessages::shared().post(
            {sentence(what) + QStringLiteral(" could not be read whole."),
             QStringLiteral("What could be read is in use. The settings file as it was is kept at:\n") + kept.path});
        return;
    }
    if (holdWrites_)
        return; // told already
    holdWrites_ = true;
    heldFor_ = what;
    const QString reason = kept.error->text();
    reportFailure("Failed to read settings: ",
                  what + QStringLiteral(" could not be read whole, and no copy of the file could be kept (") + reason
                      + QStringLiteral("); nothing is written to it until one can be"));
    UserMessages::shared().post(
        {sentence(what) + QStringLiteral(" could not be read whole, and Cratewright could not keep a copy of the "
                                         "settings file."),
         sentence(reason)
             + QStringLiteral(". Until a copy can be kept at ") + QFileInfo(path_).absolutePath()
             + QStringLiteral(", nothing is written to the file; changes are kept while Cratewright runs.")});
}

void UserDefaults::refuseLocked(const QString& unusable) const
{
    if (unusable_ == unusable)
        return; // told already
    unusable_ = unusable;
    reportFailure("Failed to use settings: ", unusable);
    UserMessages::shared().post(
        {QStringLiteral("Cratewright cannot use its settings file."),
         sentence(unusable)
             + QStringLiteral(". Nothing is read from it or written to it. Changes are kept while Cratewright runs, "
                              "and are saved there once it is replaced by a regular file or removed.")});
}

QString UserDefaults::writeFailure() const
{
    const QFileInfo file(path_);
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isWritable())
        return QStringLiteral("the folder %1 is read-only").arg(folder);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("%1 is read-only").arg(path_);
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() < file.size() + 64 * 1024)
        return QStringLiteral("the disk holding %1 is full").arg(folder);
    return QStringLiteral("%1 could not be written").arg(path_);
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    const QVariant stored = storedForm(value);
    std::lock_guard lock(mutex_);
    deferred_.erase(key);
    storeData(key, stored);
    changed();
}

QVariant UserDefaults::storedForm(const QByteArray& value)
{
    return value.size() < kCompressFrom ? tagged(kData, value)
                                        : tagged(kCompressedData, qCompress(value, 1).toBase64());
}

void UserDefaults::storeData(const QString& key, const QVariant& stored) const
{
    // Removing the key also drops a copy of the older form.
    removeStoredLocked(key);
    setStoredLocked(dataSectionKey(key), stored);
}

void UserDefaults::sync()
{
    materialize(nullptr);
    {
        std::lock_guard lock(mutex_);
        dirty_ = false;
    }
    writeFile();
}

UserDefaults::Unwritten UserDefaults::writeHeld()
{
    sync();
    std::lock_guard file(file_);
    Unwritten held;
    // Changes made since the write succeeded go out with the next one.
    if (!writeFailed_ && !holdWrites_ && unusable_.isEmpty())
        return held;
    const auto add = [&held](const std::vector<FileChange>& changes) {
        for (const FileChange& change : changes) {
            const QString key = change.kind == FileChange::Clear ? QString() : keyOfSection(change.key);
            if (!held.keys.contains(key))
                held.keys.append(key);
        }
    };
    add(unwritten_);
    {
        std::lock_guard lock(mutex_);
        add(queued_);
    }
    if (!unusable_.isEmpty())
        held.reason = sentence(unusable_);
    else if (holdWrites_)
        held.reason = QStringLiteral("No copy of the damaged settings file could be kept beside it");
    else
        held.reason = sentence(writeFailure());
    return held;
}
