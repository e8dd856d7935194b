/*
 * Reduces samples to peak lists by cutting the frames into equal buckets and keeping the largest
 * magnitude in each. The accumulator takes blocks of any length and may be fed several channels,
 * and the list functions are built on it. Scaling is a separate last step that also turns
 * non-finite peaks into drawable values. With SSE2 the scans handle several samples at a time and
 * leave the remainder to the scalar loops.
 */
#include "audio/waveform/WaveformPeaks.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace WaveformPeaks {

namespace {

// The first sample whose magnitude is `peak` (which occurs in the range).
const float* firstWithMagnitude(const float* p, const float* end, float peak)
{
#ifdef __SSE2__
    // Clearing the sign bit gives the magnitude. Each matching lane sets one bit in `hits`, lowest
    // lane first, so 0b1100 means the first match is p + 2.
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 target = _mm_set1_ps(peak);
    for (; end - p >= 4; p += 4) {
        const int hits = _mm_movemask_ps(_mm_cmpeq_ps(_mm_and_ps(_mm_loadu_ps(p), signMask), target));
        if (hits)
            return p + __builtin_ctz(unsigned(hits));
    }
#endif
    for (; p != end; ++p)
        if (std::fabs(*p) == peak)
            return p;
    // Not reached when `peak` came from maxMagnitude over this same range; the caller dereferences
    // the result and relies on that.
    return end;
}

} // namespace

// An empty range gives 0, and NaN samples are passed over.
float maxMagnitude(const float* begin, const float* end)
{
    const float* p = begin;
    float peak = 0;
#ifdef __SSE2__
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // Four independent chains, so that the max instruction's latency is hidden.
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();
    for (; end - p >= 16; p += 16) {
        // The operand order matters: when either value is NaN the instruction returns the second,
        // so the running maximum survives.
        a = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p), signMask), a);
        b = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p + 4), signMask), b);
        c = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p + 8), signMask), c);
        d = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p + 12), signMask), d);
    }
    for (; end - p >= 4; p += 4)
        a = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p), signMask), a);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d)));
    for (float lane : lanes)
        peak = lane > peak ? lane : peak;
#endif
    // Takes the last samples that do not fill a vector, or the whole range without SSE2; a NaN
    // fails the comparison and is skipped.
    for (; p != end; ++p) {
        const float m = std::fabs(*p);
        peak = m > peak ? m : peak;
    }
    return peak;
}

// 1000 frames at 300 points give 300 buckets of 3, covering the first 900 frames. 50 frames at 200
// points give 50 buckets of 1, so a short file yields fewer points than asked for.
Buckets buckets(qsizetype frameCount, int pointCount)
{
    const qsizetype count = std::max(0, pointCount);
    return {std::max<qsizetype>(count > 0 ? frameCount / count : frameCount, 1),
            std::min<qsizetype>(count, frameCount)};
}

// Members are initialised in declaration order, so buckets_ must be declared before those computed
// from it.
Accumulator::Accumulator(qsizetype frameCount, int pointCount, bool withSigned)
    : buckets_(buckets(frameCount, pointCount))
    , covered_(buckets_.size * buckets_.count)
    , withSigned_(withSigned)
    , peaks_(buckets_.count, 0.0f)
    , signed_(withSigned ? buckets_.count : 0, 0.0f)
{
}

// Splits the block at bucket borders. With buckets of 5, a block of 4 frames at offset 3 gives
// frames 3 and 4 to bucket 0 and frames 5 and 6 to bucket 1. Frames past covered_ are ignored.
void Accumulator::add(const float* samples, qsizetype offset, qsizetype frames)
{
    const qsizetype end = std::min(offset + frames, covered_);
    for (qsizetype at = offset; at < end;) {
        const qsizetype bucket = at / buckets_.size;
        const qsizetype stop = std::min((bucket + 1) * buckets_.size, end);
        const float* first = samples + (at - offset);
        const float* last = samples + (stop - offset);
        const float peak = maxMagnitude(first, last);
        // Strictly greater, so the first of equal extremes stays and a silent bucket keeps 0.
        if (peak > peaks_[bucket]) {
            peaks_[bucket] = peak;
            // Only a new extreme needs the signed value, and it wins over earlier blocks.
            if (withSigned_)
                signed_[bucket] = *firstWithMagnitude(first, last, peak);
        }
        at = stop;
    }
}

QList<float> channelPeaks(const float* channel, qsizetype frameCount, int pointCount)
{
    Accumulator accumulator(frameCount, pointCount, false);
    accumulator.add(channel, 0, frameCount);
    return accumulator.peaks();
}

// `scale` must not be zero; the callers here replace such a value with 1.
float drawn(float peak, float scale)
{
    if (std::isnan(peak))
        return 0;
    if (std::isinf(peak))
        return std::copysign(1.0f, peak);
    return peak / scale;
}

QList<float> normalised(QList<float> peaks, int pointCount)
{
    // One broken sample must not flatten the rest of the file to nothing.
    float largest = 0;
    bool infinite = false;
    for (float v : peaks) {
        // Infinities stay out of the scale: 0.2, 0.4 and infinity are scaled by 0.4 and become
        // 0.5, 1 and 1.
        if (std::isfinite(v))
            largest = std::max(largest, std::fabs(v));
        else
            infinite = infinite || std::isinf(v);
    }
    // Silence and an empty list become a flat line of the full pointCount, which can be longer
    // than `peaks`.
    if (!(largest > 0) && !infinite)
        return QList<float>(std::max(0, pointCount), 0.5f);
    const float scale = largest > 0 ? largest : 1.0f;
    for (float& v : peaks)
        v = drawn(v, scale);
    return peaks;
}

QList<float> mono(std::span<const float* const> channels, qsizetype frameCount, int pointCount)
{
    // Peaks of all channels collect into one list: its maximum is the maximum over channels.
    Accumulator accumulator(frameCount, pointCount, false);
    for (const float* channel : channels)
        accumulator.add(channel, 0, frameCount);
    return normalised(accumulator.peaks(), pointCount);
}

// Keeps the sign of each bucket's extreme; a scale that is zero, negative or NaN counts as 1.
QList<float> signedChannelPeaks(const float* channel, qsizetype frameCount, int pointCount,
                                float scale)
{
    Accumulator accumulator(frameCount, pointCount, true);
    accumulator.add(channel, 0, frameCount);
    QList<float> peaks = accumulator.signedPeaks();
    for (float& v : peaks)
        v = drawn(v, scale > 0 ? scale : 1.0f);
    return peaks;
}

QList<float> rawSamples(const QByteArray& bytes)
{
    // An odd last byte is dropped: 5 bytes give 2 samples.
    const qsizetype count = bytes.size() / 2;
    QList<float> samples(count);
    // 32767 maps to exactly 1, so -32768 lands slightly below -1.
    for (qsizetype k = 0; k < count; ++k)
        samples[k] = float(qFromLittleEndian<qint16>(bytes.constData() + 2 * k)) / 32767.0f;
    return samples;
}

} // namespace WaveformPeaks
