#pragma once

#include <QString>

#include <optional>
#include <span>
#include <utility>

// Pitch from a stretch of one channel's samples; the file measurement feeds it the attack of a
// sample. Synchronous; runs on the caller's thread.

// Fundamental in 20…4000 Hz from the strongest bin of a Hann-windowed 4096-point spectrum of
// the first 4096 samples, or absent when no bin stands out.
std::optional<double> detectFrequency(std::span<const float> samples, double sampleRate);

// The nearest equal-tempered note ("A4", "C#3") and the deviation from it in cents.
std::optional<std::pair<QString, int>> noteForFrequency(std::optional<double> frequency);
