#pragma once

#include "audio/waveform/StereoWaveformData.h"
#include "audio/waveform/WaveformError.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

class WaveformGenerator;

// Finds a file's waveform the quickest way there is: the memory cache at once (inMemory),
// else the disk cache, else a computation from the file, the reads off the main thread with
// the library's folder open for access. Audio with pending edits skips both caches and drops
// what they hold for its path: an edited file may sit where an earlier one was cached.
//
// Main thread. `wanted` is asked once the disk cache has answered; a lookup no longer wanted
// then ends with nothing instead of computing. A computed waveform or the failure is returned
// either way: a result goes into the cache for whoever asks next, whether or not its caller
// still shows it.
namespace WaveformLookup {

using Wanted = std::function<bool()>;
template <typename Data>
using Found = std::optional<std::variant<Data, WaveformFailure>>;

// The mono peaks of rows and the compact player.
std::optional<QList<float>> compactInMemory(const WaveformGenerator& generator, const QString& url, int count);
QCoro::Task<Found<QList<float>>> compact(WaveformGenerator* generator, QString url, int count, QString scope,
                                         Wanted wanted);

// The editor's signed stereo extremes.
std::optional<StereoWaveformData> stereoInMemory(const WaveformGenerator& generator, const QString& url, int count);
QCoro::Task<Found<StereoWaveformData>> stereo(WaveformGenerator* generator, QString url, int count, QString scope,
                                              bool edited, Wanted wanted);

} // namespace WaveformLookup
