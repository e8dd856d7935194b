/*
 * Turns a sink's byte reads into frames pulled from a render source, adding silence while the
 * source waits for its end to be heard. readData() notes where each silence lies in the stream,
 * and sourceFrames() subtracts what has been played of it from the sink's clock. The two share the
 * list of stretches under silenceMutex_.
 */
#include "audio/player/RenderDevice.h"

#include <algorithm>
#include <cstring>

namespace {
// Room for many stretches between two reads of the clock, so that reading need not allocate.
constexpr size_t silenceRoom = 64;
}

RenderDevice::RenderDevice(RenderSource* source, int channelCount)
    : source_(source)
    , channelCount_(std::max(1, channelCount))
    , bytesPerFrame_(static_cast<qint64>(sizeof(float)) * channelCount_)
{
    silences_.reserve(silenceRoom);
}

qint64 RenderDevice::readData(char* data, qint64 maxSize)
{
    // Only whole frames are handed over: a stereo frame takes 8 bytes, so a request for 20 bytes
    // yields at most 2 frames.
    const qint64 frames = maxSize / bytesPerFrame_;
    const qint64 blockFrames = std::max<qint64>(1, qint64(block_.size()) / channelCount_);
    qint64 done = 0;
    while (done < frames) {
        const qint64 want = std::min(frames - done, blockFrames);
        // `data` need not be aligned for floats.
        const qint64 got = std::clamp<qint64>(source_->render(block_.data(), want), 0, want);
        std::memcpy(data + done * bytesPerFrame_, block_.data(), static_cast<size_t>(got * bytesPerFrame_));
        done += got;
        if (got < want)
            break;
    }
    taken_.fetch_add(done, std::memory_order_relaxed);
    qint64 handed = done;
    if (done < frames && source_->awaitsEndHeard()) {
        std::memset(data + done * bytesPerFrame_, 0, static_cast<size_t>((frames - done) * bytesPerFrame_));
        noteSilence(handedOut_ + done, frames - done);
        handed = frames;
    }
    handedOut_ += handed;
    return handed * bytesPerFrame_;
}

void RenderDevice::noteSilence(qint64 at, qint64 frames)
{
    std::lock_guard lock(silenceMutex_);
    // A stretch that goes on from the last one, or one with no room left, lengthens the last.
    if (!silences_.empty()
        && (silences_.back().at + silences_.back().frames == at || silences_.size() == silences_.capacity())) {
        // A stretch of 200 frames at 1000 followed by 300 more at 1200 becomes 1200 + 300 - 1000 =
        // 500 frames.
        silences_.back().frames = at + frames - silences_.back().at;
        return;
    }
    silences_.push_back(Silence{at, frames});
}

qint64 RenderDevice::sourceFrames(qint64 processed) const
{
    std::lock_guard lock(silenceMutex_);
    auto heard = silences_.begin();
    // Stretches played to their end are folded into the total and dropped, so `processed` must not
    // go backwards between calls.
    while (heard != silences_.end() && heard->at + heard->frames <= processed)
        heardSilence_ += (heard++)->frames;
    silences_.erase(silences_.begin(), heard);
    qint64 silence = heardSilence_;
    // Counts only the played part of a stretch: with silence from frame 1000 on and 1200
    // processed, 200 are taken off and the result stays at 1000.
    if (!silences_.empty() && silences_.front().at < processed)
        silence += processed - silences_.front().at;
    return std::max<qint64>(0, processed - silence);
}
