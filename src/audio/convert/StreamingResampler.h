#pragma once

#include "audio/convert/ConversionQuality.h"

#include <QString>

#include <memory>
#include <vector>

struct soxr;

// Sample-rate conversion of interleaved 32-bit float frames, fed block by block: the resampler
// is several times faster on modest blocks than on a whole file in one call.
class StreamingResampler {
public:
    StreamingResampler() = default;
    ~StreamingResampler();
    StreamingResampler(StreamingResampler&&) noexcept;
    StreamingResampler& operator=(StreamingResampler&&) noexcept;

    // Empty on failure, with the resampler's message in error.
    static std::unique_ptr<StreamingResampler> create(double inputRate, double outputRate,
                                                      int channels, ConversionQuality quality,
                                                      QString* error = nullptr);

    // Appends the frames the input yields so far to output. False on a resampler error.
    bool process(const float* input, size_t frames, std::vector<float>& output);
    // Drains what is still held back at the end of the input.
    bool finish(std::vector<float>& output);

    // The recipe each quality maps to: the resampler's default for fast, its best for high.
    static unsigned long recipe(ConversionQuality quality);
    double ratio() const { return ratio_; }

private:
    bool run(const float* input, size_t frames, std::vector<float>& output);

    soxr* soxr_ = nullptr;
    int channels_ = 0;
    double ratio_ = 1;
};
