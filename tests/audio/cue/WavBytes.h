#pragma once

#include "model/cue/CuePoint.h"

#include <QByteArray>
#include <QList>

#include <utility>

// Hand-made RIFF images for the chunk-layout tests.
namespace WavBytes {

inline QByteArray u32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (8 * i) & 0xFF);
    return out;
}

inline quint32 readU32(const QByteArray& bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(bytes[at + i]);
    return v;
}

// Header, payload and, for an odd payload, the pad byte.
inline QByteArray chunk(const char* id, const QByteArray& payload)
{
    QByteArray out = QByteArray(id, 4) + u32(quint32(payload.size())) + payload;
    if (payload.size() & 1)
        out.append('\0');
    return out;
}

inline QByteArray riff(const QByteArray& body, const char* form = "WAVE")
{
    return QByteArray("RIFF", 4) + u32(quint32(body.size() + 4)) + QByteArray(form, 4) + body;
}

inline QByteArray fmt16Mono44k()
{
    return chunk("fmt ", u32(0x00010001) + u32(44100) + u32(88200) + u32(0x00100002));
}

inline QByteArray data(int bytes)
{
    QByteArray payload(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        payload[i] = char(i * 7 + 3);
    return chunk("data", payload);
}

// A "cue " chunk with the given (identifier, offset) records; count may claim more.
inline QByteArray cue(const QList<std::pair<quint32, quint32>>& records, int count = -1)
{
    QByteArray payload = u32(quint32(count < 0 ? records.size() : count));
    for (auto [id, offset] : records)
        payload += u32(id) + u32(offset) + QByteArray("data") + u32(0) + u32(0) + u32(offset);
    return chunk("cue ", payload);
}

// A "labl" sub-chunk whose text bytes are given as stored (terminator included or not).
inline QByteArray labl(quint32 id, const QByteArray& stored)
{
    return chunk("labl", u32(id) + stored);
}

inline QByteArray list(const char* type, const QByteArray& subChunks)
{
    return chunk("LIST", QByteArray(type, 4) + subChunks);
}

inline CuePoint point(quint32 id, quint32 offset, std::optional<QString> label = std::nullopt)
{
    CuePoint p;
    p.id = id;
    p.sampleOffset = offset;
    p.label = std::move(label);
    return p;
}

} // namespace WavBytes
