#pragma once

#include "model/pitch/PitchAnalysis.h"
#include "platform/RecordFields.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The fields of PitchAnalysis as its JSON form holds them, in the record's order.
inline constexpr auto kPitchAnalysisFields = std::tuple{
    RecordFields::field("frequency", &PitchAnalysis::frequency, RecordFields::Number{}),
    RecordFields::field("note", &PitchAnalysis::note, RecordFields::Text{}),
    RecordFields::field("cents", &PitchAnalysis::cents, RecordFields::Integer{INT32_MIN, INT32_MAX}),
    // Null for a level JSON cannot hold: a silent file's negative infinity.
    RecordFields::derivedField("peakLoudnessDB", &PitchAnalysis::peakLoudnessDB, RecordFields::Number{},
                               +[](const PitchAnalysis& pitch) {
                                   return pitch.peakLoudnessLinear > 0 ? 20.0 * std::log10(pitch.peakLoudnessLinear)
                                                                       : -std::numeric_limits<double>::infinity();
                               }),
    // Required, so never null: a peak that is not finite is written by its name and read back.
    RecordFields::field("peakLoudnessLinear", &PitchAnalysis::peakLoudnessLinear, RecordFields::NamedNumber{},
                        RecordFields::Presence::Required),
};
static_assert(RecordFields::neverNullWhereRequired<kPitchAnalysisFields>());
