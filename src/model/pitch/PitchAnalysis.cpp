#include "model/pitch/PitchAnalysis.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

template <typename Json>
std::optional<PitchAnalysis> decodePitch(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    auto number = [&](const char* key) -> std::optional<double> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_number())
            return std::nullopt;
        return it->template get<double>();
    };
    auto optionalPresentOrNull = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && !it->is_null();
    };

    PitchAnalysis result;
    auto linear = number("peakLoudnessLinear");
    if (!linear)
        return std::nullopt;
    result.peakLoudnessLinear = *linear;
    auto dbIt = json.find("peakLoudnessDB");
    if (dbIt == json.end())
        return std::nullopt;
    if (dbIt->is_null()) {
        // Written for a level JSON cannot hold (a silent file's negative infinity).
        result.peakLoudnessDB = *linear > 0 ? 20.0 * std::log10(*linear)
                                            : -std::numeric_limits<double>::infinity();
    } else if (dbIt->is_number()) {
        result.peakLoudnessDB = dbIt->template get<double>();
    } else {
        return std::nullopt;
    }

    if (optionalPresentOrNull("frequency")) {
        auto frequency = number("frequency");
        if (!frequency)
            return std::nullopt;
        result.frequency = frequency;
    }
    if (optionalPresentOrNull("note")) {
        const auto& note = json.at("note");
        if (!note.is_string())
            return std::nullopt;
        result.note = QString::fromStdString(note.template get<std::string>());
    }
    if (optionalPresentOrNull("cents")) {
        const auto& cents = json.at("cents");
        if (!cents.is_number_integer())
            return std::nullopt;
        auto value = cents.template get<std::int64_t>();
        if (value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        result.cents = static_cast<int>(value);
    }
    return result;
}

} // namespace

std::optional<QString> PitchAnalysis::noteDisplay() const
{
    if (!note)
        return std::nullopt;
    if (!cents || *cents == 0)
        return *note;
    return *note + QStringLiteral(" ") + (*cents > 0 ? QStringLiteral("+") : QString())
        + QString::number(*cents) + QChar(0x00A2);
}

nlohmann::ordered_json PitchAnalysis::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (frequency)
        json["frequency"] = *frequency;
    if (note)
        json["note"] = note->toStdString();
    if (cents)
        json["cents"] = *cents;
    // JSON has no infinity; null stands for a level that is not a finite number.
    if (std::isfinite(peakLoudnessDB))
        json["peakLoudnessDB"] = peakLoudnessDB;
    else
        json["peakLoudnessDB"] = nullptr;
    json["peakLoudnessLinear"] = peakLoudnessLinear;
    return json;
}

std::optional<PitchAnalysis> PitchAnalysis::fromJson(const nlohmann::json& json)
{
    return decodePitch(json);
}

std::optional<PitchAnalysis> PitchAnalysis::fromJson(const nlohmann::ordered_json& json)
{
    return decodePitch(json);
}
