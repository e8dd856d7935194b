/*
 * Plays without hardware: start() attaches a source, and advance() pulls frames from it on the
 * calling thread into a log. The factory gives its outputs one common log and records each in a
 * list, so a test can reach outputs that a player owns.
 */
#include "support/VirtualAudioOutput.h"

#include <algorithm>

bool VirtualAudioOutput::start(const OutputFormat& format, RenderSource* source, QString* error)
{
    // A refused start leaves the current source and the start count as they were.
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    source_ = source;
    format_ = format;
    played_ = 0;
    suspended_ = false;
    ++startCount_;
    return true;
}

void VirtualAudioOutput::stop()
{
    source_ = nullptr;
    played_ = 0;
    suspended_ = false;
}

void VirtualAudioOutput::suspend()
{
    suspended_ = true;
}

void VirtualAudioOutput::resume()
{
    suspended_ = false;
}

qint64 VirtualAudioOutput::advance(qint64 frames)
{
    if (!source_ || suspended_ || frames <= 0)
        return 0;
    // Real devices pull in periods; so does this one, so that reports fall between pulls.
    constexpr qint64 period = 256;
    const size_t channels = size_t(std::max(1, format_.channelCount));
    std::vector<float> block(size_t(period) * channels);
    qint64 delivered = 0;
    // The source is tested again each round, so a stop() made during render() ends the loop.
    while (delivered < frames && source_) {
        // 600 frames are asked for as 256, 256 and 88.
        const qint64 want = std::min(period, frames - delivered);
        // The clamp keeps a wrong count from the source from reading outside the block.
        const qint64 got = std::clamp<qint64>(source_->render(block.data(), want), 0, want);
        heard_->insert(heard_->end(), block.begin(), block.begin() + std::ptrdiff_t(size_t(got) * channels));
        delivered += got;
        played_ += got;
        if (got < want)
            break;
    }
    emit progressed();
    return delivered;
}

AudioOutputFactory VirtualOutputs::factory()
{
    // The lambda holds the shared pointers themselves, so it outlives this object, and it reads
    // the failure text at each making, which lets a later setFailure() take effect.
    auto made = made_;
    auto failure = failure_;
    auto heard = heard_;
    return [made, failure, heard]() -> std::unique_ptr<AudioOutput> {
        auto output = std::make_unique<VirtualAudioOutput>();
        output->failure = *failure;
        output->shareHeard(heard);
        made->append(output.get());
        return output;
    };
}

VirtualAudioOutput* VirtualOutputs::latest() const
{
    // Also null once the newest output has been destroyed, since the list holds QPointers.
    return made_->isEmpty() ? nullptr : made_->last().data();
}
