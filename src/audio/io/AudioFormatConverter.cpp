/*
 * Converts PCM in up to three steps: stage() turns an input buffer into float arrays, one per
 * working channel, libsoxr resamples them when the rates differ, and deliver() writes the result
 * in the output's sample format and layout. convert() drives the loop, asking the callback for
 * more whenever the staged frames are used up. Staged frames, the end-of-input flags and the
 * resampler's history stay in the object between calls, so successive convert() calls continue one
 * stream until reset().
 */
#include "audio/io/AudioFormatConverter.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// libsoxr is far faster fed in moderate blocks than in one huge call.
constexpr uint32_t kConvertBlockFrames = 8192;

// Full scale is 32768, so 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 would be 32768 and
// is clipped to 32767. Clipping comes first because the cast to int16_t would not do it.
int16_t toInt16(float x)
{
    // NaN fails both range tests below and would reach lrint(), whose result is then unspecified.
    if (std::isnan(x))
        return 0;
    const float scaled = x * 32768.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return int16_t(std::lrint(scaled));
}
} // namespace

std::unique_ptr<AudioFormatConverter> AudioFormatConverter::create(const AudioFormat& from, const AudioFormat& to)
{
    // The resampler is made here already, so rates that libsoxr refuses give null now and not an
    // error in the first convert().
    std::unique_ptr<AudioFormatConverter> converter(new AudioFormatConverter(from, to));
    if (!converter->ensureResampler(nullptr))
        return nullptr;
    return converter;
}

AudioFormatConverter::AudioFormatConverter(const AudioFormat& from, const AudioFormat& to) : from_(from), to_(to) {}

AudioFormatConverter::~AudioFormatConverter()
{
    if (resampler_)
        soxr_delete(resampler_);
}

void AudioFormatConverter::setQuality(Quality quality)
{
    if (quality == quality_)
        return;
    quality_ = quality;
    // Before a stream starts the resampler holds no history, so it can be dropped;
    // ensureResampler() builds one with the new recipe on the next convert().
    if (!started_ && resampler_) {
        soxr_delete(resampler_);
        resampler_ = nullptr;
    }
}

// Runs in create() and again in each convert(), and does nothing once a resampler exists. With
// equal rates it succeeds and leaves resampler_ null, which convert() takes to mean plain copying.
bool AudioFormatConverter::ensureResampler(QString* errorDescription)
{
    if (resampler_ || from_.sampleRate() == to_.sampleRate())
        return true;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(quality_ == Quality::maximum ? SOXR_VHQ : SOXR_MQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    resampler_ = soxr_create(from_.sampleRate(), to_.sampleRate(), unsigned(workingChannels()), &error, &io,
                             &quality, &runtime);
    if (!resampler_ || error) {
        if (errorDescription)
            *errorDescription = QString("Could not create the sample-rate converter: %1").arg(error ? error : "unknown error");
        if (resampler_)
            soxr_delete(resampler_);
        resampler_ = nullptr;
        return false;
    }
    return true;
}

int AudioFormatConverter::workingChannels() const
{
    // A mono source is resampled once and copied to every output channel at the end: the same
    // result as resampling each copy, for a fraction of the work.
    return from_.channelCount() == 1 ? 1 : to_.channelCount();
}

void AudioFormatConverter::reset()
{
    if (resampler_)
        soxr_clear(resampler_);
    staged_.clear();
    stagedFrames_ = stagedOffset_ = 0;
    // While inputEnded_ is set, convert() never calls the callback, so a new stream could not
    // begin without clearing it.
    inputEnded_ = drained_ = started_ = false;
}

// Copies the whole input buffer into staged_, replacing what was there, so convert() calls it only
// when the earlier frames are used up. Nothing points into the input afterwards.
bool AudioFormatConverter::stage(const PcmBuffer& input, QString* errorDescription)
{
    if (input.format() != from_) {
        if (errorDescription)
            *errorDescription = "The input buffer's format differs from the converter's input format";
        return false;
    }
    const uint32_t frames = input.frameLength();
    const int inChannels = from_.channelCount();
    const int outChannels = to_.channelCount();

    // The input as one float array per channel, copied only where its layout differs.
    std::vector<const float*> in(static_cast<size_t>(inChannels));
    std::vector<std::vector<float>> converted;
    if (from_.isFloat() && !from_.isInterleaved()) {
        for (int c = 0; c < inChannels; ++c)
            in[size_t(c)] = input.floatChannelData(c);
    } else {
        converted.assign(size_t(inChannels), std::vector<float>(frames));
        for (int c = 0; c < inChannels; ++c) {
            float* out = converted[size_t(c)].data();
            // In interleaved stereo, channel 1 starts at sample 1 of array 0 and steps by 2,
            // reading samples 1, 3, 5. Separate arrays are read from their start with a step of 1.
            const size_t stride = from_.isInterleaved() ? size_t(inChannels) : 1;
            const int array = from_.isInterleaved() ? 0 : c;
            const size_t first = from_.isInterleaved() ? size_t(c) : 0;
            if (from_.isFloat()) {
                const float* src = input.floatChannelData(array) + first;
                for (uint32_t f = 0; f < frames; ++f)
                    out[f] = src[f * stride];
            } else {
                const int16_t* src = input.int16ChannelData(array) + first;
                for (uint32_t f = 0; f < frames; ++f)
                    out[f] = float(src[f * stride]) * (1.0f / 32768.0f);
            }
            in[size_t(c)] = out;
        }
    }

    const int working = workingChannels();
    staged_.resize(size_t(working));
    for (auto& channel : staged_)
        channel.resize(frames);
    for (int c = 0; c < working; ++c) {
        float* out = staged_[size_t(c)].data();
        // Mixing down happens before resampling, so only one channel is resampled. With 4 input
        // channels the sum is scaled by 0.25, which keeps four full-scale inputs within full
        // scale.
        if (outChannels == 1 && inChannels > 1) {
            const float scale = 1.0f / float(inChannels);
            std::fill(out, out + frames, 0.0f);
            for (int i = 0; i < inChannels; ++i)
                for (uint32_t f = 0; f < frames; ++f)
                    out[f] += in[size_t(i)][f];
            for (uint32_t f = 0; f < frames; ++f)
                out[f] *= scale;
        } else if (inChannels == 1) {
            std::memcpy(out, in[0], sizeof(float) * frames);
        } else if (c < inChannels) {
            std::memcpy(out, in[size_t(c)], sizeof(float) * frames);
        } else {
            // resize() keeps samples from an earlier buffer, so a channel without a source must be
            // zeroed here.
            std::fill(out, out + frames, 0.0f);
        }
    }
    stagedFrames_ = frames;
    stagedOffset_ = 0;
    return true;
}

// Writes `frames` frames starting at output frame `at`; the caller makes sure they fit. A single
// working channel is copied to every output channel here, which is where mono is spread.
void AudioFormatConverter::deliver(PcmBuffer& output, uint32_t at, const std::vector<float*>& channels, uint32_t frames)
{
    const int count = to_.channelCount();
    for (int c = 0; c < count; ++c) {
        const float* src = channels[channels.size() == 1 ? 0 : size_t(c)];
        if (to_.isFloat() && !to_.isInterleaved()) {
            std::memcpy(output.floatChannelData(c) + at, src, sizeof(float) * frames);
        } else if (to_.isFloat()) {
            // The interleaved index is frame times channel count plus channel: in stereo, frame
            // 100 of channel 1 is sample 201.
            float* dst = output.floatChannelData(0) + size_t(at) * size_t(count) + size_t(c);
            for (uint32_t f = 0; f < frames; ++f)
                dst[size_t(f) * size_t(count)] = src[f];
        } else if (!to_.isInterleaved()) {
            int16_t* dst = output.int16ChannelData(c) + at;
            for (uint32_t f = 0; f < frames; ++f)
                dst[f] = toInt16(src[f]);
        } else {
            int16_t* dst = output.int16ChannelData(0) + size_t(at) * size_t(count) + size_t(c);
            for (uint32_t f = 0; f < frames; ++f)
                dst[size_t(f) * size_t(count)] = toInt16(src[f]);
        }
    }
}

// Each pass moves staged frames on, drains the resampler or asks for input. A full buffer ends the
// loop before the end of input is looked for, so at equal rates a stream that fits exactly returns
// haveData, and the next call returns endOfStream with no frames.
AudioFormatConverter::OutputStatus AudioFormatConverter::convert(PcmBuffer& output, const InputBlock& input,
                                                                 QString* errorDescription)
{
    output.setFrameLength(0);
    if (output.format() != to_) {
        if (errorDescription)
            *errorDescription = "The output buffer's format differs from the converter's output format";
        return OutputStatus::error;
    }
    if (!ensureResampler(errorDescription))
        return OutputStatus::error;
    started_ = true;

    const int channels = workingChannels();
    const uint32_t capacity = output.frameCapacity();
    const double ratio = from_.sampleRate() / to_.sampleRate();
    uint32_t produced = 0;
    std::vector<float*> in(static_cast<size_t>(channels));
    std::vector<float*> out(static_cast<size_t>(channels));
    if (resampler_) {
        scratch_.resize(size_t(channels));
        for (auto& channel : scratch_)
            channel.resize(kConvertBlockFrames);
        for (int c = 0; c < channels; ++c)
            out[size_t(c)] = scratch_[size_t(c)].data();
    }
    auto fail = [&](const QString& text) {
        if (errorDescription)
            *errorDescription = text;
        output.setFrameLength(produced);
        return OutputStatus::error;
    };

    while (produced < capacity) {
        if (stagedOffset_ < stagedFrames_) {
            for (int c = 0; c < channels; ++c)
                in[size_t(c)] = staged_[size_t(c)].data() + stagedOffset_;
            if (!resampler_) {
                const uint32_t n = std::min(stagedFrames_ - stagedOffset_, capacity - produced);
                deliver(output, produced, in, n);
                stagedOffset_ += n;
                produced += n;
                continue;
            }
            const size_t inFrames = std::min(stagedFrames_ - stagedOffset_, kConvertBlockFrames);
            const size_t outFrames = std::min(capacity - produced, kConvertBlockFrames);
            size_t used = 0;
            size_t made = 0;
            // libsoxr may take fewer frames than offered, or make none while its filter fills, so
            // input and output advance separately by `used` and `made`.
            if (soxr_error_t error = soxr_process(resampler_, in.data(), inFrames, &used, out.data(), outFrames, &made))
                return fail(QString("Sample-rate conversion failed: %1").arg(error));
            // If neither side moved, the loop would repeat the same call forever.
            if (used == 0 && made == 0)
                return fail("Sample-rate conversion made no progress");
            stagedOffset_ += uint32_t(used);
            deliver(output, produced, out, uint32_t(made));
            produced += uint32_t(made);
            continue;
        }
        if (inputEnded_) {
            if (!resampler_ || drained_) {
                output.setFrameLength(produced);
                return OutputStatus::endOfStream;
            }
            const size_t outFrames = std::min(capacity - produced, kConvertBlockFrames);
            size_t made = 0;
            // Null input tells libsoxr that the stream is over, and it gives out the tail still in
            // its filter. That can take several calls, so drained_ is set only when one makes
            // nothing.
            if (soxr_error_t error = soxr_process(resampler_, nullptr, 0, nullptr, out.data(), outFrames, &made))
                return fail(QString("Sample-rate conversion failed: %1").arg(error));
            if (made == 0)
                drained_ = true;
            deliver(output, produced, out, uint32_t(made));
            produced += uint32_t(made);
            continue;
        }
        // Turns the free output space into input frames: from 48000 to 24000 Hz, 1000 free frames
        // ask for 2000, and in the other direction one free frame gives 0.5, rounded up to 1. The
        // callback may return more or fewer.
        const double wanted = std::ceil(double(capacity - produced) * ratio);
        InputStatus status = InputStatus::haveData;
        const PcmBuffer* buffer = input ? input(uint32_t(std::clamp(wanted, 1.0, double(UINT32_MAX))), status)
                                        : nullptr;
        if (!input || status == InputStatus::endOfStream) {
            inputEnded_ = true;
            continue;
        }
        // An empty buffer counts as no data for now; staging it would only make the loop ask again
        // at once.
        if (status == InputStatus::noDataNow || (buffer && buffer->frameLength() == 0)) {
            output.setFrameLength(produced);
            return OutputStatus::inputRanDry;
        }
        if (!buffer)
            return fail("The input callback reported data but gave no buffer");
        if (!stage(*buffer, errorDescription)) {
            output.setFrameLength(produced);
            return OutputStatus::error;
        }
    }
    output.setFrameLength(produced);
    return OutputStatus::haveData;
}
