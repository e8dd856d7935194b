#pragma once

#include "audio/io/PcmBuffer.h"

#include <algorithm>
#include <memory>

// A mono 44.1 kHz float buffer whose every frame holds 0.5, as a player node is handed.
inline std::shared_ptr<const PcmBuffer> steadyBuffer(uint32_t frames)
{
    std::shared_ptr<PcmBuffer> made =
        PcmBuffer::create(*AudioFormat::make(SampleFormat::float32, 44100, 1), frames);
    std::fill_n(made->floatChannelData(0), frames, 0.5f);
    made->setFrameLength(frames);
    return made;
}
