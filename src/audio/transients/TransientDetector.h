#pragma once

#include "audio/transients/DetectedTransient.h"
#include "audio/transients/TransientSensitivity.h"

#include "model/cue/CuePoint.h"

#include <QList>
#include <QString>

#include <span>

namespace TransientDetector {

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
