#pragma once

#include <QByteArray>
#include <QList>

#include <span>

// Peak lists over equal buckets of frames. For N frames and C points the bucket size is N / C
// (at least 1) and there are min(C, N) buckets; the last N mod C frames fall in no bucket.
namespace WaveformPeaks {

struct Buckets {
    qsizetype size;
    qsizetype count;
};
Buckets buckets(qsizetype frameCount, int pointCount);

// Largest magnitude of any channel per bucket, normalised so the loudest is 1.0; C values of
// 0.5 when there is nothing to normalise by (no frames, silence, not-a-number).
QList<float> mono(std::span<const float* const> channels, qsizetype frameCount, int pointCount);
// Largest magnitude per bucket, not normalised.
QList<float> channelPeaks(const float* channel, qsizetype frameCount, int pointCount);
// The sample of largest magnitude per bucket, with its sign; the first of equal extremes wins.
QList<float> signedChannelPeaks(const float* channel, qsizetype frameCount, int pointCount,
                                float scale);
QList<float> normalised(QList<float> peaks, int pointCount);

// Headerless signed 16-bit little-endian mono samples scaled by 1/32767; an odd last byte is
// ignored.
QList<float> rawSamples(const QByteArray& bytes);

} // namespace WaveformPeaks
