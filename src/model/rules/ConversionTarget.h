#pragma once

#include <optional>

// The format a collection type's samples are converted to.
struct ConversionTarget {
    double sampleRate = 48000;
    int bitDepth = 16; // unused when isFloat
    int channels = 2;
    std::optional<double> maxDuration;
    bool isFloat = false;

    bool operator==(const ConversionTarget&) const = default;
};
