#pragma once

#include "platform/CompactOptional.h"
#include "platform/InternedText.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// Initial pitch and peak loudness of a sample. frequency, note and cents are present together
// or absent together. Deliberately without equality: observers are told of every assignment.
struct PitchAnalysis {
    CompactOptional<double> frequency;
    // One of a few dozen names: held once for the process.
    InternedText note;
    CompactOptional<int> cents;
    double peakLoudnessDB = 0;
    double peakLoudnessLinear = 0;

    // "A4", "A4 +12¢", "G#2 -7¢"; absent without a note.
    std::optional<QString> noteDisplay() const;

    nlohmann::ordered_json toJson() const;
    // Absent when a required key is missing or a value has the wrong type.
    static std::optional<PitchAnalysis> fromJson(const nlohmann::json& json);
    static std::optional<PitchAnalysis> fromJson(const nlohmann::ordered_json& json);
};
