#pragma once

#include "model/pitch/PitchAnalysis.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

class AudioFileReader;

// The pitch of a sample's attack (from 10 ms to at most 110 ms into the file, first channel)
// and its peak level over the whole file. Synchronous; runs on the caller's thread.

// Absent when the file cannot be opened or read, or has no frames. A record without a pitch
// when the stretch is too short or holds no clear tone. An absent sampleRate means the file's
// own.
std::optional<PitchAnalysis> analyzePitch(const QString& path, std::optional<double> sampleRate);

// Largest absolute sample of the first `frames` frames of every channel; a read error ends the
// measurement with what was found so far.
double measurePeak(AudioFileReader& reader, int64_t frames);

// Fundamental in 20…4000 Hz from the strongest bin of a Hann-windowed 4096-point spectrum of
// the first 4096 samples, or absent when no bin stands out.
std::optional<double> detectFrequency(std::span<const float> samples, double sampleRate);

// The nearest equal-tempered note ("A4", "C#3") and the deviation from it in cents.
std::optional<std::pair<QString, int>> noteForFrequency(std::optional<double> frequency);
