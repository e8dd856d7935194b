/*
 * Converts a 1 kHz sine from 48 kHz to 44.1 kHz and checks the output's length, its purity and
 * that the input block size does not alter a single sample. resample() feeds process() block by
 * block and then calls finish() for the rest of the output; sineErrorDb() scores the result.
 */
#include "audio/convert/StreamingResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

std::vector<float> resample(const std::vector<float>& in, double from, double to,
                            ConversionQuality q, size_t block)
{
    auto r = StreamingResampler::create(from, to, 1, q);
    EXPECT_TRUE(r);
    std::vector<float> out;
    for (size_t i = 0; i < in.size(); i += block)
        EXPECT_TRUE(r->process(in.data() + i, std::min(block, in.size() - i), out));
    EXPECT_TRUE(r->finish(out));
    return out;
}

double sineErrorDb(const std::vector<float>& out, double rate, double frequency)
{
    double signal = 0, error = 0;
    // The first and last tenth are left out because the filter lacks full input there. The ideal
    // sine starts at phase zero, so a delayed output also counts as error.
    for (size_t i = out.size() / 10; i < out.size() * 9 / 10; ++i) {
        const double ideal = std::sin(2 * std::numbers::pi * frequency * double(i) / rate);
        signal += ideal * ideal;
        error += (out[i] - ideal) * (out[i] - ideal);
    }
    return 10 * std::log10(error / signal);
}

} // namespace

TEST(StreamingResampler, HighQualitySineStaysCleanAndLengthIsKept)
{
    std::vector<float> in(48000 * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
    const auto out = resample(in, 48000, 44100, ConversionQuality::highQuality, 4096);
    EXPECT_NEAR(double(out.size()), 44100 * 2, 2);
    EXPECT_LT(sineErrorDb(out, 44100, 1000), -100);
    // Blocking must not change the result.
    EXPECT_EQ(out, resample(in, 48000, 44100, ConversionQuality::highQuality, 777));
}
