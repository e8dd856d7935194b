/*
 * Checks the Morphagene rules, which revolve around 32 fixed reel names at the top of the card.
 * The same naming rule appears in several places: recognizing a reel, naming an export by
 * position, judging one filename, validating a card and detecting one. Card cases are table-driven
 * through a parameterized test, and the rest use small local tables. Having too many reels is the
 * one thing here that makes a card invalid; folders and bad names are reported but tolerated.
 */
#include "RulesTestTree.h"

#include "model/rules/MorphageneRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using LI = LibraryIssue;
using ST = LibraryStructureType;

namespace morphagene_spec_test {

const MorphageneSpec& spec = MorphageneSpec::instance();

// Makes sample nodes with the names the spec itself gives to positions 1 to count. Callers stay
// within 32, because there are no more reel names: nine digits and the 23 letters from a to w.
QList<Node> reels(int count)
{
    QList<Node> nodes;
    for (int k = 1; k <= count; ++k)
        nodes.append(sample(MorphageneSpec::reelFilename(k)));
    return nodes;
}

TEST(MorphageneSpec, ReelNames)
{
    struct Case {
        const char* name;
        bool isReel;
    };
    // Exactly one character from 1 to 9 or a to w may stand between mg and .wav, in either case.
    // The rows mg0 and mgx lie just outside those ranges, and the extra letter in front and the
    // space behind show that the whole name has to match.
    const Case cases[] = {
        {"MG1.WAV", true},  {"mg9.wav", true},  {"mga.wav", true},  {"mgW.wav", true},
        {"mg0.wav", false}, {"mgx.wav", false}, {"mg10.wav", false}, {"mg1.aif", false},
        {"mg.wav", false},  {"xmg1.wav", false}, {"mg1.wav ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MorphageneSpec::isReelName(QString::fromUtf8(c.name)), c.isReel) << c.name;
}

TEST(MorphageneSpec, ExportNamesFollowReelOrder)
{
    // Positions start at 1. The digits cover 1 to 9, then 10 becomes a and 32, which is 22 letters
    // further, becomes w. Outside that range there is no reel name, so the original base name is
    // used.
    const std::pair<int, const char*> cases[] = {
        {1, "mg1.wav"}, {9, "mg9.wav"}, {10, "mga.wav"}, {32, "mgw.wav"},
        {33, "kick.wav"}, {0, "kick.wav"}, {-1, "kick.wav"},
    };
    for (const auto& [position, expected] : cases)
        EXPECT_EQ(spec.exportFilename(position, QStringLiteral("kick")), QString::fromUtf8(expected))
            << position;
}

TEST(MorphageneSpec, FilenameMustBeAReelAtTheRoot)
{
    const QString notReel = QStringLiteral("mg1.wav through mgw.wav");
    const QString notRoot = QStringLiteral("files must be at SD card root");
    struct Case {
        const char* name;
        const char* path;
        const QString* expected; // null: no issue
    };
    // The name is judged before the place: Old/Kick.wav breaks both rules yet yields just the
    // naming issue. An empty path raises no complaint about the place.
    const Case cases[] = {
        {"mg3.wav", "mg3.wav", nullptr},
        {"mg3.wav", "", nullptr},
        {"MG3.WAV", "MG3.WAV", nullptr},
        {"mg3.wav", "Old/mg3.wav", &notRoot},
        {"Kick.wav", "Kick.wav", &notReel},
        {"Kick.wav", "Old/Kick.wav", &notReel},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const auto issues = spec.validateFilename(name, QString::fromUtf8(c.path));
        if (!c.expected) {
            EXPECT_TRUE(issues.isEmpty()) << c.name << " at " << c.path;
            continue;
        }
        ASSERT_EQ(issues.size(), 1) << c.name << " at " << c.path;
        EXPECT_TRUE(issues[0] == ValidationIssue::invalidFilename(name, *c.expected))
            << issues[0].message().toStdString();
    }
}

// One row of the card table. The label also becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct LibraryCase {
    const char* label;
    QList<Node> tree;
    Expected expected;
};

class MorphageneLibrary : public testing::TestWithParam<LibraryCase> {};

TEST_P(MorphageneLibrary, GivesVerdictIssuesAndInformation)
{
    const auto& c = GetParam();
    const QString root = QStringLiteral("/cards/MORPH");
    expectValidation(spec.validateLibrary(build(root, c.tree), root), c.expected);
}

// Compared as plain text within the issue. The filename check above words the same rule
// differently, so the two texts have to be kept apart.
const QString badPattern = QStringLiteral("mg[1-9,a-w].wav");

// Folders are reported first, then at most three bad names, then one summary entry for the rest:
// four bad names give three entries and "1 more". Reels inside folders do not count, so the first
// card holds 5 and not 7. MG1.wav is a separate file from mg1.wav and still a reel, which brings
// the full card to 33 and makes it invalid. Files in other formats are neither counted nor
// reported, even with a reel-like name.
INSTANTIATE_TEST_SUITE_P(
    Trees, MorphageneLibrary,
    testing::Values(
        LibraryCase{"FoldersThenBadNamesWithSummary",
                    QList<Node>{dir("Backup", reels(2)), dir("Old")} + reels(5)
                        + QList<Node>{sample("x1.wav"), sample("x2.wav"), sample("x3.wav"),
                                      sample("x4.wav"), plainFile("notes.txt")},
                    {true, ST::reelsFolder(),
                     {LI::nestedTooDeep("Backup"), LI::nestedTooDeep("Old"),
                      LI::invalidReelName("x1.wav", badPattern),
                      LI::invalidReelName("x2.wav", badPattern),
                      LI::invalidReelName("x3.wav", badPattern),
                      LI::invalidReelName("...", "1 more invalid names")},
                     {"5/32 reels"}}},
        LibraryCase{"ExactlyThreeBadNamesHaveNoSummary",
                    {sample("a.wav"), sample("b.WAV"), sample("c.wav"), sample("mg1.wav")},
                    {true, ST::reelsFolder(),
                     {LI::invalidReelName("a.wav", badPattern),
                      LI::invalidReelName("b.WAV", badPattern),
                      LI::invalidReelName("c.wav", badPattern)},
                     {"1/32 reels"}}},
        LibraryCase{"FullCard", reels(32), {true, ST::reelsFolder(), {}, {"32/32 reels"}}},
        LibraryCase{"MoreReelsThanTheModuleHolds",
                    reels(32) + QList<Node>{sample("MG1.wav")},
                    {false, ST::reelsFolder(), {LI::tooManyReels(33, 32)}, {"33/32 reels"}}},
        LibraryCase{"OtherFormatsAreIgnored",
                    {sample("loop.aif"), sample("mg1.aif")},
                    {true, ST::reelsFolder(), {}, {"0/32 reels"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MorphageneSpec, MatchesOnlyWithAReelFileAtTheTop)
{
    struct Case {
        const char* label;
        QList<Node> tree;
        bool matches;
    };
    // The file has to be a sample as well as carry a reel name, so a plain file called mg1.wav is
    // not enough, and neither is a reel one folder down.
    const Case cases[] = {
        {"Reel", {dir("Other"), sample("MG4.wav")}, true},
        {"ReelOnlyInSubfolder", {dir("Sub", reels(1))}, false},
        {"ReelNameWithoutSample", {plainFile("mg1.wav")}, false},
        {"OtherFormats", {sample("loop.aif"), sample("mg1.aif")}, false},
        {"Empty", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spec.matchesFolder(QStringLiteral("/x"), build(QStringLiteral("/x"), c.tree)),
                  c.matches)
            << c.label;
}

TEST(MorphageneSpec, SampleCheckUsesTheHardLimit)
{
    // Both faults are reported, bit depth before length. The flag true marks 174 as a hard limit.
    const auto issues = spec.validateSample(24, 2, QStringLiteral("wav"), 48000.0, 175.0);
    ASSERT_EQ(issues.size(), 2);
    EXPECT_TRUE(issues[0] == ValidationIssue::wrongBitDepth(24, 32));
    EXPECT_TRUE(issues[1] == ValidationIssue::tooLong(175.0, 174.0, true));
}

} // namespace morphagene_spec_test
