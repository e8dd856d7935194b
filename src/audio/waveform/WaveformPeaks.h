#pragma once

#include <QByteArray>
#include <QList>

#include <span>
#include <vector>

// Peak lists over equal buckets of frames. For N frames and C points the bucket size is N / C
// (at least 1) and there are min(C, N) buckets; the last N mod C frames fall in no bucket.
namespace WaveformPeaks {

struct Buckets {
    qsizetype size;
    qsizetype count;
};
Buckets buckets(qsizetype frameCount, int pointCount);

// Largest magnitude in [begin, end), 0 for an empty range. The hot loop of every waveform and
// of analysis: SIMD lanes where the machine has them. A NaN sample is skipped, as by a vector
// max-magnitude routine (maxps keeps its second operand on NaN).
float maxMagnitude(const float* begin, const float* end);

// Collects per-bucket peaks from audio that arrives block by block, so a long file never has
// to sit in memory whole. Blocks of one channel must arrive in frame order.
class Accumulator {
public:
    Accumulator(qsizetype frameCount, int pointCount, bool withSigned);
    // Frames [offset, offset + frames) of one channel.
    void add(const float* samples, qsizetype offset, qsizetype frames);
    // Largest magnitude per bucket.
    const QList<float>& peaks() const { return peaks_; }
    // Per bucket the sample of largest magnitude with its sign (first of equal extremes).
    const QList<float>& signedPeaks() const { return signed_; }

private:
    Buckets buckets_;
    qsizetype covered_; // frames that belong to a bucket
    bool withSigned_;
    QList<float> peaks_;
    QList<float> signed_;
};

// A peak as drawn on a scale where `scale` is full height. An infinite sample is drawn clipped at
// full height, with its sign, and a not-a-number one as silence: neither takes part in the scale.
float drawn(float peak, float scale);

// Largest magnitude of any channel per bucket, normalised so the loudest finite one is 1.0; C
// values of 0.5 when there is nothing to draw (no frames, silence, not-a-number).
QList<float> mono(std::span<const float* const> channels, qsizetype frameCount, int pointCount);
// Largest magnitude per bucket, not normalised.
QList<float> channelPeaks(const float* channel, qsizetype frameCount, int pointCount);
// The sample of largest magnitude per bucket, with its sign, drawn at `scale` (when above 0);
// the first of equal extremes wins.
QList<float> signedChannelPeaks(const float* channel, qsizetype frameCount, int pointCount,
                                float scale);
// Peaks drawn at the loudest finite one; an infinite one alone is drawn at full height.
QList<float> normalised(QList<float> peaks, int pointCount);

// Headerless signed 16-bit little-endian mono samples scaled by 1/32767; an odd last byte is
// ignored.
QList<float> rawSamples(const QByteArray& bytes);

} // namespace WaveformPeaks
