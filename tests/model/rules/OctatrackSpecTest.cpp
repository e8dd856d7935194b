/*
 * Checks OctatrackSpec's shared instance on folder trees, folder detection and single samples. The
 * parameterized suite builds a FileSystemItem tree from each LibraryCase, hands it to
 * validateLibrary together with the folder path it was built under, and lets expectValidation
 * compare the whole result. The other tests call matchesFolder and validateSample directly.
 */
#include "RulesTestTree.h"

#include "model/rules/OctatrackRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using LI = LibraryIssue;
using ST = LibraryStructureType;

namespace octatrack_spec_test {

const OctatrackSpec& spec = OctatrackSpec::instance();

// Holds 40 + 130 + 3 = 173 samples. Only Loops exceeds 128, so the tree gives one issue whether it
// is validated directly or as the AUDIO folder of a card.
QList<Node> audioContent()
{
    return QList<Node>{dir("Drums", samples(40)), dir("Loops", samples(130))} + samples(3, "x");
}

struct LibraryCase {
    // Used as the test's name suffix, so it must be unique in the suite and contain only letters,
    // digits and underscores.
    const char* label;
    QString folder;
    QList<Node> tree;
    Expected expected;
};

class OctatrackLibrary : public testing::TestWithParam<LibraryCase> {};

TEST_P(OctatrackLibrary, GivesVerdictIssuesAndInformation)
{
    const auto& c = GetParam();
    expectValidation(spec.validateLibrary(build(c.folder, c.tree), c.folder), c.expected);
}

// An unlisted folder counts as a project but adds no samples: Set and Unknown make 2 projects with
// 128 samples. A plain folder is counted through its subfolders: A and B stay under the limit with
// 100 each, yet Kicks is reported with 200.
INSTANTIATE_TEST_SUITE_P(
    Trees, OctatrackLibrary,
    testing::Values(
        LibraryCase{"CardRoot",
                    "/cards/OT",
                    {dir("AUDIO", audioContent()), dir("Project1", samples(5))},
                    {false, ST::sdCardRoot(), {LI::tooManyFilesPerFolder("Loops", 130, 128)},
                     {"Contains AUDIO folder", "2 projects", "173 total samples"}}},
        LibraryCase{"AudioFolderItself",
                    "/cards/OT/AUDIO",
                    audioContent(),
                    {false, ST::sdCardRoot(), {LI::tooManyFilesPerFolder("Loops", 130, 128)},
                     {"2 projects", "173 total samples"}}},
        LibraryCase{"OneProjectAtTheLimit",
                    "/cards/OT/AUDIO",
                    {dir("Set", samples(128)), unlisted("Unknown")},
                    {true, ST::sdCardRoot(), {}, {"2 projects", "128 total samples"}}},
        LibraryCase{"AudioOfUnknownContent",
                    "/cards/OT",
                    {unlisted("AUDIO")},
                    {true, ST::sdCardRoot(), {}, {"Contains AUDIO folder", "0 projects",
                                                  "0 total samples"}}},
        LibraryCase{"PlainFolderOverTheLimit",
                    "/samples/Kicks",
                    {dir("A", samples(100)), dir("B", samples(100))},
                    {false, ST::genericFolder(), {LI::tooManyFilesPerFolder("Kicks", 200, 128)},
                     {"200/128 samples"}}},
        LibraryCase{"LowerCaseAudioIsAPlainFolder",
                    "/samples/Card",
                    {dir("audio", samples(4))},
                    {true, ST::genericFolder(), {}, {"4/128 samples"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OctatrackSpec, MatchesTheAudioFolderOrACardHoldingIt)
{
    EXPECT_TRUE(spec.matchesFolder(QStringLiteral("/c/AUDIO"), {}));
    EXPECT_TRUE(spec.matchesFolder(QStringLiteral("/c"), build(QStringLiteral("/c"), {dir("AUDIO")})));
    EXPECT_FALSE(spec.matchesFolder(QStringLiteral("/c"), build(QStringLiteral("/c"), {dir("audio")})));
    EXPECT_FALSE(
        spec.matchesFolder(QStringLiteral("/c"), build(QStringLiteral("/c"), {plainFile("AUDIO")})));
}

TEST(OctatrackSpec, SampleCheckIgnoresChannelsAndLength)
{
    // Six channels and 600 seconds raise nothing, so the rate is the only issue. Below, 44100.8 Hz
    // still passes as 44100.
    const auto issues = spec.validateSample(16, 6, QStringLiteral("aiff"), 48000.0, 600.0);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_TRUE(issues[0] == ValidationIssue::wrongSampleRate(48000.0, 44100.0));
    EXPECT_TRUE(spec.validateSample(16, 2, QStringLiteral("AIF"), 44100.8, 1.0).isEmpty());
}

} // namespace octatrack_spec_test
