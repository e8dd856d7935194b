#pragma once

#include "audio/io/PcmBuffer.h"

#include <QtGlobal>

#include <memory>

// Writes frames [from, from + count) of `buffer` as interleaved floats with `channels` channels
// (extra output channels are silent, extra buffer channels dropped).
void copyInterleaved(const PcmBuffer& buffer, qint64 from, qint64 count, int channels, float* out);

// The frames from `startFrame` to the end in a buffer of their own; null when refused.
std::shared_ptr<PcmBuffer> pcmTail(const PcmBuffer& buffer, qint64 startFrame);
