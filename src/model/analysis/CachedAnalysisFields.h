#pragma once

#include "model/analysis/CachedAnalysis.h"
#include "model/pitch/PitchAnalysisFields.h"
#include "platform/RecordFields.h"

#include <climits>
#include <cstdint>
#include <tuple>
#include <type_traits>

// Where the compact record keeps a nested record's fields: one by one, in the nested table's
// order, with a flag for the record's presence.
template <typename... Members>
struct FlattenedInRecord {
    bool AnalysisRecord::*present;
    std::tuple<Members AnalysisRecord::*...> members;
};

inline constexpr auto kCachedCuePointFields = std::tuple{
    RecordFields::field("id", &CachedAnalysis::CachedCuePoint::id, RecordFields::Integer{0, UINT32_MAX},
                        RecordFields::Presence::Required),
    RecordFields::field("sampleOffset", &CachedAnalysis::CachedCuePoint::sampleOffset,
                        RecordFields::Integer{0, UINT32_MAX}, RecordFields::Presence::Required),
    RecordFields::field("normalizedPosition", &CachedAnalysis::CachedCuePoint::normalizedPosition,
                        RecordFields::NamedNumber{}),
    RecordFields::field("timePosition", &CachedAnalysis::CachedCuePoint::timePosition, RecordFields::NamedNumber{}),
    RecordFields::field("label", &CachedAnalysis::CachedCuePoint::label, RecordFields::Text{}),
};

// An index entry's fields: its JSON form (in the library's tree, the hand-written writer and the
// direct reader) and where the compact record keeps each. The path is the key the record is
// filed under, and cue points, which few files have, are held apart.
inline constexpr auto kCachedAnalysisFields = std::tuple{
    RecordFields::field("filePath", &CachedAnalysis::filePath, RecordFields::KeyText{},
                        RecordFields::Presence::Required),
    RecordFields::field("modificationDate", &CachedAnalysis::modificationDate, RecordFields::Date{},
                        RecordFields::Presence::Required, &AnalysisRecord::modificationDate),
    RecordFields::field("fileSize", &CachedAnalysis::fileSize, RecordFields::Integer{0, INT64_MAX},
                        RecordFields::Presence::Optional, &AnalysisRecord::fileSize),
    RecordFields::field("sampleRate", &CachedAnalysis::sampleRate, RecordFields::NamedNumber{},
                        RecordFields::Presence::Optional, &AnalysisRecord::sampleRate),
    RecordFields::field("bitDepth", &CachedAnalysis::bitDepth, RecordFields::Integer{INT_MIN, INT_MAX},
                        RecordFields::Presence::Optional, &AnalysisRecord::bitDepth),
    RecordFields::field("channelCount", &CachedAnalysis::channelCount, RecordFields::Integer{INT_MIN, INT_MAX},
                        RecordFields::Presence::Optional, &AnalysisRecord::channelCount),
    RecordFields::field("duration", &CachedAnalysis::duration, RecordFields::NamedNumber{},
                        RecordFields::Presence::Optional, &AnalysisRecord::duration),
    RecordFields::field("cuePoints", &CachedAnalysis::cuePoints, RecordFields::ListOf<kCachedCuePointFields>{}),
    RecordFields::field("startAmplitude", &CachedAnalysis::startAmplitude, RecordFields::NamedNumber{},
                        RecordFields::Presence::Optional, &AnalysisRecord::startAmplitude),
    RecordFields::field("endAmplitude", &CachedAnalysis::endAmplitude, RecordFields::NamedNumber{},
                        RecordFields::Presence::Optional, &AnalysisRecord::endAmplitude),
    RecordFields::field("pitchAnalysis", &CachedAnalysis::pitchAnalysis,
                        RecordFields::ObjectOf<kPitchAnalysisFields>{}, RecordFields::Presence::Optional,
                        FlattenedInRecord{&AnalysisRecord::hasPitchAnalysis,
                                          std::tuple{&AnalysisRecord::frequency, &AnalysisRecord::note,
                                                     &AnalysisRecord::cents, &AnalysisRecord::peakLoudnessDB,
                                                     &AnalysisRecord::peakLoudnessLinear}}),
};

static_assert(RecordFields::neverNullWhereRequired<kCachedAnalysisFields>());

namespace cached_analysis_fields {

// A nested record kept flattened has a member for each of its fields, of that field's type, in
// the nested table's order.
template <const auto& Sub, typename... Members>
constexpr bool flattensEveryField(RecordFields::ObjectOf<Sub>, const FlattenedInRecord<Members...>&)
{
    if constexpr (sizeof...(Members) != RecordFields::count<Sub>) {
        return false;
    } else {
        return []<std::size_t... I>(std::index_sequence<I...>) {
            return (std::is_same_v<std::tuple_element_t<I, std::tuple<Members...>>,
                                   typename std::tuple_element_t<I, std::remove_cvref_t<decltype(Sub)>>::MemberType>
                    && ...);
        }(std::index_sequence_for<Members...>());
    }
}
constexpr bool flattensEveryField(const auto&, const auto&)
{
    return true;
}

static_assert([] {
    bool every = true;
    RecordFields::forEach<kCachedAnalysisFields>(
        [&](const auto& field) { every = every && flattensEveryField(field.form, field.stored); });
    return every;
}());

} // namespace cached_analysis_fields
