#include "analysis/FileMeasurement.h"

#include "analysis/PitchDetector.h"
#include "audio/io/AudioFileReader.h"
#include "audio/waveform/WaveformPeaks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kChunkFrames = 8192;
// A pitch window shorter than this holds too little for the detector.
constexpr int64_t kMinimumPitchWindow = 257;

// Largest magnitude of the finite samples. The vector maximum already passes over NaN; an
// infinite sample would win it, and only then is the chunk looked at sample by sample.
float finitePeak(const float* begin, const float* end)
{
    const float peak = WaveformPeaks::maxMagnitude(begin, end);
    if (std::isfinite(peak))
        return peak;
    float finite = 0;
    for (const float* p = begin; p != end; ++p)
        if (std::isfinite(*p))
            finite = std::max(finite, std::fabs(*p));
    return finite;
}

// Frames [begin, begin + size) of every channel, filled as the pass goes by. A sample that is
// not a finite number (a damaged float file) is kept as silence, so that the levels and the
// pitch describe the rest of the file.
struct Window {
    int64_t begin = 0;
    int64_t size = 0;
    int channels = 0;
    std::vector<std::vector<float>> data;
    int64_t filled = 0;

    Window(int64_t begin, int64_t size, int channels)
        : begin(begin), size(std::max<int64_t>(size, 0)), channels(channels),
          data(size_t(channels), std::vector<float>(size_t(this->size)))
    {
    }

    void take(const PcmBuffer& buffer, int64_t bufferStart, int64_t frames)
    {
        const int64_t from = std::max(begin, bufferStart);
        const int64_t to = std::min(begin + size, bufferStart + frames);
        if (from >= to)
            return;
        for (int c = 0; c < channels; ++c) {
            const float* source = buffer.floatChannelData(c) + (from - bufferStart);
            float* target = data[size_t(c)].data() + (from - begin);
            std::transform(source, source + (to - from), target,
                           [](float sample) { return std::isfinite(sample) ? sample : 0.0f; });
        }
        filled = std::max(filled, to - begin);
    }

    float rms() const
    {
        std::vector<const float*> pointers;
        for (const auto& channel : data)
            pointers.push_back(channel.data());
        return FileMeasurement::rmsLevel(pointers.data(), channels, filled);
    }
};

} // namespace

int FileMeasurement::bitDepthOf(const AudioFileSettings& settings, int bytesPerFrame, int channels)
{
    if (settings.formatId == AudioFormatId::linearPcm) {
        if (settings.bitDepth)
            return *settings.bitDepth;
        if (settings.isFloat)
            return 32;
    }
    if (channels == 0)
        return 16;
    return bytesPerFrame / channels * 8;
}

int64_t FileMeasurement::edgeWindow(int64_t length, double sampleRate)
{
    const auto millisecond = static_cast<int64_t>(std::floor(sampleRate * 0.001));
    return std::max<int64_t>(1, std::min(length / 2, millisecond));
}

float FileMeasurement::rmsLevel(const float* const* channels, int channelCount, int64_t frames)
{
    if (frames <= 0 || channelCount <= 0)
        return 0;
    float sum = 0;
    for (int c = 0; c < channelCount; ++c) {
        const float* data = channels[c];
        for (int64_t i = 0; i < frames; ++i)
            sum += data[i] * data[i];
    }
    if (std::isfinite(sum))
        return std::sqrt(sum / static_cast<float>(frames * channelCount));
    // Squares of samples beyond about 1.8e19 overflow a float; their level does not.
    double wide = 0;
    for (int c = 0; c < channelCount; ++c) {
        const float* data = channels[c];
        for (int64_t i = 0; i < frames; ++i)
            wide += double(data[i]) * double(data[i]);
    }
    const double level = std::sqrt(wide / static_cast<double>(frames * channelCount));
    return static_cast<float>(std::min(level, double(std::numeric_limits<float>::max())));
}

FileMeasurement FileMeasurement::measure(AudioFileReader& reader)
{
    FileMeasurement result;
    const AudioFormat& format = reader.processingFormat();
    result.sampleRate = format.sampleRate();
    result.channelCount = format.channelCount();
    result.length = reader.length();
    result.duration = static_cast<double>(result.length) / result.sampleRate;
    result.bitDepth = bitDepthOf(reader.fileSettings(), reader.bytesPerFrame(), result.channelCount);

    const int64_t length = result.length;
    if (length == 0)
        return result;
    const double rate = result.sampleRate;
    const int channels = result.channelCount;

    const int64_t edge = edgeWindow(length, rate);
    Window start(0, edge, channels);
    Window end(std::max<int64_t>(length - edge, 0), edge, channels);
    // The pitch is taken on channel 0 from 10 ms in, for at most 100 ms.
    const int64_t pitchStart = std::min(length - 1, static_cast<int64_t>(std::floor(0.01 * rate)));
    const int64_t pitchSize = std::min(length - pitchStart, static_cast<int64_t>(std::floor(0.1 * rate)));
    const bool wantsPitch = pitchSize >= kMinimumPitchWindow;
    Window pitch(pitchStart, wantsPitch ? pitchSize : 0, 1);

    auto buffer = PcmBuffer::create(format, kChunkFrames);
    if (!buffer)
        return result;
    reader.setFramePosition(0);
    float peak = 0;
    int64_t position = 0;
    while (position < length) {
        if (!reader.read(*buffer))
            break;
        const int64_t got = buffer->frameLength();
        for (int c = 0; c < channels; ++c) {
            const float* data = buffer->floatChannelData(c);
            peak = std::max(peak, finitePeak(data, data + got));
        }
        start.take(*buffer, position, got);
        end.take(*buffer, position, got);
        if (wantsPitch)
            pitch.take(*buffer, position, got);
        position += got;
    }

    // A window the pass never reached could not be read: its level is unknown.
    if (position > 0 && position > end.begin) {
        result.startAmplitude = start.rms();
        result.endAmplitude = end.rms();
    }

    if (wantsPitch && position <= pitch.begin)
        return result;
    PitchAnalysis analysis;
    analysis.peakLoudnessLinear = static_cast<double>(peak);
    analysis.peakLoudnessDB = peak > 0 ? 20.0 * std::log10(static_cast<double>(peak))
                                       : -std::numeric_limits<double>::infinity();
    if (wantsPitch) {
        std::vector<float> samples = std::move(pitch.data[0]);
        samples.resize(size_t(pitch.filled));
        analysis.frequency = detectFrequency(samples, rate);
        if (auto note = noteForFrequency(analysis.frequency)) {
            analysis.note = note->first;
            analysis.cents = note->second;
        } else {
            analysis.frequency.reset();
        }
    }
    result.pitchAnalysis = analysis;
    return result;
}
