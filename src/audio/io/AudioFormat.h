#pragma once

#include <cstdint>
#include <optional>

// The in-memory sample formats buffers and converters work with.
enum class SampleFormat {
    float32, // 32-bit float, full scale -1…1
    int16,   // signed 16-bit integer
};

// An in-memory PCM layout: sample format, rate, channel count and whether the channels share
// one interleaved array or have one array each.
class AudioFormat {
public:
    // Refused (no value) for a non-positive or non-finite rate or a channel count outside 1…64.
    static std::optional<AudioFormat> make(SampleFormat sampleFormat, double sampleRate, int channels,
                                           bool interleaved = false);
    // 32-bit float, one array per channel: what readers deliver.
    static std::optional<AudioFormat> standard(double sampleRate, int channels);

    SampleFormat sampleFormat() const { return sampleFormat_; }
    double sampleRate() const { return sampleRate_; }
    int channelCount() const { return channels_; }
    bool isInterleaved() const { return interleaved_; }
    bool isFloat() const { return sampleFormat_ == SampleFormat::float32; }
    int bytesPerSample() const { return sampleFormat_ == SampleFormat::float32 ? 4 : 2; }
    // Bytes of one frame in one array: all channels when interleaved, one channel otherwise.
    int bytesPerFrame() const { return bytesPerSample() * (interleaved_ ? channels_ : 1); }

    bool operator==(const AudioFormat&) const = default;

    static constexpr int maxChannels = 64;

private:
    AudioFormat(SampleFormat f, double rate, int channels, bool interleaved)
        : sampleFormat_(f), sampleRate_(rate), channels_(channels), interleaved_(interleaved) {}

    SampleFormat sampleFormat_;
    double sampleRate_;
    int channels_;
    bool interleaved_;
};
