/*
 * Checks CustomPreset's conversion to and from JSON, its equality and hash, and the sentence that
 * describes its folder structure. Two builders supply a preset with only the basic fields and one
 * with nearly everything set; tests copy one and change the field they are about. Encoding and
 * decoding report failure through an empty result plus an optional error text, so the failure
 * tests check both.
 */
#include "model/templates/CustomPreset.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>

using json = nlohmann::json;
using StructureType = CustomPreset::FolderStructure::StructureType;
using PatternType = CustomPreset::FilenameRules::PatternType;

namespace {

// Leaves audio, structure and filename as the constructor sets them, so tests can add just the
// part they need.
CustomPreset minimalPreset()
{
    CustomPreset preset;
    preset.id = "my-sampler";
    preset.name = "My Sampler";
    preset.icon = "folder.fill";
    preset.color = "teal";
    return preset;
}

// The nested parts are filled by position, so reordering the members of these structs would move
// values to other fields or stop this from compiling. The structure's sixth value stays absent, so
// the round trip also covers a gap between fields that are set.
CustomPreset fullPreset()
{
    CustomPreset preset = minimalPreset();
    preset.audio = {44100.0, 24, false, 2, 12.5, true, QStringList{"wav", "aif"}};
    preset.structure = CustomPreset::FolderStructure{
        StructureType::namedFolders, "Kits", "Kit", 10, 64, std::nullopt, QStringList{"Extra"}};
    preset.filename = CustomPreset::FilenameRules{PatternType::suffixed, "pre", "_x", "wav", 20};
    return preset;
}

} // namespace

TEST(CustomPreset, JsonRoundTripKeepsEveryField)
{
    for (const CustomPreset& preset : {minimalPreset(), fullPreset()}) {
        const auto encoded = preset.toJson();
        // ASSERT is needed because the following line dereferences the optional.
        ASSERT_TRUE(encoded);
        const auto decoded = CustomPreset::fromJson(*encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, preset);
        // Equal presets must have equal hashes, or lookups in a QHash or QSet would miss them.
        EXPECT_EQ(qHash(*decoded), qHash(preset));
    }
}

TEST(CustomPreset, AbsentFieldsAreLeftOut)
{
    CustomPreset preset = minimalPreset();
    preset.audio.sampleRate = 44100;
    const auto encoded = preset.toJson();
    ASSERT_TRUE(encoded);
    // Compares the whole object, so an unset field written as null would fail as an extra key.
    EXPECT_EQ((*encoded)["audio"], json::parse(R"({"sampleRate":44100.0})"));
    EXPECT_FALSE(encoded->contains("structure"));
    EXPECT_FALSE(encoded->contains("filename"));
}

TEST(CustomPreset, EqualityCoversNestedFields)
{
    CustomPreset other = fullPreset();
    other.structure->specialFolders = QStringList{"Other"};
    EXPECT_NE(other, fullPreset());
    // Starts again from a full preset, so the name is the only difference in the second
    // comparison.
    other = fullPreset();
    other.name = "Renamed";
    EXPECT_NE(other, fullPreset());
}

TEST(CustomPreset, DecodingIsStrictAboutRequiredKeysAndTypes)
{
    const char* valid = R"({"id":"a","name":"A","icon":"i","color":"c","audio":{}})";
    // Proves that the base text decodes, so the rows below fail because of the defect they
    // introduce and not because of something they share with it.
    ASSERT_TRUE(CustomPreset::fromJsonData(valid));

    struct Case {
        const char* text;
        const char* why;
    };
    // Values are not converted between types: "16" is no number and 1 is no bool. A whole number
    // also has to fit, and 9999999999 is above the 32-bit int maximum of 2147483647. Malformed
    // text, as in the last row, must come back as an ordinary failure, since an escaping exception
    // would fail the test.
    const Case cases[] = {
        {R"({"name":"A","icon":"i","color":"c","audio":{}})", "missing id"},
        {R"({"id":"a","name":"A","icon":"i","color":"c"})", "missing audio"},
        {R"({"id":"a","name":null,"icon":"i","color":"c","audio":{}})", "null name"},
        {R"({"id":1,"name":"A","icon":"i","color":"c","audio":{}})", "id not a string"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{"bitDepth":"16"}})", "string depth"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{"bitDepth":16.5}})", "fractional int"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{"bitDepth":9999999999}})", "int overflow"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{"isFloat":1}})", "number as bool"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{"formats":"wav"}})", "formats not a list"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{},"structure":{"type":"grid"}})", "unknown structure"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{},"structure":{}})", "structure without type"},
        {R"({"id":"a","name":"A","icon":"i","color":"c","audio":{},"filename":{"type":"Any"}})", "type in other case"},
        {R"([1,2])", "not an object"},
        {R"({"id":"a",)", "not JSON"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(CustomPreset::fromJsonData(c.text, &error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
    }
}

TEST(CustomPreset, DecodingIgnoresUnknownKeysAndAcceptsWholeNumbers)
{
    // JSON written by other tools may drop or add a decimal point, so 48000 is accepted for a
    // floating-point field and 16.0 for an integer one. Only a real fraction such as 16.5 is
    // refused. Unknown keys are skipped at the top level and inside audio.
    const auto preset = CustomPreset::fromJsonData(
        R"({"id":"a","name":"A","icon":"i","color":"c","extra":[1],
            "audio":{"sampleRate":48000,"bitDepth":16.0,"future":true}})");
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->audio.sampleRate, 48000.0);
    EXPECT_EQ(preset->audio.bitDepth, 16);
}

TEST(CustomPreset, NonFiniteNumbersAreNotEncoded)
{
    CustomPreset preset = minimalPreset();
    // JSON has no notation for NaN, and nlohmann::json would write it out as null, so toJson has
    // to refuse the value itself.
    preset.audio.maxDuration = std::nan("");
    QString error;
    EXPECT_FALSE(preset.toJson(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CustomPreset, StructureSummary)
{
    using FS = CustomPreset::FolderStructure;
    struct Case {
        std::optional<FS> structure;
        QString expected;
    };
    // Values are given by position after the type: parent folder, name prefix, folder count, files
    // per folder, total files, special folders. With "any" the rest is ignored even when set.
    // Named folders show the folder count but not the files per folder, so 99 is missing from
    // "/Kits/Kit## (up to 10)". Without a parent the leading slash disappears too, and with
    // neither parent nor prefix the text is empty, even though a special folder is listed.
    const Case cases[] = {
        {std::nullopt, "Any folder structure"},
        {FS{StructureType::any, "P", "X", 3, 4, 5, {}}, "Any folder structure"},
        {FS{StructureType::flat, {}, {}, {}, {}, {}, {}}, "Files at root level"},
        {FS{StructureType::flat, {}, {}, {}, {}, 64, {}}, "Up to 64 files at root level"},
        {FS{StructureType::singleFolder, {}, {}, {}, {}, {}, {}}, "All files in one folder"},
        {FS{StructureType::singleFolder, "Samples", {}, {}, {}, {}, {}}, "All files in /Samples/"},
        {FS{StructureType::numberedFolders, {}, {}, {}, {}, {}, {}}, "Numbered folders"},
        {FS{StructureType::numberedFolders, {}, {}, 16, 128, {}, {}},
         "Numbered folders (up to 16), 128 files each"},
        {FS{StructureType::numberedFolders, {}, {}, {}, 128, {}, {}}, "Numbered folders, 128 files each"},
        {FS{StructureType::namedFolders, "Kits", "Kit", 10, 99, {}, {}}, "/Kits/Kit## (up to 10)"},
        {FS{StructureType::namedFolders, {}, "Kit", {}, {}, {}, {}}, "Kit##"},
        {FS{StructureType::namedFolders, {}, {}, {}, {}, {}, QStringList{"A"}}, ""},
    };
    for (const Case& c : cases) {
        CustomPreset preset = minimalPreset();
        preset.structure = c.structure;
        EXPECT_EQ(preset.structureSummary(), c.expected);
    }
}
