/*
 * Builds in-memory PCM formats through one checking factory, which refuses a zero, negative,
 * infinite or NaN rate and a channel count outside 1 to 64.
 */
#include "audio/io/AudioFormat.h"

#include <cmath>

std::optional<AudioFormat> AudioFormat::make(SampleFormat sampleFormat, double sampleRate, int channels,
                                             bool interleaved)
{
    if (!std::isfinite(sampleRate) || sampleRate <= 0 || channels < 1 || channels > maxChannels)
        return std::nullopt;
    return AudioFormat(sampleFormat, sampleRate, channels, interleaved);
}

std::optional<AudioFormat> AudioFormat::standard(double sampleRate, int channels)
{
    return make(SampleFormat::float32, sampleRate, channels, false);
}
