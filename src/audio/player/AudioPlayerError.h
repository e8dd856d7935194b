#pragma once

#include <QString>

// Failures the raw and slice paths raise themselves (the "AudioPlayer" error domain).
enum class AudioPlayerError {
    failedToCreateAudioFormat = 1,
    failedToCreateAudioBuffer = 2,
    invalidSliceRange = 3,
    failedToCreateSliceBuffer = 4,
    invalidStartPosition = 5,
};

QString description(AudioPlayerError error);
