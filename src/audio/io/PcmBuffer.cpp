#include "audio/io/PcmBuffer.h"

#include <algorithm>
#include <new>

#include <unistd.h>

namespace {
// Memory is committed lazily on Linux, so an absurd request (a file header claiming days of
// audio) would not fail here but kill the process later; refuse what the machine cannot hold.
size_t largestAllocation()
{
    static const size_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return size_t(1) << 32;
        return size_t(pages) * size_t(pageSize) / 2;
    }();
    return limit;
}
} // namespace

std::unique_ptr<PcmBuffer> PcmBuffer::create(const AudioFormat& format, uint32_t frameCapacity)
{
    if (frameCapacity == 0)
        return nullptr;
    if (size_t(frameCapacity) * size_t(format.channelCount()) * size_t(format.bytesPerSample()) > largestAllocation())
        return nullptr;
    std::unique_ptr<PcmBuffer> buffer(new PcmBuffer(format, frameCapacity));
    buffer->perArray_ = size_t(frameCapacity) * (format.isInterleaved() ? size_t(format.channelCount()) : 1);
    // One zeroed block for all arrays: one allocation, written once.
    const size_t total = buffer->perArray_ * size_t(buffer->arrayCount());
    try {
        if (format.isFloat())
            buffer->floats_.resize(total);
        else
            buffer->ints_.resize(total);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    return buffer;
}

void PcmBuffer::setFrameLength(uint32_t frames)
{
    length_ = std::min(frames, capacity_);
}

float* PcmBuffer::floatChannelData(int array)
{
    if (!format_.isFloat() || array < 0 || array >= arrayCount())
        return nullptr;
    return floats_.data() + size_t(array) * perArray_;
}

const float* PcmBuffer::floatChannelData(int array) const
{
    return const_cast<PcmBuffer*>(this)->floatChannelData(array);
}

int16_t* PcmBuffer::int16ChannelData(int array)
{
    if (format_.isFloat() || array < 0 || array >= arrayCount())
        return nullptr;
    return ints_.data() + size_t(array) * perArray_;
}

const int16_t* PcmBuffer::int16ChannelData(int array) const
{
    return const_cast<PcmBuffer*>(this)->int16ChannelData(array);
}

void PcmBuffer::clear()
{
    std::fill(floats_.begin(), floats_.end(), 0.0f);
    std::fill(ints_.begin(), ints_.end(), int16_t(0));
}
