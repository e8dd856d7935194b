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

QList<float> channelPeaks(const float* channel, qsizetype frameCount, int pointCount)
{
    const Buckets b = buckets(frameCount, pointCount);
    QList<float> peaks(b.count);
    for (qsizetype i = 0; i < b.count; ++i) {
        const qsizetype start = i * b.size;
        peaks[i] = maxMagnitude(channel + start, channel + std::min(start + b.size, frameCount));
    }
    return peaks;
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
    const Buckets b = buckets(frameCount, pointCount);
    QList<float> peaks(b.count, 0.0f);
    for (const float* channel : channels) {
        const QList<float> own = channelPeaks(channel, frameCount, pointCount);
        for (qsizetype i = 0; i < b.count; ++i)
            peaks[i] = std::max(peaks[i], own[i]);
    }
    return normalised(std::move(peaks), pointCount);
}

QList<float> signedChannelPeaks(const float* channel, qsizetype frameCount, int pointCount,
                                float scale)
{
    const Buckets b = buckets(frameCount, pointCount);
    QList<float> peaks(b.count);
    for (qsizetype i = 0; i < b.count; ++i) {
        const qsizetype start = i * b.size;
        const qsizetype end = std::min(start + b.size, frameCount);
        float kept = 0;
        for (qsizetype k = start; k < end; ++k)
            if (std::fabs(channel[k]) > std::fabs(kept))
                kept = channel[k];
        peaks[i] = scale > 0 ? kept / scale : kept;
    }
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
