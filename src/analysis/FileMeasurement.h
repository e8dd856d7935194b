#pragma once

#include "model/pitch/PitchAnalysis.h"

#include <cstdint>
#include <optional>

class AudioFileReader;
struct AudioFileSettings;

// What one pass over an opened audio file yields: format, length, the levels of the first and
// last millisecond, and pitch and peak level. Each file is decoded once, start to end, and
// only a few small windows are kept, so memory does not grow with the file's length. Samples
// that are not finite numbers count as silence: every value measured is finite.
struct FileMeasurement {
    double sampleRate = 0;
    int channelCount = 0;
    int64_t length = 0;
    double duration = 0;
    int bitDepth = 0;
    std::optional<float> startAmplitude;
    std::optional<float> endAmplitude;
    std::optional<PitchAnalysis> pitchAnalysis;

    static FileMeasurement measure(AudioFileReader& reader);

    // Linear PCM: its depth (32 for float without one); otherwise bytes per frame per channel
    // in bits, which is 0 for compressed codings.
    static int bitDepthOf(const AudioFileSettings& settings, int bytesPerFrame, int channels);
    // Frames of the edge windows: one millisecond, at most half the file, at least one frame.
    static int64_t edgeWindow(int64_t length, double sampleRate);
    // Root mean square of every sample of every channel (all finite), summed channel by channel.
    static float rmsLevel(const float* const* channels, int channelCount, int64_t frames);
};
