#pragma once

#include "audio/cue/CuePointError.h"
#include "model/cue/CuePoint.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <optional>
#include <variant>

class QFile;

// The "cue " and "LIST"/"adtl"/"labl" chunks of a RIFF/WAVE image, on bytes in memory (or read
// from a file as the walk needs them). The bytes come from users' files, so every read is
// bounds-checked and nothing here trusts a size field.
namespace WavCueChunks {

// A RIFF size field holds 32 bits, so no image may be longer than this.
inline constexpr qint64 maxImageSize = qint64(0xFFFFFFFFu) + 8;

bool isRiffWave(QByteArrayView bytes);

// Markers in ascending sampleOffset (stable); empty for anything that is not RIFF/WAVE. A
// "cue " chunk gives no more markers than its own size holds records, whatever its count says.
QList<CuePoint> parseCuePoints(QByteArrayView bytes, std::optional<double> sampleRate,
                               std::optional<quint32> totalFrames);

// The same, read from an open file: only the chunk headers and the marker chunks are read.
// Nothing for a file longer than a RIFF image can be.
QList<CuePoint> readCuePoints(QFile& file, std::optional<double> sampleRate,
                              std::optional<quint32> totalFrames);

// Labels by cue identifier from the "labl" sub-chunks between start and end; no text runs past end.
QHash<quint32, QString> parseLabelChunks(QByteArrayView bytes, qint64 start, qint64 end);

// The image without its marker chunks, with the RIFF size field not yet updated. A last chunk
// cut short by the end of the file is shortened to what is there and padded, so that chunks
// appended after it stay reachable. Absent when the layout cannot be rewritten without loss.
std::optional<QByteArray> copyChunksExceptCuePoints(QByteArrayView bytes);

QByteArray buildCueChunk(const QList<CuePoint>& points);
// Empty when no marker has a non-empty label.
QByteArray buildLabelListChunk(const QList<CuePoint>& points);

// The complete new image holding points in place of the old markers.
std::variant<QByteArray, CuePointError> buildImage(QByteArrayView bytes,
                                                   const QList<CuePoint>& points);

// What reading gives back after writing points: identifiers (0 replaced by position + 1),
// offsets and non-empty labels, in stable offset order.
QList<CuePoint> asWritten(const QList<CuePoint>& points);

// Whether parsing image gives back asWritten(points).
bool holdsExactly(QByteArrayView image, const QList<CuePoint>& points);

// Where marker chunks can be appended to the file so that it ends up as buildImage() would
// make it: it holds no markers and its last chunk ends at its end (one past it when only the
// pad byte is missing). Absent for anything else, which needs the whole rewrite.
std::optional<qint64> appendPosition(QFile& file);

} // namespace WavCueChunks
