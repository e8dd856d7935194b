#pragma once

#include "audio/transients/DetectedTransient.h"
#include "audio/transients/TransientSensitivity.h"

#include "model/cue/CuePoint.h"

#include <QList>
#include <QString>

#include <span>
#include <vector>

namespace TransientDetector {

// The loudest mono magnitude (sum of the channels' absolute values) of every whole 64-frame hop,
// built block by block as the audio arrives.
class Envelope {
public:
    // The next `frames` frames, one array per channel.
    void add(std::span<const float* const> channels, qsizetype frames);
    qsizetype frames() const { return frames_; }
    const std::vector<float>& hopMaxima() const { return hopMaxima_; }

private:
    std::vector<float> hopMaxima_;
    float current_ = 0;
    qsizetype inCurrent_ = 0;
    qsizetype frames_ = 0;
};

QList<DetectedTransient> detect(const Envelope& envelope, double sampleRate,
                                TransientSensitivity sensitivity,
                                const QList<double>& existingTimes);

// Onsets in decoded audio (one array per channel, frameCount frames each). Onsets closer than
// 0.02 s to one of existingTimes are left out, so a marked attack is not offered again.
QList<DetectedTransient> detect(std::span<const float* const> channels, qsizetype frameCount,
                                double sampleRate, TransientSensitivity sensitivity,
                                const QList<double>& existingTimes);

} // namespace TransientDetector

// Onsets in the audio file at path; an unreadable or too short file has none. Only the cue
// points' time positions are read.
QList<DetectedTransient> detectTransients(const QString& path, TransientSensitivity sensitivity,
                                          const QList<CuePoint>& existingCuePoints);
