#include "model/analysis/AnalysisCache.h"

#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/FetchAhead.h"
#include "platform/FileOperations.h"
#include "platform/PendingFile.h"
#include "platform/Preferences.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Decoded from a mapping of the file rather than a copy: on a large library the copy cost more
// than the decoding (tens of megabytes, each page of fresh memory faulted in). The file is
// replaced whole when saved, never rewritten in place, so the mapped text stays as it was.
std::optional<AnalysisRecordParts> decodeIndexFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped)
        return decodeAnalysisIndexInParts(file.readAll());
    std::optional<AnalysisRecordParts> decoded =
        decodeAnalysisIndexInParts(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
    file.unmap(mapped);
    return decoded;
}

CachedAnalysis entryAt(quint32 place, const QString& key, const ChunkedList<AnalysisRecord>& records,
                       const QHash<quint32, QList<CachedAnalysis::CachedCuePoint>>& cuePoints,
                       const QHash<QString, QString>& otherFilePaths)
{
    const auto other = otherFilePaths.isEmpty() ? otherFilePaths.cend() : otherFilePaths.constFind(key);
    return records.at(place).entry(other == otherFilePaths.cend() ? key : other.value(),
                                   cuePoints.isEmpty() ? QList<CachedAnalysis::CachedCuePoint>{} : cuePoints.value(place));
}

} // namespace

CachedAnalysis AnalysisCache::Entries::entry(quint32 place) const
{
    return entryAt(place, places.textAt(place), records, cuePoints, otherFilePaths);
}

std::optional<CachedAnalysis> AnalysisCache::Entries::find(const QString& key) const
{
    const std::optional<quint32> place = places.find(key);
    if (!place)
        return std::nullopt;
    return entry(*place);
}

void AnalysisCache::Entries::put(QString&& key, quint32 hash, CachedAnalysis&& entry)
{
    std::optional<QString> otherFilePath;
    if (entry.filePath != key)
        otherFilePath = std::move(entry.filePath);
    put(std::move(key), hash, AnalysisRecord::of(entry), std::move(entry.cuePoints), std::move(otherFilePath));
}

void AnalysisCache::Entries::put(QString&& key, quint32 hash, const AnalysisRecord& record,
                                 QList<CachedAnalysis::CachedCuePoint>&& cues, std::optional<QString>&& otherFilePath)
{
    // One lookup of the key, which a load does for every entry: a new key's place is made by it.
    const quint32 place = places.insert(std::move(key), hash).first;
    if (place == quint32(records.size()))
        records.append(record);
    else
        records.set(place, record);
    if (!cues.isEmpty())
        cuePoints.insert(place, std::move(cues));
    else if (!cuePoints.isEmpty())
        cuePoints.remove(place);
    if (otherFilePath)
        otherFilePaths.insert(places.textAt(place), std::move(*otherFilePath));
    else if (!otherFilePaths.isEmpty())
        otherFilePaths.remove(places.textAt(place));
}

std::optional<CachedAnalysis> AnalysisCache::Entries::take(const QString& key)
{
    const std::optional<quint32> found = places.find(key);
    if (!found)
        return std::nullopt;
    const quint32 place = *found;
    CachedAnalysis taken = entry(place);
    places.remove(key);
    records.set(place, AnalysisRecord{});
    if (!cuePoints.isEmpty())
        cuePoints.remove(place);
    if (!otherFilePaths.isEmpty())
        otherFilePaths.remove(key);
    return taken;
}

bool AnalysisCache::Entries::isDetached() const
{
    return places.isDetached();
}

AnalysisCache::Saved::Saved(const Entries& entries)
    : keys(entries.places.texts())
    , records(entries.records)
    , cuePoints(entries.cuePoints)
    , otherFilePaths(entries.otherFilePaths)
{
}

CachedAnalysis AnalysisCache::Saved::entry(quint32 place) const
{
    return entryAt(place, keys.textAt(place), records, cuePoints, otherFilePaths);
}

AnalysisCache::AnalysisCache()
    : AnalysisCache(Options{})
{
}

AnalysisCache::AnalysisCache(Options options)
    : cacheDirectory_(options.cacheDirectory.isEmpty()
                          ? AppPaths::bundleSupport() + QStringLiteral("/AnalysisCache")
                          : options.cacheDirectory)
    , indexFile_(cacheDirectory_ + QStringLiteral("/index.json"))
    , readIndex_(std::move(options.readIndex))
    , saveRunner_(options.saveRunner ? std::move(options.saveRunner)
                                     : std::make_shared<ThreadDelayedTaskRunner>())
{
    QDir().mkpath(cacheDirectory_);
    loadThread_.setMaxThreadCount(1);
}

AnalysisCache::~AnalysisCache()
{
    waitForBackgroundLoad();
    std::lock_guard lock(mutex_);
    cancelSavesLocked();
}

void AnalysisCache::ensureLoaded()
{
    {
        // Lookups side by side hold the shared lock while they read: the exclusive one, taken
        // only to be told that the index is in, would queue each behind the others.
        std::shared_lock lock(mutex_);
        if (isLoaded_)
            return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        if (isLoaded_)
            return;
        if (isLoading_) {
            const quint64 generation = generation_;
            loadFinished_.wait(lock, [&] {
                return isLoaded_ || !isLoading_ || generation_ != generation;
            });
            continue;
        }
        isLoading_ = true;
        const quint64 generation = generation_;
        lock.unlock();
        loadIndex(generation);
        lock.lock();
        // After a clear() the load's result was dropped; go round and load afresh.
        if (generation_ == generation) {
            isLoaded_ = true;
            isLoading_ = false;
        }
        loadFinished_.notify_all();
    }
}

void AnalysisCache::loadInBackground()
{
    std::lock_guard lock(mutex_);
    if (isLoaded_ || isLoading_ || backgroundLoad_.isRunning())
        return;
    backgroundLoad_ = QtConcurrent::run(static_cast<QThreadPool*>(&loadThread_), [this] { ensureLoaded(); });
}

void AnalysisCache::waitForBackgroundLoad()
{
    QFuture<void> load;
    {
        std::lock_guard lock(mutex_);
        load = backgroundLoad_;
    }
    load.waitForFinished();
}

void AnalysisCache::loadIndex(quint64 generation)
{
    // The file first: it does not wait for the settings, which may still be loading at a start.
    // Entries still in the settings are taken, and then replaced by the file's, as always.
    std::optional<AnalysisRecordParts> decoded;
    if (!readIndex_)
        decoded = decodeIndexFile(indexFile_);
    else if (const std::optional<QByteArray> bytes = readIndex_(indexFile_))
        decoded = decodeAnalysisIndexInParts(*bytes);
    migrateFromUserDefaults(generation);
    if (!decoded)
        return;
    // In the index's order (the paths' order): a library's lookups then read the records
    // nearly one after another.
    qsizetype total = 0;
    for (const AnalysisRecords& part : *decoded)
        total += part.size();
    Entries loaded;
    loaded.places.reserve(total);
    loaded.records.reserve(total);
    // The places' table is beyond a core's cache for a large index: each key's slot is read a
    // few keys ahead of its insertion rather than waited for. Each part is let go of once
    // added, while its memory is still at hand.
    constexpr qsizetype kAhead = 16;
    for (AnalysisRecords& part : *decoded) {
        auto cues = part.cuePoints.begin();
        auto other = part.otherFilePaths.begin();
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (i + kAhead < part.size())
                loaded.places.prefetch(part.hashes.at(i + kAhead));
            QList<CachedAnalysis::CachedCuePoint> entryCues;
            if (cues != part.cuePoints.end() && cues->first == i)
                entryCues = std::move((cues++)->second);
            std::optional<QString> otherFilePath;
            if (other != part.otherFilePaths.end() && other->first == i)
                otherFilePath = std::move((other++)->second);
            loaded.put(std::move(part.keys[i]), part.hashes.at(i), part.records.at(i), std::move(entryCues),
                       std::move(otherFilePath));
        }
        part = {};
    }
    decoded.reset();
    std::lock_guard lock(mutex_);
    if (generation_ == generation) {
        ++changes_;
        memoryCache_ = std::move(loaded);
    }
}

void AnalysisCache::migrateFromUserDefaults(quint64 generation)
{
    UserDefaults& defaults = UserDefaults::standard();
    std::optional<QByteArray> stored = defaults.data(Preferences::audioAnalysisCache);
    if (!stored)
        return;
    std::optional<AnalysisMap> decoded = decodeAnalysisIndex(*stored);
    if (!decoded)
        return;
    {
        std::lock_guard lock(mutex_);
        // Cleared meanwhile: keep the old data for the next load rather than lose it.
        if (generation_ != generation)
            return;
        ++changes_;
        for (auto it = decoded->cbegin(); it != decoded->cend(); ++it)
            memoryCache_.put(it.key(), it.value());
        scheduleSaveLocked();
    }
    defaults.remove(Preferences::audioAnalysisCache);
}

std::optional<CachedAnalysis> AnalysisCache::cachedAnalysis(const QString& path)
{
    ensureLoaded();
    std::optional<CachedAnalysis> entry;
    {
        std::shared_lock lock(mutex_);
        entry = memoryCache_.find(path);
    }
    if (!entry)
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    if (!entry->describes(modified.toMSecsSinceEpoch(), info.size()))
        return std::nullopt;
    return entry;
}

AnalysisMap AnalysisCache::cachedAnalyses(const QStringList& paths)
{
    AnalysisMap result;
    visitCachedAnalyses(paths, [&](qsizetype index, const CachedAnalysis& entry) {
        result.insert(paths.at(index), entry);
    });
    return result;
}

void AnalysisCache::visitCachedAnalyses(
    const QStringList& paths, const std::function<void(qsizetype index, const CachedAnalysis& entry)>& visit)
{
    visitCachedAnalyses(paths.size(), [&paths](qsizetype i) -> const QString& { return paths.at(i); }, visit);
}

void AnalysisCache::visitCachedAnalyses(qsizetype count, const std::function<const QString&(qsizetype index)>& pathAt,
                                        const std::function<void(qsizetype index, const CachedAnalysis& entry)>& visit)
{
    ensureLoaded();
    // Entries loaded from the index hold their own copy of each path; the caller's paths are
    // the library's, which stay. An entry found takes the caller's text (equal) to save that
    // copy. Other lookups compare keys meanwhile, so the entries to change are only noted here
    // and changed under the exclusive lock.
    struct Unshared {
        qsizetype index;
        quint32 place;
    };
    std::vector<Unshared> unshared;
    quint64 seen = 0;
    {
        std::shared_lock lock(mutex_);
        seen = changes_;
        // The records are in the index's order, the paths' order, as a library's walk nearly is;
        // so the texts a few paths on are compared a few places on, and asked for ahead.
        constexpr qsizetype kAhead = 8;
        TextPlaces::Guesses guesses;
        for (qsizetype i = 0; i < count; ++i) {
            if (i + kAhead < count) {
                FetchAhead::text(pathAt(i + kAhead));
                if (memoryCache_.places.isUsed(guesses.next + quint32(kAhead)))
                    FetchAhead::text(memoryCache_.places.textAt(guesses.next + quint32(kAhead)));
            }
            const QString& path = pathAt(i);
            const std::optional<quint32> place = memoryCache_.places.find(path, guesses);
            if (!place)
                continue;
            if (memoryCache_.places.textAt(*place).constData() != path.constData())
                unshared.push_back({i, *place});
            visit(i, memoryCache_.entry(*place));
        }
    }
    if (unshared.empty())
        return;
    std::lock_guard lock(mutex_);
    // Not while a save reads the same data, nor once a change may have moved the entries.
    if (changes_ != seen || !memoryCache_.isDetached())
        return;
    // Each exchange waits on three places far apart for a large library (the entry's text, the
    // copy let go and the text taken): asked for ahead, the entry a step before its texts.
    constexpr size_t kAhead = 8;
    const size_t exchanged = unshared.size();
    for (size_t k = 0; k < exchanged; ++k) {
        if (k + 2 * kAhead < exchanged)
            memoryCache_.places.fetchTextAhead(unshared[k + 2 * kAhead].place);
        if (k + kAhead < exchanged) {
            FetchAhead::text(memoryCache_.places.textAt(unshared[k + kAhead].place));
            FetchAhead::text(pathAt(unshared[k + kAhead].index));
        }
        memoryCache_.places.shareText(unshared[k].place, pathAt(unshared[k].index));
    }
}

void AnalysisCache::store(const CachedAnalysis& entry)
{
    ensureLoaded();
    std::lock_guard lock(mutex_);
    ++changes_;
    memoryCache_.put(entry.filePath, entry);
    scheduleSaveLocked();
}

bool AnalysisCache::remove(const QString& path)
{
    ensureLoaded();
    std::lock_guard lock(mutex_);
    if (!memoryCache_.places.contains(path))
        return false;
    ++changes_;
    memoryCache_.take(path);
    scheduleSaveLocked();
    return true;
}

bool AnalysisCache::moveEntry(const QString& oldPath, const QString& newPath)
{
    ensureLoaded();
    std::lock_guard lock(mutex_);
    ++changes_;
    std::optional<CachedAnalysis> moved = memoryCache_.take(oldPath);
    if (!moved)
        return false;
    moved->filePath = newPath;
    memoryCache_.put(newPath, *moved);
    scheduleSaveLocked();
    return true;
}

void AnalysisCache::moveEntries(const QString& oldFolder, const QString& newFolder)
{
    ensureLoaded();
    const QString prefix = oldFolder + QLatin1Char('/');
    std::lock_guard lock(mutex_);
    ++changes_;
    QStringList inside;
    for (quint32 place = 0; place < memoryCache_.places.placeCount(); ++place) {
        if (memoryCache_.places.isUsed(place) && memoryCache_.places.textAt(place).startsWith(prefix))
            inside.append(memoryCache_.places.textAt(place));
    }
    if (inside.isEmpty())
        return;
    for (const QString& oldKey : inside) {
        const QString newKey = newFolder + oldKey.mid(oldFolder.size());
        CachedAnalysis moved = *memoryCache_.take(oldKey);
        moved.filePath = newKey;
        memoryCache_.put(newKey, moved);
    }
    scheduleSaveLocked();
}

void AnalysisCache::clear()
{
    std::lock_guard lock(mutex_);
    ++changes_;
    memoryCache_ = Entries{};
    isLoaded_ = false;
    isLoading_ = false;
    ++generation_;
    cancelSavesLocked();
    // Callers waiting for the load that was running go on at once and load again.
    loadFinished_.notify_all();
}

QFuture<bool> AnalysisCache::moveEntryAsync(const QString& oldPath, const QString& newPath)
{
    return QtConcurrent::run(&BackgroundPools::fileWork(),
                             [this, oldPath, newPath] { return moveEntry(oldPath, newPath); });
}

QFuture<void> AnalysisCache::moveEntriesAsync(const QString& oldFolder, const QString& newFolder)
{
    return QtConcurrent::run(&BackgroundPools::fileWork(),
                             [this, oldFolder, newFolder] { moveEntries(oldFolder, newFolder); });
}

void AnalysisCache::scheduleSaveLocked()
{
    if (saveTask_)
        saveRunner_->cancel(*saveTask_);
    saveTask_ = saveRunner_->schedule(kSaveDelay, [this] { saveIndex(); });
    if (!deadlineTask_)
        deadlineTask_ = saveRunner_->schedule(kLongestSaveWait, [this] { saveIndex(); });
}

void AnalysisCache::cancelSavesLocked()
{
    for (auto* task : {&saveTask_, &deadlineTask_}) {
        if (*task)
            saveRunner_->cancel(**task);
        task->reset();
    }
}

void AnalysisCache::saveNow()
{
    {
        std::lock_guard lock(mutex_);
        if (!saveTask_ && !deadlineTask_)
            return;
    }
    saveIndex();
}

void AnalysisCache::saveIndex()
{
    std::lock_guard saving(saveMutex_);
    std::optional<Saved> snapshot;
    {
        // A shared copy: encoding a large index must not hold up lookups, and the next change
        // detaches the live entries from it.
        std::lock_guard lock(mutex_);
        // This save covers every change so far; the other pending one has nothing left to do.
        cancelSavesLocked();
        snapshot.emplace(memoryCache_);
    }
    std::vector<quint32> used;
    used.reserve(size_t(snapshot->keys.placeCount()));
    for (quint32 place = 0; place < snapshot->keys.placeCount(); ++place)
        if (snapshot->keys.isUsed(place))
            used.push_back(place);
    // Through a temporary file: a crash mid-write must not cost the whole cache, and what it
    // leaves is removed at the next start. The folder is not recreated: after "Reset All Data"
    // saves fail until the next start.
    PendingFile file = PendingFile::create(indexFile_);
    if (!file.isOpen())
        return;
    const bool written = writeAnalysisIndex(
        qsizetype(used.size()), [&](qsizetype i) -> const QString& { return snapshot->keys.textAt(used[size_t(i)]); },
        [&](qsizetype i) { return snapshot->entry(used[size_t(i)]); },
        [&file](const char* data, qsizetype size) {
            return FileOperations::writeAll(file.fd(), data, size_t(size)) == 0;
        });
    if (written)
        file.commit();
}
