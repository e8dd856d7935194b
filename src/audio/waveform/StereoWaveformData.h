#pragma once

#include <QList>

#include <optional>

// Peaks of the first two channels of a file, as the waveform editor draws them.
struct StereoWaveformData {
    QList<float> left;
    QList<float> right;          // a copy of left for a one-channel file
    bool isStereo = false;
    float globalPeak = 1.0f;
    std::optional<QList<float>> leftSigned;
    std::optional<QList<float>> rightSigned;

    bool operator==(const StereoWaveformData&) const = default;
};
