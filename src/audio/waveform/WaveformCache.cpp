#include "audio/waveform/WaveformCache.h"

#include "platform/BackgroundPool.h"
#include "platform/FolderListing.h"
#include "platform/PendingFile.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QUrl>
#include <QVarLengthArray>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Numbers held as 32-bit floats: written in their shortest exact form and read back exactly,
// at half the text of doubles.
using FloatJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                       std::uint64_t, float>;

// Point counts the views ask for. A file stored in an earlier run is not in memory, so its key
// cannot be found by scanning the maps; invalidation also deletes the files of these keys.
constexpr int kKnownPointCounts[] = {200, 20000};

bool writeAtomically(const QString& filePath, const QByteArray& bytes)
{
    return !PendingFile::replaceContents(filePath, bytes, PendingFile::Commit{});
}

// Plain system calls: the pre-caching pass looks up every sample of a library, mostly for
// files that do not exist, and a QFile costs several times the failed open itself.
std::optional<QByteArray> readAll(const QString& filePath)
{
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size < (qint64(1) << 30))
        bytes.reserve(qsizetype(info.st_size));
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(block, qsizetype(got));
    }
    ::close(fd);
    return bytes;
}

// A mono file holds its values and nothing else, so only its size tells a complete file from
// one cut short (a crash mid-write, a full disk): its whole values must be the key's point
// count. One to three bytes beyond them are not a value and are left unread. A key of another
// form names no count.
bool completeMonoFile(const QString& key, qsizetype bytes)
{
    const qsizetype separator = key.lastIndexOf(u'_');
    bool isNumber = false;
    const qlonglong count = separator < 0 ? 0 : QStringView(key).sliced(separator + 1).toLongLong(&isNumber);
    if (isNumber && count >= 0)
        return bytes / 4 == count;
    return true;
}

bool allFinite(const QList<float>& values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

std::vector<float> toVector(const QList<float>& values)
{
    return std::vector<float>(values.begin(), values.end());
}

QList<float> toList(const std::vector<float>& values)
{
    return QList<float>(values.begin(), values.end());
}

} // namespace

WaveformCache::WaveformCache(const QString& cacheDirectory)
    : cacheDirectory_(cacheDirectory)
{
    QDir().mkpath(cacheDirectory_);
}

WaveformCache::~WaveformCache() = default;

namespace {

// Pre-caching forms a key for every sample of a library, and QUrl costs more than the rest of
// the lookup: absolute paths of plain characters and spaces, the usual case, are written here
// as QUrl writes them (false, nothing written, for anything else). Into a QString, or into a
// QByteArray as the key's UTF-8 (plain text is ASCII).
template <typename Text>
bool appendPlainUrlText(Text& out, QStringView path)
{
    if (path.size() < 2 || path[0] != u'/' || path[1] == u'/')
        return false;
    qsizetype spaces = 0;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'.' || u == u'_' || u == u'~' || u == u'/')
            continue;
        if (u != u' ')
            return false;
        ++spaces;
    }
    using Char = std::conditional_t<std::is_same_v<Text, QString>, char16_t, char>;
    static constexpr Char scheme[] = {'f', 'i', 'l', 'e', ':', '/', '/'};
    static constexpr Char space[] = {'%', '2', '0'};
    const qsizetype start = out.size();
    out.resize(start + 7 + path.size() + 2 * spaces);
    Char* to = reinterpret_cast<Char*>(out.data()) + start;
    to = std::copy_n(scheme, 7, to);
    for (const QChar c : path)
        to = c == u' ' ? std::copy_n(space, 3, to) : (*to = Char(c.unicode()), to + 1);
    return true;
}

template <typename Text>
void appendPointCount(Text& out, int count)
{
    char digits[16];
    digits[0] = '_';
    const auto written = std::to_chars(digits + 1, digits + sizeof digits, count);
    const qsizetype start = out.size();
    out.resize(start + (written.ptr - digits));
    using Char = std::conditional_t<std::is_same_v<Text, QString>, char16_t, char>;
    std::copy(digits, written.ptr, reinterpret_cast<Char*>(out.data()) + start);
}

void appendUrlText(QString& out, QStringView path)
{
    if (!appendPlainUrlText(out, path))
        out += QUrl::fromLocalFile(path.toString()).toString(QUrl::FullyEncoded);
}

QString monoKeyText(QStringView path, int count)
{
    QString key;
    key.reserve(path.size() + 24);
    appendUrlText(key, path);
    appendPointCount(key, count);
    return key;
}

} // namespace

QString WaveformCache::urlText(const QString& path)
{
    QString text;
    appendUrlText(text, path);
    return text;
}

QString WaveformCache::monoKey(const QString& path, int count)
{
    return monoKeyText(path, count);
}

QString WaveformCache::stereoKey(const QString& path, int count)
{
    return QStringLiteral("stereo_") + monoKey(path, count);
}

QString WaveformCache::cacheFileName(const QString& key)
{
    return Sha256::hex(Sha256::digest(key.toUtf8()));
}

QString WaveformCache::monoFilePath(const QString& key) const
{
    return cacheDirectory_ + QLatin1Char('/') + cacheFileName(key);
}

QString WaveformCache::stereoFilePath(const QString& key) const
{
    return cacheDirectory_ + QLatin1Char('/') + cacheFileName(key) + QStringLiteral("_stereo");
}

QByteArray WaveformCache::encodeMono(const QList<float>& values)
{
    QByteArray bytes(values.size() * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian(values[i], bytes.data() + 4 * i);
    return bytes;
}

QList<float> WaveformCache::decodeMono(const QByteArray& bytes)
{
    const qsizetype count = bytes.size() / 4;
    QList<float> values(count);
    for (qsizetype i = 0; i < count; ++i)
        values[i] = qFromLittleEndian<float>(bytes.constData() + 4 * i);
    return values;
}

std::optional<QByteArray> WaveformCache::encodeStereo(const StereoWaveformData& value)
{
    if (!allFinite(value.left) || !allFinite(value.right) || !std::isfinite(value.globalPeak)
        || (value.leftSigned && !allFinite(*value.leftSigned))
        || (value.rightSigned && !allFinite(*value.rightSigned)))
        return std::nullopt;
    FloatJson json;
    json["left"] = toVector(value.left);
    json["right"] = toVector(value.right);
    json["isStereo"] = value.isStereo;
    json["globalPeak"] = value.globalPeak;
    if (value.leftSigned)
        json["leftSigned"] = toVector(*value.leftSigned);
    if (value.rightSigned)
        json["rightSigned"] = toVector(*value.rightSigned);
    const std::string text = json.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<StereoWaveformData> WaveformCache::decodeStereo(const QByteArray& bytes)
{
    try {
        const auto json = FloatJson::parse(bytes.begin(), bytes.end());
        StereoWaveformData value;
        value.left = toList(json.at("left").get<std::vector<float>>());
        value.right = toList(json.at("right").get<std::vector<float>>());
        value.isStereo = json.at("isStereo").get<bool>();
        value.globalPeak = json.at("globalPeak").get<float>();
        if (auto it = json.find("leftSigned"); it != json.end() && !it->is_null())
            value.leftSigned = toList(it->get<std::vector<float>>());
        if (auto it = json.find("rightSigned"); it != json.end() && !it->is_null())
            value.rightSigned = toList(it->get<std::vector<float>>());
        return value;
    } catch (const FloatJson::exception&) {
        return std::nullopt;
    }
}

bool WaveformCache::diskReadBlocked(const QString& filePath) const
{
    std::lock_guard guard(lock_);
    return pendingClears_ > 0 || pendingDeletes_.contains(filePath);
}

std::optional<QList<float>> WaveformCache::memoryWaveform(const QString& key) const
{
    std::lock_guard guard(lock_);
    auto it = memoryCache_.constFind(key);
    if (it == memoryCache_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<StereoWaveformData> WaveformCache::memoryStereoWaveform(const QString& key) const
{
    std::lock_guard guard(lock_);
    auto it = stereoMemoryCache_.constFind(key);
    if (it == stereoMemoryCache_.constEnd())
        return std::nullopt;
    return *it;
}

bool WaveformCache::inMemory(const QString& key) const
{
    std::lock_guard guard(lock_);
    return memoryCache_.contains(key);
}

std::optional<QList<float>> WaveformCache::loadWaveform(const QString& key)
{
    if (auto hit = memoryWaveform(key))
        return hit;
    return loadMonoFile(key, monoFilePath(key));
}

std::optional<QList<float>> WaveformCache::loadMonoFile(const QString& key, const QString& filePath)
{
    if (diskReadBlocked(filePath))
        return std::nullopt;
    const auto bytes = readAll(filePath);
    if (!bytes || !completeMonoFile(key, bytes->size()))
        return std::nullopt;
    QList<float> values = decodeMono(*bytes);
    std::lock_guard guard(lock_);
    memoryCache_.insert(key, values);
    return values;
}

// The files by the digests their names spell out: a key's file is then found without writing
// its name, and none is looked for when the folder holds nothing. A folder that cannot be
// listed holds nothing this run can use.
std::vector<Sha256::Digest> WaveformCache::digestsOnDisk() const
{
    std::vector<Sha256::Digest> onDisk;
    FolderListing::forEach(cacheDirectory_, [&](const FolderEntry& entry) {
        Sha256::Digest digest;
        if (Sha256::fromHex(entry.name(), digest))
            onDisk.push_back(digest);
        return true;
    });
    std::sort(onDisk.begin(), onDisk.end());
    return onDisk;
}

bool WaveformCache::loadMonoWaveform(QStringView path, int count, bool memoryEmpty,
                                     const std::vector<Sha256::Digest>& onDisk)
{
    std::optional<QString> key;
    if (!memoryEmpty) {
        key = monoKeyText(path, count);
        if (inMemory(*key))
            return true;
    }
    if (onDisk.empty())
        return false;
    Sha256::Digest digest;
    if (key) {
        digest = Sha256::digest(key->toUtf8());
    } else {
        // At a start the memory holds nothing and most files have no waveform on disk: the key
        // is formed as text only for a file whose digest is there, and its bytes on the stack.
        QVarLengthArray<char, 256> bytes;
        if (appendPlainUrlText(bytes, path)) {
            appendPointCount(bytes, count);
            digest = Sha256::digest(QByteArrayView(bytes.constData(), bytes.size()));
        } else {
            digest = Sha256::digest(monoKeyText(path, count).toUtf8());
        }
    }
    // A file written after the listing is simply made again by the caller.
    if (!std::binary_search(onDisk.begin(), onDisk.end(), digest))
        return false;
    if (!key) {
        key = monoKeyText(path, count);
        if (inMemory(*key))
            return true;
    }
    return loadMonoFile(*key, cacheDirectory_ + QLatin1Char('/') + Sha256::hex(digest)).has_value();
}

QList<bool> WaveformCache::loadMonoWaveforms(const QStringList& paths, int count)
{
    return loadMonoWaveforms(std::vector<QStringView>(paths.begin(), paths.end()), count);
}

QList<bool> WaveformCache::loadMonoWaveforms(const std::vector<QStringView>& paths, int count)
{
    const std::vector<Sha256::Digest> onDisk = digestsOnDisk();
    bool memoryEmpty;
    {
        std::lock_guard guard(lock_);
        memoryEmpty = memoryCache_.isEmpty();
    }
    const auto size = qsizetype(paths.size());
    if (memoryEmpty && onDisk.empty())
        return QList<bool>(size, false);

    // The caller waits for the answer (a start decides from it whether to pre-cache), so it
    // shares the digests and file reads of a large library with whichever threads of the
    // waveforms' pool are idle and works on them itself: a busy pool leaves it all to the
    // caller, which never waits for a slice nobody has taken. Not the global pool: at a start
    // this runs beside the first frames, whose paint waits for that pool's threads.
    constexpr qsizetype kSliceSize = 256;
    const qsizetype sliceCount = (size + kSliceSize - 1) / kSliceSize;
    struct Progress {
        explicit Progress(qsizetype slices) : unfinished(slices) {}
        std::atomic<qsizetype> next{0};
        std::latch unfinished;
    };
    const auto progress = std::make_shared<Progress>(sliceCount);
    std::vector<char> found(paths.size()); // not vector<bool>: written from several threads
    const auto work = [this, progress, sliceCount, size, &paths, &found, count, memoryEmpty, &onDisk] {
        for (qsizetype slice; (slice = progress->next.fetch_add(1)) < sliceCount;) {
            const qsizetype end = std::min(size, (slice + 1) * kSliceSize);
            for (qsizetype i = slice * kSliceSize; i < end; ++i)
                found[size_t(i)] = loadMonoWaveform(paths[size_t(i)], count, memoryEmpty, onDisk);
            progress->unfinished.count_down();
        }
    };
    for (qsizetype helper = 1; helper < std::min<qsizetype>(sliceCount, QThread::idealThreadCount()); ++helper)
        if (!BackgroundPools::waveforms().tryStart(work))
            break;
    work();
    progress->unfinished.wait();
    return QList<bool>(found.begin(), found.end());
}

QList<bool> WaveformCache::loadWaveforms(const QStringList& keys)
{
    const std::vector<Sha256::Digest> onDisk = digestsOnDisk();
    QList<bool> found;
    found.reserve(keys.size());
    for (const QString& key : keys) {
        // A file written after the listing is simply made again by the caller.
        found.append(inMemory(key)
                     || (!onDisk.empty() && std::binary_search(onDisk.begin(), onDisk.end(), Sha256::digest(key.toUtf8()))
                         && loadWaveform(key).has_value()));
    }
    return found;
}

void WaveformCache::storeWaveform(const QString& key, const QList<float>& values)
{
    {
        std::lock_guard guard(lock_);
        memoryCache_.insert(key, values);
    }
    fileQueue_.enqueue([filePath = monoFilePath(key), values] {
        writeAtomically(filePath, encodeMono(values));
    });
}

std::optional<StereoWaveformData> WaveformCache::loadStereoWaveform(const QString& key)
{
    if (auto hit = memoryStereoWaveform(key))
        return hit;
    const QString filePath = stereoFilePath(key);
    if (diskReadBlocked(filePath))
        return std::nullopt;
    const auto bytes = readAll(filePath);
    if (!bytes)
        return std::nullopt;
    auto value = decodeStereo(*bytes);
    if (!value)
        return std::nullopt;
    std::lock_guard guard(lock_);
    stereoMemoryCache_.insert(key, *value);
    return value;
}

void WaveformCache::storeStereoWaveform(const QString& key, const StereoWaveformData& value)
{
    {
        std::lock_guard guard(lock_);
        stereoMemoryCache_.insert(key, value);
    }
    fileQueue_.enqueue([filePath = stereoFilePath(key), value] {
        if (auto bytes = encodeStereo(value))
            writeAtomically(filePath, *bytes);
    });
}

void WaveformCache::invalidate(const QString& path)
{
    const QString text = urlText(path);
    QStringList filePaths;
    for (int count : kKnownPointCounts) {
        filePaths << monoFilePath(monoKey(path, count)) << stereoFilePath(stereoKey(path, count));
    }
    {
        std::lock_guard guard(lock_);
        for (auto it = memoryCache_.begin(); it != memoryCache_.end();) {
            if (it.key().startsWith(text)) {
                filePaths << monoFilePath(it.key());
                it = memoryCache_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = stereoMemoryCache_.begin(); it != stereoMemoryCache_.end();) {
            if (it.key().contains(text)) {
                filePaths << stereoFilePath(it.key());
                it = stereoMemoryCache_.erase(it);
            } else {
                ++it;
            }
        }
    }
    filePaths.removeDuplicates();
    deleteFilesLater(filePaths);
}

void WaveformCache::deleteFilesLater(const QStringList& filePaths)
{
    {
        std::lock_guard guard(lock_);
        for (const QString& filePath : filePaths)
            ++pendingDeletes_[filePath];
    }
    fileQueue_.enqueue([this, filePaths] {
        for (const QString& filePath : filePaths)
            QFile::remove(filePath);
        std::lock_guard guard(lock_);
        for (const QString& filePath : filePaths) {
            auto it = pendingDeletes_.find(filePath);
            if (it != pendingDeletes_.end() && --*it == 0)
                pendingDeletes_.erase(it);
        }
    });
}

void WaveformCache::clearAll()
{
    {
        std::lock_guard guard(lock_);
        memoryCache_.clear();
        stereoMemoryCache_.clear();
        ++pendingClears_;
    }
    fileQueue_.enqueue([this] {
        QDir(cacheDirectory_).removeRecursively();
        QDir().mkpath(cacheDirectory_);
        std::lock_guard guard(lock_);
        --pendingClears_;
    });
}

void WaveformCache::waitForFileWork()
{
    fileQueue_.waitUntilIdle();
}
