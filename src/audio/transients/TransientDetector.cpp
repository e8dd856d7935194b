/*
 * Finds where sounds begin in audio. Envelope reduces samples, from memory or streamed from a
 * file, to one peak per 64-frame hop. From those peaks detect() builds a smoothed level, takes its
 * rises, scales them to the strongest and walks them once to pick onsets. The walk carries three
 * pieces of state: whether a new onset is armed, the loudest level since the last reset, and the
 * last accepted peak.
 */
#include "audio/transients/TransientDetector.h"

#include "audio/io/AudioFileReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TransientDetector {

namespace {
constexpr qsizetype kHop = 64;
constexpr qsizetype kWindow = 128;
constexpr qsizetype kMinimumFrames = 384;
constexpr int kSmoothingRadius = 3;
constexpr int kBackOffHops = 8;
constexpr float kBackOffRatio = 0.3f;
constexpr double kExclusionSeconds = 0.02;
} // namespace

void Envelope::add(std::span<const float* const> channels, qsizetype frames)
{
    for (qsizetype i = 0; i < frames; ++i) {
        float magnitude = 0;
        for (const float* channel : channels)
            magnitude += std::fabs(channel[i]);
        current_ = std::max(current_, magnitude);
        // A hop may span two calls: 100 frames leave 36 in the open hop, and 28 more complete it.
        // A last partial hop is never stored.
        if (++inCurrent_ == kHop) {
            hopMaxima_.push_back(current_);
            current_ = 0;
            inCurrent_ = 0;
        }
    }
    frames_ += frames;
}

QList<DetectedTransient> detect(std::span<const float* const> channels, qsizetype frameCount,
                                double sampleRate, TransientSensitivity sensitivity,
                                const QList<double>& existingTimes)
{
    Envelope envelope;
    if (!channels.empty())
        envelope.add(channels, frameCount);
    return detect(envelope, sampleRate, sensitivity, existingTimes);
}

QList<DetectedTransient> detect(const Envelope& source, double sampleRate,
                                TransientSensitivity sensitivity, const QList<double>& existingTimes)
{
    QList<DetectedTransient> found;
    const qsizetype frameCount = source.frames();
    // Written as negations so that a NaN rate is rejected too.
    if (!(sampleRate > 0) || !(double(frameCount) / sampleRate > 0.1)
        || frameCount < kMinimumFrames)
        return found;

    // Each 128-frame window spans two whole 64-frame hops.
    const std::vector<float>& hopMaxima = source.hopMaxima();
    // 384 frames give 5 windows over 6 hops, so h + 1 below stays within hopMaxima.
    const qsizetype hops = (frameCount - kWindow) / kHop + 1;
    std::vector<float> envelope(hops);
    for (qsizetype h = 0; h < hops; ++h)
        envelope[h] = std::max(hopMaxima[h], hopMaxima[h + 1]);

    std::vector<float> smoothed(hops);
    for (qsizetype h = 0; h < hops; ++h) {
        const qsizetype lo = std::max<qsizetype>(h - kSmoothingRadius, 0);
        const qsizetype hi = std::min<qsizetype>(h + kSmoothingRadius, hops - 1);
        double sum = 0;
        for (qsizetype k = lo; k <= hi; ++k)
            sum += envelope[k];
        // Near the ends the window is cut short, so divide by the hops actually summed: 4 at h =
        // 0.
        smoothed[h] = float(sum / double(hi - lo + 1));
    }

    std::vector<float> onset(hops, 0.0f);
    for (qsizetype h = 1; h < hops; ++h)
        onset[h] = std::max(smoothed[h] - smoothed[h - 1], 0.0f);
    const float largest = *std::max_element(onset.begin(), onset.end());
    // Without a rise all stays zero and no hop passes the threshold.
    if (largest > 0) {
        const float scale = 1.0f / largest;
        for (float& d : onset)
            d *= scale;
    }

    const TransientParameters p = transientParameters(sensitivity);
    // In hops, rounded down: 0.05 s at 44100 Hz is 2205 frames, so 34 hops.
    const qsizetype gap = static_cast<qsizetype>(p.minimumGapSeconds * sampleRate / double(kHop));

    bool armed = true;
    float runningMax = 0;
    qsizetype lastPeak = -gap;
    // The bounds keep onset[h - 2] and onset[h + 1] in range.
    for (qsizetype h = 2; h <= hops - 2; ++h) {
        runningMax = std::max(runningMax, smoothed[h]);
        // A valley is a fall well below the loudest level since the last reset: at ratio 0.1, a
        // maximum of 0.8 needs a level under 0.08. The maximum then restarts from the valley, so
        // the next fall is measured against what follows.
        const bool valley = smoothed[h] < p.valleyRatio * runningMax;
        if (valley)
            runningMax = smoothed[h];
        if (!(onset[h] > p.onsetThreshold && (valley || armed))) {
            if (valley)
                armed = true;
            continue;
        }
        const float d = onset[h];
        // A peak may be a plateau (a lone click on silence rises alike in two hops): its first
        // hop is the peak when the plateau falls afterwards.
        qsizetype after = h + 1;
        while (after < hops - 1 && onset[after] == d)
            ++after;
        if (!(onset[h - 1] < d && onset[after] < d && onset[h - 2] < d) || h - lastPeak < gap) {
            // A refused candidate leaves the detector armed, so a later hop of the same rise can
            // still be the peak.
            armed = true;
            continue;
        }
        // The onset is where the rise towards this peak begins, not the peak itself.
        qsizetype start = h;
        // With no hop under 0.3 of the peak among the 8 before it, the peak itself stands as the
        // start.
        for (qsizetype j = h - 1; j >= std::max<qsizetype>(h - kBackOffHops, 1); --j) {
            if (onset[j] < kBackOffRatio * d) {
                start = j;
                break;
            }
        }
        const double time = double(kHop * start) / sampleRate;
        const bool marked = std::any_of(existingTimes.begin(), existingTimes.end(), [&](double c) {
            return std::fabs(c - time) < kExclusionSeconds;
        });
        // lastPeak is left alone, so a marked onset does not hold back a new one close after it.
        if (marked) {
            armed = true;
            continue;
        }
        found.append({time, d});
        // No further onset until the level has dropped into a valley.
        armed = false;
        lastPeak = h;
        runningMax = smoothed[h];
    }
    return found;
}

} // namespace TransientDetector

QList<DetectedTransient> detectTransients(const QString& path, TransientSensitivity sensitivity,
                                          const QList<CuePoint>& existingCuePoints)
{
    auto reader = AudioFileReader::open(path);
    if (!reader)
        return {};
    const double rate = reader->processingFormat().sampleRate();
    const int64_t length = reader->length();
    if (length <= 0 || !(double(length) / rate > 0.1))
        return {};
    // Streamed in blocks: only one value per 64 frames is kept.
    auto buffer = PcmBuffer::create(reader->processingFormat(),
                                    uint32_t(std::min<int64_t>(length, 65536)));
    if (!buffer)
        return {};
    std::vector<const float*> channels;
    for (int c = 0; c < buffer->channelCount(); ++c) {
        if (!buffer->floatChannelData(c))
            return {};
        channels.push_back(buffer->floatChannelData(c));
    }
    TransientDetector::Envelope envelope;
    for (;;) {
        // A failed read drops everything gathered so far; an empty block marks the end.
        if (!reader->read(*buffer))
            return {};
        if (buffer->frameLength() == 0)
            break;
        envelope.add(channels, buffer->frameLength());
    }
    QList<double> existingTimes;
    for (const CuePoint& cue : existingCuePoints)
        if (cue.timePosition)
            existingTimes << *cue.timePosition;
    return TransientDetector::detect(envelope, rate, sensitivity, existingTimes);
}
