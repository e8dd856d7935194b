/*
 * Runs a waveform lookup as a coroutine, with the cache reads and computations on a background
 * pool. One template serves both kinds of waveform, and a small policy type supplies the data type
 * and the generator calls. An unedited file goes through the cache first and is computed on a
 * miss; an edited one has its cache entries dropped and is computed at once. The generator is held
 * by pointer across the suspensions, so it must outlive the task.
 */
#include "audio/waveform/WaveformLookup.h"

#include "audio/waveform/WaveformGenerator.h"
#include "platform/BackgroundPool.h"
#include "platform/LibraryAccess.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace WaveformLookup {

namespace {

// Policy for lookUp: the mono list, with one call that stops at the cache and one that computes on
// a miss.
struct CompactPeaks {
    using Data = QList<float>;
    static std::optional<Data> onDisk(WaveformGenerator& generator, const QString& url, int count)
    {
        return generator.loadCachedWaveform(url, count);
    }
    static std::optional<Data> computed(WaveformGenerator& generator, const QString& url, int count,
                                        WaveformFailure* failure)
    {
        return generator.generateWaveform(url, count, failure);
    }
};

struct StereoPeaks {
    using Data = StereoWaveformData;
    static std::optional<Data> onDisk(WaveformGenerator& generator, const QString& url, int count)
    {
        return generator.loadCachedStereoWaveform(url, count);
    }
    static std::optional<Data> computed(WaveformGenerator& generator, const QString& url, int count,
                                        WaveformFailure* failure)
    {
        return generator.generateStereoWaveform(url, count, failure);
    }
};

// The arguments are taken by value because the coroutine resumes after the caller's own variables
// may be gone.
template <typename Peaks>
QCoro::Task<Found<typename Peaks::Data>> lookUp(WaveformGenerator* generator, QString url, int count, QString scope,
                                                bool edited, Wanted wanted)
{
    using Data = typename Peaks::Data;
    using Outcome = std::variant<Data, WaveformFailure>;
    // Futures are named before they are awaited: GCC 12 destroys temporaries that live across
    // a co_await twice.
    if (!edited) {
        QFuture<std::optional<Data>> lookup = QtConcurrent::run(
            &BackgroundPools::waveforms(), [generator, url, count] { return Peaks::onDisk(*generator, url, count); });
        std::optional<Data> cached = co_await lookup;
        // Asked before the hit is looked at, so an unwanted lookup ends with nothing even if the
        // cache had data. `wanted` must hold a callable, since calling an empty std::function
        // throws.
        if (!wanted())
            co_return std::nullopt;
        if (cached)
            co_return Outcome(std::move(*cached));
    }

    // Lives in the coroutine frame until the return, so it spans the whole generation, including
    // the wait for it.
    LibraryAccess access(scope);
    QFuture<Outcome> generation =
        QtConcurrent::run(&BackgroundPools::waveforms(), [generator, url, count, edited]() -> Outcome {
            // Must come before the computation in the same job: the generate call asks the cache
            // first and would return the old waveform.
            if (edited)
                generator->waveformCache().invalidate(url);
            // WaveformError has no default constructor, so the variant needs a starting value; a
            // failed computation overwrites it.
            WaveformFailure failure{WaveformError(WaveformError::Kind::bufferCreationFailed)};
            if (auto data = Peaks::computed(*generator, url, count, &failure))
                return std::move(*data);
            return failure;
        });
    Outcome outcome = co_await generation;
    co_return outcome;
}

} // namespace

std::optional<QList<float>> compactInMemory(const WaveformGenerator& generator, const QString& url, int count)
{
    return generator.memoryCachedWaveform(url, count);
}

QCoro::Task<Found<QList<float>>> compact(WaveformGenerator* generator, QString url, int count, QString scope,
                                         Wanted wanted)
{
    return lookUp<CompactPeaks>(generator, std::move(url), count, std::move(scope), false, std::move(wanted));
}

std::optional<StereoWaveformData> stereoInMemory(const WaveformGenerator& generator, const QString& url, int count)
{
    return generator.memoryCachedStereoWaveform(url, count);
}

QCoro::Task<Found<StereoWaveformData>> stereo(WaveformGenerator* generator, QString url, int count, QString scope,
                                              bool edited, Wanted wanted)
{
    return lookUp<StereoPeaks>(generator, std::move(url), count, std::move(scope), edited, std::move(wanted));
}

} // namespace WaveformLookup
