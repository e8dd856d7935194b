/*
 * Fixes how a pitch analysis result reads as display text and how it survives a trip through JSON.
 * An absent pitch is left out of the written object, while both loudness values are required when
 * reading it back. The round trips pass through dump and parse, so they test the written text and
 * not just the in-memory object.
 */
#include "model/pitch/PitchAnalysis.h"

#include <QList>

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

TEST(PitchAnalysis, NoteDisplay)
{
    // Missing cents and zero cents both give the bare note, 12 is shown with an explicit plus
    // sign, and without a note there is no text at all.
    const QList<std::tuple<std::optional<QString>, std::optional<int>, std::optional<QString>>> cases = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"A4", std::nullopt, "A4"},
        {"A4", 0, "A4"},
        {"A4", 12, QString::fromUtf8("A4 +12\u00a2")},
        {"G#2", -7, QString::fromUtf8("G#2 -7\u00a2")},
    };
    for (const auto& [note, cents, text] : cases) {
        PitchAnalysis analysis;
        analysis.note = note;
        analysis.cents = cents;
        EXPECT_EQ(analysis.noteDisplay(), text);
    }
}

TEST(PitchAnalysis, JsonLeavesOutAbsentPitchAndSurvivesSilence)
{
    PitchAnalysis silent;
    silent.peakLoudnessLinear = 0;
    // The JSON library writes a non-finite number as null, so minus infinity comes back only if
    // encoding or decoding treats it specially.
    silent.peakLoudnessDB = -INFINITY;
    const auto json = silent.toJson();
    EXPECT_FALSE(json.contains("frequency") || json.contains("note") || json.contains("cents"));
    const auto back = PitchAnalysis::fromJson(nlohmann::json::parse(json.dump()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::isinf(back->peakLoudnessDB) && back->peakLoudnessDB < 0);
    EXPECT_FALSE(back->frequency || back->note || back->cents);

    PitchAnalysis tone{440.5, QString("A4"), 3, -6.0, 0.5};
    const auto toneBack = PitchAnalysis::fromJson(nlohmann::json::parse(tone.toJson().dump()));
    ASSERT_TRUE(toneBack);
    EXPECT_EQ(toneBack->frequency, 440.5);
    EXPECT_EQ(toneBack->note, QString("A4"));
    EXPECT_EQ(toneBack->cents, 3);
    EXPECT_EQ(toneBack->peakLoudnessDB, -6.0);
    EXPECT_EQ(toneBack->peakLoudnessLinear, 0.5);
}

TEST(PitchAnalysis, JsonDecodingRules)
{
    // Null pitch fields and unknown keys are tolerated, but one field of the wrong type, such as
    // cents of 1.5, fails the whole decode instead of being dropped.
    const QList<std::pair<const char*, bool>> cases = {
        {R"({"peakLoudnessDB":-6,"peakLoudnessLinear":0.5,"frequency":null,"note":null,"cents":null,"x":1})", true},
        {R"({"peakLoudnessLinear":0.5})", false},
        {R"({"peakLoudnessDB":-6})", false},
        {R"({"peakLoudnessDB":"-6","peakLoudnessLinear":0.5})", false},
        {R"({"peakLoudnessDB":-6,"peakLoudnessLinear":0.5,"note":4})", false},
        {R"({"peakLoudnessDB":-6,"peakLoudnessLinear":0.5,"cents":1.5})", false},
    };
    for (const auto& [json, decodes] : cases)
        EXPECT_EQ(PitchAnalysis::fromJson(nlohmann::json::parse(json)).has_value(), decodes) << json;
}

} // namespace
