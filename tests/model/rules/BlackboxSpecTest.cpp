/*
 * Checks the Blackbox rules at three levels: a whole card, the question whether a folder looks
 * like such a card, and a single sample. Trees are described as nodes, turned into file items by
 * build under a root path, and handed to the shared spec object. No layout here makes a card
 * invalid; the tree only changes the structure type and the information lines.
 */
#include "RulesTestTree.h"

#include "model/rules/BlackboxRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using ST = LibraryStructureType;

namespace blackbox_spec_test {

const BlackboxSpec& spec = BlackboxSpec::instance();

TEST(BlackboxSpec, ReportsWhatTheCardHoldsAndIsAlwaysValid)
{
    struct Case {
        const char* label;
        QList<Node> tree;
        Expected expected;
    };
    // A Samples folder makes the tree a card, and then the count covers that folder alone: in the
    // first row 10 in Drums plus 2 beside it give 12, leaving out the 3 at the root. Without it
    // the whole tree is counted, so 2 in Presets plus x.wav give 3.
    const Case cases[] = {
        {"PresetsAndSamples",
         QList<Node>{dir("Presets", {plainFile("kit.xml")}),
                     dir("Samples", {dir("Drums", samples(10)), sample("a.wav"), sample("b.wav")})}
             + samples(3, "root"),
         {true, ST::sdCardRoot(), {}, {"Has Presets folder", "12 samples"}}},
        {"OnlySamples",
         {dir("Samples", samples(1)), sample("x.wav")},
         {true, ST::sdCardRoot(), {}, {"1 samples"}}},
        {"SamplesNeverListed", {unlisted("Samples")}, {true, ST::sdCardRoot(), {}, {"0 samples"}}},
        {"OnlyPresetsCountsTheWholeTree",
         {dir("Presets", samples(2)), sample("x.wav")},
         {true, ST::genericFolder(), {}, {"Has Presets folder", "3 samples"}}},
        {"LowerCaseOrFileIsNotTheSamplesFolder",
         {dir("samples", samples(2)), plainFile("Samples")},
         {true, ST::genericFolder(), {}, {"2 samples"}}},
        {"Empty", {}, {true, ST::genericFolder(), {}, {"0 samples"}}},
    };
    const QString root = QStringLiteral("/cards/BB");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectValidation(spec.validateLibrary(build(root, c.tree), root), c.expected);
    }
}

TEST(BlackboxSpec, MatchesPresetsWithSamplesOrAPresetFile)
{
    struct Case {
        const char* label;
        QList<Node> tree;
        bool matches;
    };
    // A preset file must lie directly in Presets and end in lower-case .xml. Samples alone does
    // not match, although validateLibrary reports such a tree as a card.
    const Case cases[] = {
        {"PresetsAndSamples", {dir("Presets"), dir("Samples")}, true},
        {"PresetFile", {dir("Presets", {plainFile("kit.xml")})}, true},
        {"UpperCaseExtension", {dir("Presets", {plainFile("KIT.XML")})}, false},
        {"PresetFileTooDeep", {dir("Presets", {dir("Old", {plainFile("kit.xml")})})}, false},
        {"SamplesOnly", {dir("Samples", samples(3))}, false},
        {"Empty", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spec.matchesFolder(QStringLiteral("/x"), build(QStringLiteral("/x"), c.tree)),
                  c.matches)
            << c.label;
}

TEST(BlackboxSpec, ChecksTheFormatOnly)
{
    // Depth, channels, rate and length are set to unusual values on purpose: none of them may
    // raise an issue, and the extension is compared without regard to case.
    EXPECT_TRUE(spec.validateSample(32, 6, QStringLiteral("WAV"), 96000.0, 1200.0).isEmpty());
    const auto issues = spec.validateSample(16, 2, QStringLiteral("aif"), 44100.0, 1.0);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_TRUE(issues[0] == ValidationIssue::wrongFormat(QStringLiteral("aif"), {"wav"}));
}

} // namespace blackbox_spec_test
