#include "audio/waveform/WaveformPeaks.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace WaveformPeaks {

namespace {

float maxMagnitude(const float* begin, const float* end)
{
    // Written so the compiler vectorises it; a NaN sample is skipped as by a max-magnitude
    // vector routine.
    float peak = 0;
    for (const float* p = begin; p != end; ++p) {
        const float m = std::fabs(*p);
        peak = m > peak ? m : peak;
    }
    return peak;
}

} // namespace

Buckets buckets(qsizetype frameCount, int pointCount)
{
    const qsizetype count = std::max(0, pointCount);
    return {std::max<qsizetype>(count > 0 ? frameCount / count : frameCount, 1),
            std::min<qsizetype>(count, frameCount)};
}

Accumulator::Accumulator(qsizetype frameCount, int pointCount, bool withSigned)
    : buckets_(buckets(frameCount, pointCount))
    , covered_(buckets_.size * buckets_.count)
    , withSigned_(withSigned)
    , peaks_(buckets_.count, 0.0f)
    , signed_(withSigned ? buckets_.count : 0, 0.0f)
{
}

void Accumulator::add(const float* samples, qsizetype offset, qsizetype frames)
{
    const qsizetype end = std::min(offset + frames, covered_);
    for (qsizetype at = offset; at < end;) {
        const qsizetype bucket = at / buckets_.size;
        const qsizetype stop = std::min((bucket + 1) * buckets_.size, end);
        const float* first = samples + (at - offset);
        const float* last = samples + (stop - offset);
        const float peak = maxMagnitude(first, last);
        if (peak > peaks_[bucket]) {
            peaks_[bucket] = peak;
            if (withSigned_) {
                // Only a new extreme needs the signed scan, and it wins over earlier blocks.
                for (const float* p = first; p != last; ++p) {
                    if (std::fabs(*p) == peak) {
                        signed_[bucket] = *p;
                        break;
                    }
                }
            }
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

QList<float> normalised(QList<float> peaks, int pointCount)
{
    float largest = 0;
    for (float v : peaks)
        largest = std::max(largest, v);
    if (peaks.isEmpty() || !(largest > 0))
        return QList<float>(std::max(0, pointCount), 0.5f);
    for (float& v : peaks)
        v /= largest;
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

QList<float> signedChannelPeaks(const float* channel, qsizetype frameCount, int pointCount,
                                float scale)
{
    Accumulator accumulator(frameCount, pointCount, true);
    accumulator.add(channel, 0, frameCount);
    QList<float> peaks = accumulator.signedPeaks();
    if (scale > 0)
        for (float& v : peaks)
            v /= scale;
    return peaks;
}

QList<float> rawSamples(const QByteArray& bytes)
{
    const qsizetype count = bytes.size() / 2;
    QList<float> samples(count);
    for (qsizetype k = 0; k < count; ++k)
        samples[k] = float(qFromLittleEndian<qint16>(bytes.constData() + 2 * k)) / 32767.0f;
    return samples;
}

} // namespace WaveformPeaks
