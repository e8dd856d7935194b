/*
 * Checks RampleSpec's shared instance, from parsing kit folder names and voice digits up to whole
 * trees, detection, export names and samples. The two static parsers are tested on their own
 * first, because the verdicts on trees depend on which folders count as kits and which files
 * belong to a voice. Tree rows are built under the row's own folder path, since that path decides
 * whether the folder is itself a kit or a card holding kits.
 */
#include "RulesTestTree.h"

#include "model/rules/RampleRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using LI = LibraryIssue;
using ST = LibraryStructureType;

namespace rample_spec_test {

const RampleSpec& spec = RampleSpec::instance();

// Puts the voice digit first, as in "1_s1.wav", so that each file is assigned to voice v.
QList<Node> voice(int v, int count)
{
    return samples(count, QString::number(v) + QStringLiteral("_s"));
}

TEST(RampleSpec, KitFolderNames)
{
    struct Case {
        const char* name;
        bool isKit;
    };
    // A capital A to Z must be followed by a number of at most two characters. A plus sign is
    // accepted as one of them, a minus sign is not, and neither are letters or digits outside
    // ASCII.
    const Case cases[] = {
        {"A0", true},    {"Z99", true},   {"B07", true},   {"C+5", true},  {"a1", false},
        {"A", false},    {"A100", false}, {"AA1", false},  {"A 1", false}, {"A-1", false},
        {"A1 ", false},  {"", false},     {"Ä1", false},  {"A١", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RampleSpec::isKitFolderName(QString::fromUtf8(c.name)), c.isKit) << c.name;
}

TEST(RampleSpec, VoiceFromTheLeadingDigit)
{
    struct Case {
        const char* name;
        std::optional<int> voice;
    };
    const Case cases[] = {
        {"1_kick.wav", 1}, {"4kick.wav", 4},  {"2.wav", 2},          {"3", 3},
        {"0_kick.wav", {}}, {"5_kick.wav", {}}, {"_1kick.wav", {}}, {"kick.wav", {}},
        {".wav", {}},      {"", {}},
    };
    const QString expected = QStringLiteral("1_name.wav, 2_name.wav, 3_name.wav, or 4_name.wav");
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(RampleSpec::voiceNumber(name), c.voice) << c.name;
        // The filename check has to agree with voiceNumber: a name with a voice gives no issue,
        // and one without gives exactly one.
        const auto issues = spec.validateFilename(name, QStringLiteral("A1/") + name);
        if (c.voice) {
            EXPECT_TRUE(issues.isEmpty()) << c.name;
        } else {
            // Stops the test here if the list is empty, because the next line reads its first
            // element.
            ASSERT_EQ(issues.size(), 1) << c.name;
            EXPECT_TRUE(issues[0] == ValidationIssue::invalidFilename(name, expected));
        }
    }
}

TEST(RampleSpec, FolderStructure)
{
    struct Case {
        const char* label;
        QString folder;
        QList<Node> tree;
        Expected expected;
    };
    // Only samples directly inside a kit count. The file in "sub" therefore produces no line for
    // voice 2, and the five in "old" are missing from the card's 3 + 2 = 5. The unlisted B2 still
    // counts as a kit, which makes three. Badly named samples are reported without failing the
    // verdict, and the text file is not counted among them.
    const Case cases[] = {
        {"KitWithFullVoiceAndBadName",
         "/card/K12",
         voice(1, 13) + voice(3, 2) + QList<Node>{sample("kick.wav"), dir("sub", voice(2, 1))},
         {false, ST::genericFolder(),
          {LI::tooManyFilesPerFolder("Voice 1", 13, 12), LI::invalidSamplesInFolder("K12", 1)},
          {"Voice 1: 13/12 samples", "Voice 3: 2/12 samples",
           "1 files with invalid names (must start with 1-4)"}}},
        {"KitAtLimitWithBadNameIsValid",
         "/card/K12",
         voice(1, 12) + QList<Node>{sample("kick.wav"), plainFile("notes.txt")},
         {true, ST::genericFolder(), {LI::invalidSamplesInFolder("K12", 1)},
          {"Voice 1: 12/12 samples", "1 files with invalid names (must start with 1-4)"}}},
        {"EmptyKit", "/card/A0", {}, {true, ST::genericFolder(), {}, {}}},
        {"Card",
         "/card",
         {dir("A0", QList<Node>{dir("old", samples(5))} + voice(1, 3)), dir("A1", voice(2, 2)),
          dir("Samples", samples(4)), unlisted("B2"), sample("1_loose.wav")},
         {true, ST::banksFolder(), {}, {"3 kits", "5 samples total"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectValidation(spec.validateLibrary(build(c.folder, c.tree), c.folder), c.expected);
    }
}

TEST(RampleSpec, TooManyKits)
{
    QStringList names;
    // Every letter with 0 to 99 gives 26 * 100 = 2600 names, exactly the limit, so the extra name
    // below is what exceeds it.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        for (int n = 0; n < 100; ++n)
            names.append(QChar(letter) + QString::number(n));
    names.append(QStringLiteral("A07")); // a second spelling of A7 is still a kit folder
    const QString root = QStringLiteral("/card");
    expectValidation(spec.validateLibrary(build(root, dirs(names, 0)), root),
                     {false, ST::banksFolder(), {LI::tooManyBanks(2601, 2600)},
                      {"2601 kits", "0 samples total"}});
}

TEST(RampleSpec, Detection)
{
    struct Case {
        const char* label;
        QString folder;
        QList<Node> tree;
        bool matches;
    };
    const Case cases[] = {
        {"KitItselfEvenEmpty", "/c/B5", {}, true},
        {"KitInside", "/c/card", {dir("Z99")}, true},
        {"NoKits", "/c/card", {dir("kits"), dir("a1"), sample("A1.wav")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spec.matchesFolder(c.folder, build(c.folder, c.tree)), c.matches) << c.label;
}

TEST(RampleSpec, ExportNamesCycleThroughTheVoices)
{
    const char* expected[] = {"1_a_b.wav", "2_a_b.wav", "3_a_b.wav",
                              "4_a_b.wav", "1_a_b.wav", "2_a_b.wav"};
    // Positions start at 1 and the voice repeats after four: position 5 gives voice 1 and position
    // 6 gives voice 2.
    for (int position = 1; position <= 6; ++position)
        EXPECT_EQ(spec.exportFilename(position, QStringLiteral("a b")),
                  QString::fromUtf8(expected[position - 1]));
    EXPECT_EQ(spec.exportFilename(3, QStringLiteral("Big Kick")), QStringLiteral("3_Big_Kick.wav"));
}

TEST(RampleSpec, SampleCheckHasNoChannelOrLengthStep)
{
    // Stereo, 600 seconds and a rate less than 1 Hz too high all pass.
    EXPECT_TRUE(spec.validateSample(16, 2, QStringLiteral("wav"), 44100.8, 600).isEmpty());
    const auto issues = spec.validateSample(24, 1, QStringLiteral("AIFF"), 48000, 1);
    // The issues are compared by index, so their order of rate, bit depth and format is part of
    // what is tested.
    ASSERT_EQ(issues.size(), 3);
    EXPECT_TRUE(issues[0] == ValidationIssue::wrongSampleRate(48000, 44100));
    EXPECT_TRUE(issues[1] == ValidationIssue::wrongBitDepth(24, 16));
    EXPECT_TRUE(issues[2] == ValidationIssue::wrongFormat(QStringLiteral("AIFF"), {"wav"}));
}

} // namespace rample_spec_test
