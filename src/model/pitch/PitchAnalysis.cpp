/*
 * Builds a pitch's display text and converts the record to and from JSON, with
 * kPitchAnalysisFields driving both writing and reading.
 */
#include "model/pitch/PitchAnalysis.h"

#include "model/pitch/PitchAnalysisFields.h"
#include "platform/JsonRecord.h"

std::optional<QString> PitchAnalysis::noteDisplay() const
{
    if (!note)
        return std::nullopt;
    // Zero cents reads like absent cents: the bare note, with no "+0".
    if (!cents || *cents == 0)
        return *note;
    // QString::number already writes the minus of a negative value, so only positive cents need a
    // sign added.
    return *note + QStringLiteral(" ") + (*cents > 0 ? QStringLiteral("+") : QString())
        + QString::number(*cents) + QChar(0x00A2);
}

nlohmann::ordered_json PitchAnalysis::toJson() const
{
    return JsonRecord::toJson<kPitchAnalysisFields, nlohmann::ordered_json>(*this);
}

std::optional<PitchAnalysis> PitchAnalysis::fromJson(const nlohmann::json& json)
{
    return JsonRecord::fromJson<kPitchAnalysisFields>(json);
}

std::optional<PitchAnalysis> PitchAnalysis::fromJson(const nlohmann::ordered_json& json)
{
    return JsonRecord::fromJson<kPitchAnalysisFields>(json);
}
