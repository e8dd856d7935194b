#pragma once

#include "audio/waveform/StereoWaveformData.h"
#include "audio/waveform/WaveformCache.h"
#include "audio/waveform/WaveformError.h"

#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// Turns audio files into peak lists for drawing: mono (normalised, 200 points for rows and the
// compact player) and stereo (unnormalised with signed extremes, 20000 points for the editor).
// Every result goes into the cache. Thread-safe: computations run one at a time on the caller's
// thread (callers keep them off the main thread); the memory lookups never wait for them.
class WaveformGenerator {
public:
    explicit WaveformGenerator(const QString& cacheDirectory);
    // The process-wide generator, its cache in "WaveformCache" of the bundle support folder.
    static WaveformGenerator& shared();

    WaveformCache& waveformCache() { return cache_; }

    std::optional<QList<float>> generateWaveform(const QString& path, int count,
                                                 WaveformFailure* failure = nullptr);
    std::optional<QList<float>> loadCachedWaveform(const QString& path, int count);
    std::optional<QList<float>> memoryCachedWaveform(const QString& path, int count) const;
    std::optional<StereoWaveformData> loadCachedStereoWaveform(const QString& path, int count);
    std::optional<StereoWaveformData> memoryCachedStereoWaveform(const QString& path,
                                                                 int count) const;
    std::optional<StereoWaveformData> generateStereoWaveform(const QString& path, int count,
                                                             WaveformFailure* failure = nullptr);

    // Read the file and compute, without the cache.
    std::optional<QList<float>> computeWaveform(const QString& path, int count,
                                                WaveformFailure* failure = nullptr);
    std::optional<StereoWaveformData> computeStereoWaveform(const QString& path, int count,
                                                            WaveformFailure* failure = nullptr);

private:
    WaveformCache cache_;
    std::mutex actor_;
};
