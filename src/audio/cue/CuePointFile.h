#pragma once

#include "audio/cue/CuePointError.h"
#include "model/cue/CuePoint.h"

#include <QList>
#include <QString>

#include <optional>

class RegularFile;

// Markers of the WAV file at path, in ascending sampleOffset. Never fails: a file that cannot
// be read or is not RIFF/WAVE (or is too large to be one) has none.
QList<CuePoint> readCuePoints(const QString& path, std::optional<double> sampleRate,
                              std::optional<quint32> totalFrames);
// The same of a file already open.
QList<CuePoint> readCuePoints(const RegularFile& file, std::optional<double> sampleRate,
                              std::optional<quint32> totalFrames);

// Replaces the markers of the WAV file at path with points, in the given order. The new file
// is written beside the old one and renamed over it, and read back before success is
// reported; on any error the original is left as it was (except after a failed read-back,
// when the new file is already in place). Absent on success.
[[nodiscard]] std::optional<CuePointError> writeCuePoints(const QList<CuePoint>& points,
                                                          const QString& path);

// Puts points into a WAV file that is being made and is not yet in place: the chunks are
// appended after the audio, giving the bytes writeCuePoints would give without rewriting the
// audio. A file whose layout needs the rewrite goes through writeCuePoints. A failure can leave
// the file part-written. Absent on success.
[[nodiscard]] std::optional<CuePointError> appendCuePoints(const QList<CuePoint>& points,
                                                           const QString& path);
