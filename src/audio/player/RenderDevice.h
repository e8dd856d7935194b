#pragma once

#include "audio/player/AudioOutput.h"

#include <QIODevice>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

// Feeds a sink that pulls bytes from a render source. The sink may read on its own thread, so
// reading neither allocates nor frees: frames pass through a fixed block.
//
// A sink's clock counts what it has played of what it was given, and one that is given nothing
// may stop counting before the last frames it holds have been heard. So while the source waits
// for an end to be heard, the sink is given silence after it, and the clock is read back in
// the source's frames, the silence left out.
class RenderDevice final : public QIODevice {
public:
    RenderDevice(RenderSource* source, int channelCount);

    bool isSequential() const override { return true; }
    // The stream never ends by itself; the player stops the sink.
    bool atEnd() const override { return false; }
    qint64 bytesAvailable() const override { return 1 << 20; }
    // Frames of the source handed to the sink so far; read on the main thread.
    qint64 taken() const { return taken_.load(std::memory_order_relaxed); }
    // How many of the first `processed` frames the sink has played were the source's.
    qint64 sourceFrames(qint64 processed) const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Silence {
        qint64 at = 0; // frames handed to the sink before it
        qint64 frames = 0;
    };
    void noteSilence(qint64 at, qint64 frames);

    RenderSource* source_;
    int channelCount_;
    qint64 bytesPerFrame_;
    std::array<float, 8192> block_{};
    std::atomic<qint64> taken_ = 0;
    // Frames handed to the sink, silence included; the reading thread's.
    qint64 handedOut_ = 0;

    // The stretches of silence the sink may not have played yet, oldest first; those it has
    // played are folded into heardSilence_ when the clock is read.
    mutable std::mutex silenceMutex_;
    mutable std::vector<Silence> silences_;
    mutable qint64 heardSilence_ = 0;
};
