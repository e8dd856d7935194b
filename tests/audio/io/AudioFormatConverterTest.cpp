/*
 * Feeds generated signals through AudioFormatConverter and compares the output with computed
 * signals, with hand-worked values or with another conversion. The converter pulls its input:
 * convert fills one output buffer and calls the input block when it needs more, and the block
 * answers with data, with nothing for now or with the end of the stream. Here once supplies a
 * single buffer and drain repeats convert until the status is no longer haveData, collecting each
 * channel in a vector. A converter keeps its state between calls, so each conversion gets a new
 * one.
 */
#include "audio/io/AudioFormatConverter.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace audio_format_converter_test {

namespace {

using Status = AudioFormatConverter::OutputStatus;
using Input = AudioFormatConverter::InputStatus;

// Dereferences the optional result unchecked, so the rate and the channel count must be ones
// AudioFormat accepts.
AudioFormat floats(double rate, int channels)
{
    return *AudioFormat::standard(rate, channels);
}

// All channels must be as long as the first, which sets both capacity and length, and the first
// must not be empty because a capacity of zero is refused.
std::unique_ptr<PcmBuffer> bufferOf(const std::vector<std::vector<float>>& channels, double rate)
{
    auto buffer = PcmBuffer::create(floats(rate, int(channels.size())), uint32_t(channels[0].size()));
    for (size_t c = 0; c < channels.size(); ++c)
        std::copy(channels[c].begin(), channels[c].end(), buffer->floatChannelData(int(c)));
    buffer->setFrameLength(uint32_t(channels[0].size()));
    return buffer;
}

// Hands over `source` once, then reports the end of the stream.
AudioFormatConverter::InputBlock once(const PcmBuffer& source)
{
    // The flag is shared because InputBlock may be copied; with a plain captured bool each copy
    // would hand over the source again.
    auto given = std::make_shared<bool>(false);
    // The source is held by reference, so it must outlive each convert call that uses this block.
    // The requested frame count is ignored and the whole buffer is given at once.
    return [&source, given](uint32_t, Input& status) -> const PcmBuffer* {
        if (*given) {
            status = Input::endOfStream;
            return nullptr;
        }
        *given = true;
        status = Input::haveData;
        return &source;
    };
}

// Runs the converter to the end through outputs of `chunk` frames, one vector per channel.
std::vector<std::vector<float>> drain(AudioFormatConverter& converter, const AudioFormatConverter::InputBlock& input,
                                      uint32_t chunk)
{
    std::vector<std::vector<float>> out(size_t(converter.outputFormat().channelCount()));
    auto buffer = PcmBuffer::create(converter.outputFormat(), chunk);
    // The bound turns a converter that never finishes into a failed comparison instead of a
    // hanging test.
    for (int guard = 0; guard < 100000; ++guard) {
        const Status status = converter.convert(*buffer, input);
        EXPECT_NE(status, Status::error);
        // Frames are collected before the status is looked at, because the call that reports the
        // end of the stream can also carry the last frames.
        for (int c = 0; c < buffer->channelCount(); ++c)
            out[size_t(c)].insert(out[size_t(c)].end(), buffer->floatChannelData(c),
                                  buffer->floatChannelData(c) + buffer->frameLength());
        if (status != Status::haveData)
            break;
    }
    return out;
}

std::vector<float> sine(double frequency, double rate, size_t frames, float amplitude = 0.5f)
{
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return v;
}

// Compares the half-open range from `from` up to `to`, which must not be empty and must lie within
// both vectors.
double rmsDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    return std::sqrt(sum / double(to - from));
}

// 48 kHz to 44.1 kHz, streamed through small outputs, gives the whole resampled signal: the
// right number of frames, in tune and in time, for both recipes.
TEST(AudioFormatConverter, ResamplesAStreamInTuneAndInTime)
{
    for (auto quality : {AudioFormatConverter::Quality::fast, AudioFormatConverter::Quality::maximum}) {
        // Two seconds of sound: 96000 frames at 48 kHz must become 88200 at 44.1 kHz.
        auto source = bufferOf({sine(1000, 48000, 96000)}, 48000);
        auto converter = AudioFormatConverter::create(floats(48000, 1), floats(44100, 1));
        ASSERT_TRUE(converter);
        converter->setQuality(quality);
        const auto out = drain(*converter, once(*source), 5000);
        EXPECT_EQ(out[0].size(), 88200u);
        // A shift in time or pitch would add up to a large difference against the computed sine.
        // The first 1000 and last 1200 frames are left out, since a resampling filter has no full
        // signal around it at the edges.
        EXPECT_LT(rmsDifference(out[0], sine(1000, 44100, 88200), 1000, 87000), 1e-3);
    }
}

// Aliasing of a tone above the new Nyquist frequency is what the recipes differ in.
TEST(AudioFormatConverter, MaximumQualityFiltersMoreThanFast)
{
    // The tone of 23 kHz lies above 22.05 kHz, the highest frequency the output can hold, so the
    // ideal result is silence. Comparing with zeros makes the returned value the level of what
    // still came through.
    auto residual = [](AudioFormatConverter::Quality quality) {
        auto source = bufferOf({sine(23000, 48000, 48000)}, 48000);
        auto converter = AudioFormatConverter::create(floats(48000, 1), floats(44100, 1));
        converter->setQuality(quality);
        const auto out = drain(*converter, once(*source), 44100);
        return rmsDifference(out[0], std::vector<float>(out[0].size(), 0.0f), 2000, 40000);
    };
    const double fast = residual(AudioFormatConverter::Quality::fast);
    const double best = residual(AudioFormatConverter::Quality::maximum);
    EXPECT_LT(fast, 0.01);
    EXPECT_LT(best, fast);
}

// Output buffers smaller than the result cut it where they end; the rest follows in the next
// call without a gap, so truncating and streaming agree with one big call.
TEST(AudioFormatConverter, SmallOutputsStreamSeamlessly)
{
    // Two different tones, so that swapped channels would be noticed.
    auto source = bufferOf({sine(440, 44100, 30000), sine(660, 44100, 30000)}, 44100);
    auto whole = AudioFormatConverter::create(floats(44100, 2), floats(48000, 2));
    const auto expected = drain(*whole, once(*source), 100000);

    auto converter = AudioFormatConverter::create(floats(44100, 2), floats(48000, 2));
    auto first = PcmBuffer::create(converter->outputFormat(), 1234);
    // The first call receives the whole source but has room for only 1234 frames. The later calls
    // are told at once that the input has ended, so the remaining frames can come only from what
    // the converter kept.
    EXPECT_EQ(converter->convert(*first, once(*source)), Status::haveData);
    EXPECT_EQ(first->frameLength(), 1234u);
    for (uint32_t f = 0; f < 1234; ++f)
        ASSERT_EQ(first->floatChannelData(1)[f], expected[1][f]);
    const auto rest = drain(*converter, [](uint32_t, Input& s) {
        s = Input::endOfStream;
        return nullptr;
    }, 777);
    // No frame may be lost or doubled at the cut: the two parts together are as long as the single
    // conversion, and sample f of the rest equals sample f + 1234 of the whole.
    ASSERT_EQ(rest[0].size() + 1234, expected[0].size());
    for (size_t f = 0; f < rest[1].size(); ++f)
        ASSERT_EQ(rest[1][f], expected[1][f + 1234]);
}

TEST(AudioFormatConverter, MapsChannels)
{
    const std::vector<float> a{0.1f, 0.2f, -0.5f};
    const std::vector<float> b{0.3f, -0.2f, 0.25f};
    const std::vector<float> c{0.9f, 0.9f, 0.9f};
    const std::vector<float> silent(3, 0.0f);
    struct Case {
        std::vector<std::vector<float>> in;
        int outChannels;
        std::vector<std::vector<float>> expected;
    };
    // One channel is copied to both outputs. Two become one by averaging, so 0.1 and 0.3 give 0.2,
    // and -0.5 and 0.25 give -0.125. Surplus input channels are dropped without being mixed in,
    // and surplus output channels stay silent.
    const Case cases[] = {
        {{a}, 2, {a, a}},
        {{a, b}, 1, {{0.2f, 0.0f, -0.125f}}},
        {{a, b, c}, 2, {a, b}},
        {{a, b}, 4, {a, b, silent, silent}},
        {{a, b}, 2, {a, b}},
    };
    for (const Case& k : cases) {
        auto source = bufferOf(k.in, 44100);
        auto converter = AudioFormatConverter::create(floats(44100, int(k.in.size())), floats(44100, k.outChannels));
        ASSERT_TRUE(converter);
        const auto out = drain(*converter, once(*source), 16);
        ASSERT_EQ(out.size(), k.expected.size());
        for (size_t ch = 0; ch < out.size(); ++ch)
            for (size_t f = 0; f < 3; ++f)
                EXPECT_FLOAT_EQ(out[ch][f], k.expected[ch][f]) << k.in.size() << "->" << k.outChannels;
    }
}

// A mono source spread over several channels while its rate changes: every channel carries
// exactly what the mono conversion gives.
TEST(AudioFormatConverter, MonoSpreadOverChannelsWhileResamplingMatchesMonoExactly)
{
    auto source = bufferOf({sine(440, 44100, 20000)}, 44100);
    auto mono = AudioFormatConverter::create(floats(44100, 1), floats(48000, 1));
    auto stereo = AudioFormatConverter::create(floats(44100, 1), floats(48000, 2));
    ASSERT_TRUE(mono && stereo);
    const auto expected = drain(*mono, once(*source), 1000);
    const auto out = drain(*stereo, once(*source), 1000);
    ASSERT_EQ(out.size(), 2u);
    // Equality is exact, so the copies must come from the same resampled values.
    EXPECT_EQ(out[0], expected[0]);
    EXPECT_EQ(out[1], expected[0]);
}

// Integer and interleaved layouts on either side, with rounding and clipping to 16 bits.
TEST(AudioFormatConverter, ConvertsSampleFormats)
{
    // Scaled by 32768, the fourth value is 1.5 and must be rounded to 2, not cut to 1. The values
    // at 1.5 and -1.5 are clipped, 1.0 becomes 32767, and not-a-number becomes 0. In the expected
    // list the channels alternate, starting with 0.5 as 16384 and 0.25 as 8192.
    auto source = bufferOf({{0.5f, -1.0f, 1.5f, 1.0f / 65536.0f * 3.0f, std::nanf("")}, {0.25f, 0.0f, -1.5f, -0.75f, 1.0f}},
                           44100);
    const auto ints = *AudioFormat::make(SampleFormat::int16, 44100, 2, true);
    auto toInts = AudioFormatConverter::create(source->format(), ints);
    auto out = PcmBuffer::create(ints, 10);
    // The output has more room than the five frames need, so the data and the end of the stream
    // arrive in the same call.
    EXPECT_EQ(toInts->convert(*out, once(*source)), Status::endOfStream);
    ASSERT_EQ(out->frameLength(), 5u);
    const std::vector<int16_t> stored(out->int16ChannelData(0), out->int16ChannelData(0) + 10);
    EXPECT_EQ(stored, (std::vector<int16_t>{16384, 8192, -32768, 0, 32767, -32768, 2, -24576, 0, 32767}));

    auto back = AudioFormatConverter::create(ints, floats(44100, 2));
    auto floatsOut = PcmBuffer::create(floats(44100, 2), 10);
    EXPECT_EQ(back->convert(*floatsOut, once(*out)), Status::endOfStream);
    ASSERT_EQ(floatsOut->frameLength(), 5u);
    EXPECT_EQ(floatsOut->floatChannelData(0)[0], 0.5f);
    EXPECT_EQ(floatsOut->floatChannelData(1)[3], -0.75f);
    // Clipping is not undone on the way back: what began as 1.5 returns as the largest 16-bit
    // value.
    EXPECT_EQ(floatsOut->floatChannelData(0)[2], 32767 / 32768.0f);
}

TEST(AudioFormatConverter, ReportsDryInputAndMisfits)
{
    auto converter = AudioFormatConverter::create(floats(44100, 1), floats(22050, 1));
    auto out = PcmBuffer::create(floats(22050, 1), 100);
    // Having no data now differs from the end of the stream: the status says that input is
    // missing, and the output is left with length 0.
    EXPECT_EQ(converter->convert(*out, [](uint32_t, Input& s) {
        s = Input::noDataNow;
        return nullptr;
    }), Status::inputRanDry);
    EXPECT_EQ(out->frameLength(), 0u);

    auto stereo = bufferOf({{0.1f}, {0.1f}}, 44100);
    QString why;
    EXPECT_EQ(converter->convert(*out, once(*stereo), &why), Status::error);
    EXPECT_FALSE(why.isEmpty());

    auto wrongOut = PcmBuffer::create(floats(44100, 1), 100);
    // Emptied so that the text of the previous failure cannot satisfy the next check.
    why.clear();
    EXPECT_EQ(converter->convert(*wrongOut, once(*stereo), &why), Status::error);
    EXPECT_FALSE(why.isEmpty());
}

} // namespace

} // namespace audio_format_converter_test
