/*
 * Wraps a soxr handle that converts interleaved float frames and appends the result to the
 * caller's vector. A stream goes through create(), any number of process() calls and one finish(),
 * the last two sharing run(). The handle has a single owner: moving passes it on, and the
 * destructor deletes it.
 */
#include "audio/convert/StreamingResampler.h"

#include <soxr.h>

#include <cmath>
#include <utility>

StreamingResampler::~StreamingResampler()
{
    if (soxr_)
        soxr_delete(soxr_);
}

StreamingResampler::StreamingResampler(StreamingResampler&& other) noexcept
    : soxr_(std::exchange(other.soxr_, nullptr))
    , channels_(other.channels_)
    , ratio_(other.ratio_)
{
}

StreamingResampler& StreamingResampler::operator=(StreamingResampler&& other) noexcept
{
    // The old handle goes to the other object, whose destructor deletes it.
    std::swap(soxr_, other.soxr_);
    channels_ = other.channels_;
    ratio_ = other.ratio_;
    return *this;
}

unsigned long StreamingResampler::recipe(ConversionQuality quality)
{
    return quality == ConversionQuality::highQuality ? SOXR_32_BITQ : SOXR_HQ;
}

std::unique_ptr<StreamingResampler> StreamingResampler::create(double inputRate, double outputRate,
                                                               int channels,
                                                               ConversionQuality quality,
                                                               QString* error)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(recipe(quality), 0);
    // One thread for each resampler.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t failure = nullptr;
    soxr_t handle = soxr_create(inputRate, outputRate, unsigned(channels), &failure, &io, &q,
                                &runtime);
    if (!handle || failure) {
        if (error)
            *error = QString::fromUtf8(failure ? failure : "resampler creation failed");
        // An error may come with a handle, which would leak if it were not deleted here.
        if (handle)
            soxr_delete(handle);
        return nullptr;
    }
    auto resampler = std::make_unique<StreamingResampler>();
    resampler->soxr_ = handle;
    resampler->channels_ = channels;
    // Output frames per input frame: 24000 to 48000 gives 2. run() sizes its output by it.
    resampler->ratio_ = outputRate / inputRate;
    return resampler;
}

bool StreamingResampler::process(const float* input, size_t frames, std::vector<float>& output)
{
    // An empty block returns early, because its pointer may be null and run() would take that as
    // the end of the stream.
    return frames == 0 || run(input, frames, output);
}

bool StreamingResampler::finish(std::vector<float>& output)
{
    return run(nullptr, 0, output);
}

bool StreamingResampler::run(const float* input, size_t frames, std::vector<float>& output)
{
    // A null input tells the resampler the stream has ended; it then drains its delay line
    // over as many calls as it needs.
    const size_t room = size_t(std::ceil(double(frames) * ratio_)) + 1024;
    // With 1000 frames at ratio 2, room is 2000 + 1024 = 3024 frames for each pass, or 6048 floats
    // in stereo.
    for (;;) {
        const size_t before = output.size();
        output.resize(before + room * size_t(channels_));
        size_t consumed = 0;
        size_t produced = 0;
        soxr_error_t failure = soxr_process(soxr_, input, frames, &consumed,
                                            output.data() + before, room, &produced);
        // Trimmed to what was produced before the error check, so no unused tail stays in the
        // output.
        output.resize(before + produced * size_t(channels_));
        if (failure)
            return false;
        if (input) {
            // Input not yet consumed goes in again on the next pass, with fresh room behind the
            // frames already appended.
            input += consumed * size_t(channels_);
            frames -= consumed;
            if (frames == 0)
                return true;
        } else if (produced < room) {
            // A pass that does not fill its room has drained the resampler; a full one may have
            // left more behind.
            return true;
        }
    }
}
