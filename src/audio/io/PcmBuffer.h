#pragma once

#include "audio/io/AudioFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

// Frames of PCM audio in memory, in one AudioFormat. Holds room for frameCapacity() frames, of
// which the first frameLength() are valid. A deinterleaved format has one array per channel; an
// interleaved one has a single array, reached as channel 0.
class PcmBuffer {
public:
    // Refused (null) for a zero capacity or when the memory cannot be had.
    static std::unique_ptr<PcmBuffer> create(const AudioFormat& format, uint32_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    uint32_t frameCapacity() const { return capacity_; }
    uint32_t frameLength() const { return length_; }
    // Clamped to the capacity.
    void setFrameLength(uint32_t frames);

    int channelCount() const { return format_.channelCount(); }
    // Number of separate arrays: 1 when interleaved, else one per channel.
    int arrayCount() const { return format_.isInterleaved() ? 1 : format_.channelCount(); }

    // Null when the buffer's sample format differs, or for an array that does not exist.
    float* floatChannelData(int array);
    const float* floatChannelData(int array) const;
    int16_t* int16ChannelData(int array);
    const int16_t* int16ChannelData(int array) const;

    // Sets every sample of the whole capacity to zero.
    void clear();

private:
    PcmBuffer(const AudioFormat& format, uint32_t capacity) : format_(format), capacity_(capacity) {}

    AudioFormat format_;
    uint32_t capacity_;
    uint32_t length_ = 0;
    // The arrays one after another, perArray_ samples each.
    size_t perArray_ = 0;
    std::vector<float> floats_;
    std::vector<int16_t> ints_;
};
