/*
 * Copies PCM frames out of a buffer, either into interleaved floats for an output or, as a tail,
 * into a new buffer of the same format. copyInterleaved() checks no bounds: the caller keeps from
 * + count within the buffer and provides room for count * channels floats.
 */
#include "audio/player/PcmFrames.h"

#include <algorithm>
#include <cstring>

void copyInterleaved(const PcmBuffer& buffer, qint64 from, qint64 count, int channels, float* out)
{
    const AudioFormat& format = buffer.format();
    const int have = format.channelCount();
    // Interleaved channels share array 0 and lie `have` samples apart; otherwise each channel has
    // its own array. Channel 1 of stereo frame 3 is thus sample 3 * 2 + 1 = 7 of array 0, or
    // sample 3 of array 1.
    const int stride = format.isInterleaved() ? have : 1;
    for (int c = 0; c < channels; ++c) {
        float* dst = out + c;
        if (c >= have) {
            for (qint64 i = 0; i < count; ++i)
                dst[i * channels] = 0.0f;
            continue;
        }
        const int array = format.isInterleaved() ? 0 : c;
        const qint64 offset = format.isInterleaved() ? c : 0;
        if (format.isFloat()) {
            const float* src = buffer.floatChannelData(array) + from * stride + offset;
            for (qint64 i = 0; i < count; ++i)
                dst[i * channels] = src[i * stride];
        } else {
            const int16_t* src = buffer.int16ChannelData(array) + from * stride + offset;
            // Maps -32768 to -1.0 and 32767 to just below 1.0.
            for (qint64 i = 0; i < count; ++i)
                dst[i * channels] = float(src[i * stride]) / 32768.0f;
        }
    }
}

std::shared_ptr<PcmBuffer> pcmTail(const PcmBuffer& buffer, qint64 startFrame)
{
    const qint64 length = qint64(buffer.frameLength()) - startFrame;
    // A start exactly at the end leaves no frames and gives null, not an empty buffer.
    if (startFrame < 0 || length <= 0)
        return nullptr;
    std::shared_ptr<PcmBuffer> tail = PcmBuffer::create(buffer.format(), uint32_t(length));
    if (!tail)
        return nullptr;
    const AudioFormat& format = buffer.format();
    const size_t bytesPerFrame = size_t(format.bytesPerFrame());
    for (int array = 0; array < buffer.arrayCount(); ++array) {
        const void* src = format.isFloat() ? static_cast<const void*>(buffer.floatChannelData(array))
                                           : static_cast<const void*>(buffer.int16ChannelData(array));
        void* dst = format.isFloat() ? static_cast<void*>(tail->floatChannelData(array))
                                     : static_cast<void*>(tail->int16ChannelData(array));
        std::memcpy(dst, static_cast<const char*>(src) + size_t(startFrame) * bytesPerFrame,
                    size_t(length) * bytesPerFrame);
    }
    tail->setFrameLength(uint32_t(length));
    return tail;
}
