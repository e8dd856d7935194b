#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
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

// Opaque values (the stores' JSON, megabytes for a large library) each live in a section of
// their own: the INI backend parses a section the first time one of its keys is read, so the
// small values a start needs first are read without parsing the large ones. Files written
// before keep them among the general values, where they are still read.
QString dataSectionKey(const QString& key)
{
    return key + QStringLiteral("/value");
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

std::shared_ptr<UserDefaults>& standardInstance()
{
    static std::shared_ptr<UserDefaults> instance;
    return instance;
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
    settings_ = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // QSettings flushes itself from its thread's event loop, which would bypass our lock;
    // without a thread it receives no events and only our flusher writes the file.
    settings_->moveToThread(nullptr);
    path_ = settings_->fileName();
    written_ = stampOf(path_);
    flusher_ = std::thread([this] { flushLoop(); });
}

UserDefaults::~UserDefaults()
{
    close();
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
        const std::optional<QByteArray> value = deferred.produce();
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
    // The first read of this key: what the file holds, unless a change queued since says
    // otherwise. With file_ held no queued change reaches the settings object meanwhile.
    std::lock_guard file(file_);
    const QVariant onFile = settings_->value(name);
    std::lock_guard lock(mutex_);
    // A write meanwhile is newer than the file.
    const auto [it, added] = values_.try_emplace(name, onFile);
    if (added && queuedRemovalCoversLocked(name))
        it->second = QVariant();
    return it->second;
}

bool UserDefaults::queuedRemovalCoversLocked(const QString& key) const
{
    return std::any_of(queued_.begin(), queued_.end(), [&](const FileChange& change) {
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
    std::vector<FileChange> changes;
    {
        std::lock_guard lock(mutex_);
        changes.swap(queued_);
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
    changes.clear(); // the settings object holds the values now
    const bool writtenElsewhere = stampOf(path_) != written_;
    settings_->sync();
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
    materialize(&key);
    QVariant value = stored(dataSectionKey(key));
    if (!value.isValid())
        value = stored(key);
    if (auto v = untag(value, kData))
        return v->toByteArray();
    if (auto v = untag(value, kCompressedData)) {
        // A damaged value reads as absent, as a mistyped one does.
        QByteArray inflated = qUncompress(QByteArray::fromBase64(v->toByteArray()));
        if (!inflated.isEmpty())
            return inflated;
    }
    return std::nullopt;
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
