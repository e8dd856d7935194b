#pragma once

#include "audio/io/AudioFormat.h"
#include "audio/io/PcmBuffer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct soxr;

// Converts PCM between two formats: sample rate (libsoxr), channel count and sample format
// (float32 / int16, interleaved or not). Input is pulled through a callback, output fills a
// caller's buffer; the converter streams, so one input may fill several outputs.
//
// Channels: equal counts map one to one; mono is copied to every output channel; any count to
// mono is the average of all input channels; otherwise output channel i takes input channel i
// and output channels beyond the input's are silent. Integer output is rounded and clipped,
// without dither.
class AudioFormatConverter {
public:
    enum class InputStatus { haveData, noDataNow, endOfStream };
    enum class OutputStatus { haveData, inputRanDry, endOfStream, error };
    // fast: libsoxr's medium recipe; maximum: its very-high-quality recipe.
    enum class Quality { fast, maximum };

    // Asked for input with the number of frames that would be useful; answers with a buffer in
    // inputFormat() and haveData, or sets noDataNow or endOfStream (the buffer is then ignored).
    // The buffer only needs to live until the next call.
    using InputBlock = std::function<const PcmBuffer*(uint32_t framesWanted, InputStatus& status)>;

    // Refused (null) when the resampler cannot be made.
    static std::unique_ptr<AudioFormatConverter> create(const AudioFormat& from, const AudioFormat& to);
    ~AudioFormatConverter();
    AudioFormatConverter(const AudioFormatConverter&) = delete;
    AudioFormatConverter& operator=(const AudioFormatConverter&) = delete;

    const AudioFormat& inputFormat() const { return from_; }
    const AudioFormat& outputFormat() const { return to_; }

    static constexpr Quality defaultQuality = Quality::fast;
    static constexpr Quality maxQuality = Quality::maximum;
    Quality quality() const { return quality_; }
    // Takes effect from the next conversion of a fresh stream (a new converter or after reset()).
    void setQuality(Quality quality);

    // Fills `output` (format outputFormat()) from frame 0 up to its capacity, or until the input
    // ends, and sets its frame length. haveData: the buffer is full; inputRanDry: the callback
    // had nothing for now; endOfStream: everything was delivered; error: see `errorDescription`.
    OutputStatus convert(PcmBuffer& output, const InputBlock& input, QString* errorDescription = nullptr);

    // Forgets buffered input and the resampler's history; the next convert() starts a new stream.
    void reset();

private:
    AudioFormatConverter(const AudioFormat& from, const AudioFormat& to);
    bool ensureResampler(QString* errorDescription);
    bool stage(const PcmBuffer& input, QString* errorDescription);
    void deliver(PcmBuffer& output, uint32_t at, const std::vector<float*>& channels, uint32_t frames);

    AudioFormat from_;
    AudioFormat to_;
    Quality quality_ = defaultQuality;
    soxr* resampler_ = nullptr;

    // Input mapped to the output's channels, float, one array per channel.
    // The channels carried between staging and delivery.
    int workingChannels() const;
    std::vector<std::vector<float>> staged_;
    uint32_t stagedFrames_ = 0;
    uint32_t stagedOffset_ = 0;
    bool inputEnded_ = false;
    bool drained_ = false;
    bool started_ = false;
    std::vector<std::vector<float>> scratch_;
};
