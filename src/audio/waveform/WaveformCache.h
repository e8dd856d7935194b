#pragma once

#include "audio/waveform/SerialWorkQueue.h"
#include "audio/waveform/StereoWaveformData.h"
#include "platform/Sha256.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

// Computed waveforms in memory and in one file per key, so a waveform is computed once per
// audio file and point count and survives restarts. The memory maps are guarded by a mutex so
// that memory-only lookups may come from any thread; file writes and deletions run later on one
// serial background queue and never block the caller.
class WaveformCache {
public:
    explicit WaveformCache(const QString& cacheDirectory);
    ~WaveformCache();
    WaveformCache(const WaveformCache&) = delete;
    WaveformCache& operator=(const WaveformCache&) = delete;

    // Keys: the file's URL text and the point count; stereo keys carry a "stereo_" prefix.
    static QString urlText(const QString& path);
    static QString monoKey(const QString& path, int count);
    static QString stereoKey(const QString& path, int count);
    // SHA-256 of the key's UTF-8 bytes as 64 lower-case hex digits.
    static QString cacheFileName(const QString& key);

    QString cacheDirectory() const { return cacheDirectory_; }

    std::optional<QList<float>> loadWaveform(const QString& key);
    // Whether each key has a waveform, answered as loadWaveform would (and, like it, pulling
    // the ones found on disk into memory), with the folder listed once instead of a system call
    // for every key that has no file.
    QList<bool> loadWaveforms(const QStringList& keys);
    // The same for the mono keys of these files at `count` points.
    QList<bool> loadMonoWaveforms(const QStringList& paths, int count);
    QList<bool> loadMonoWaveforms(const std::vector<QStringView>& paths, int count);
    void storeWaveform(const QString& key, const QList<float>& values);
    std::optional<StereoWaveformData> loadStereoWaveform(const QString& key);
    void storeStereoWaveform(const QString& key, const StereoWaveformData& value);

    std::optional<QList<float>> memoryWaveform(const QString& key) const;
    std::optional<StereoWaveformData> memoryStereoWaveform(const QString& key) const;

    // Drops every entry of the audio file at path, in memory and on disk.
    void invalidate(const QString& path);
    void clearAll();

    // Blocks until the file work queued so far is done.
    void waitForFileWork();

    static QByteArray encodeMono(const QList<float>& values);
    static QList<float> decodeMono(const QByteArray& bytes);
    // Empty when a value cannot be written as JSON (not finite).
    static std::optional<QByteArray> encodeStereo(const StereoWaveformData& value);
    static std::optional<StereoWaveformData> decodeStereo(const QByteArray& bytes);

private:
    std::vector<Sha256::Digest> digestsOnDisk() const;
    bool loadMonoWaveform(QStringView path, int count, bool memoryEmpty, const std::vector<Sha256::Digest>& onDisk);
    std::optional<QList<float>> loadMonoFile(const QString& key, const QString& filePath);
    bool inMemory(const QString& key) const;
    QString monoFilePath(const QString& key) const;
    QString stereoFilePath(const QString& key) const;
    bool diskReadBlocked(const QString& filePath) const;
    void deleteFilesLater(const QStringList& filePaths);

    const QString cacheDirectory_;
    mutable std::mutex lock_;
    QHash<QString, QList<float>> memoryCache_;
    QHash<QString, StereoWaveformData> stereoMemoryCache_;
    // Files whose deletion is queued but not done, and folder resets in flight: until that work
    // has run, the old files on disk must not be served.
    QHash<QString, int> pendingDeletes_;
    int pendingClears_ = 0;
    SerialWorkQueue fileQueue_; // last member: drains before the rest is torn down
};
