/*
 * Checks RadioMusicSpec's shared instance: limits on folders and files, detection of a matching
 * folder, the sample check and export names. Folder cases are rows of a local table, built into
 * trees and compared in full, so a changed message, count or issue order fails a row.
 */
#include "RulesTestTree.h"

#include "model/rules/RadioMusicRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using LI = LibraryIssue;
using ST = LibraryStructureType;

namespace radio_music_spec_test {

const RadioMusicSpec& spec = RadioMusicSpec::instance();

// Counts from zero, so numbered(17) gives "0" to "16".
QStringList numbered(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QString::number(i));
    return names;
}

TEST(RadioMusicSpec, FolderStructure)
{
    struct Case {
        const char* label;
        QList<Node> tree;
        Expected expected;
    };
    // Each row isolates one limit. Sixteen folders of 48 files sit exactly on both folder limits,
    // yet 16 * 48 = 768 exceeds the total of 330. Loose files count whether or not they are
    // samples: a.txt, b.wav and three in "0" make 5. Files below a nested folder do not count, so
    // the 60 in "deep" are left out and only a.wav and b.txt remain. Two subfolders in one folder
    // still give a single nesting issue, which does not affect the verdict.
    const Case cases[] = {
        {"SixteenFullFoldersExceedTheTotal",
         dirs(numbered(16), 48),
         {false, ST::genericFolder(), {LI::tooManyFilesTotal(768, 330)},
          {"16/16 folders", "768/330 files"}}},
        {"SeventeenFolders",
         dirs(numbered(17), 1),
         {false, ST::genericFolder(), {LI::tooManyFolders(17, 16)},
          {"17/16 folders", "17/330 files"}}},
        {"FolderOfFortyNine",
         {dir("0", samples(48)), dir("1", samples(49))},
         {false, ST::genericFolder(), {LI::tooManyFilesPerFolder("1", 49, 48)},
          {"2/16 folders", "97/330 files"}}},
        {"TopLevelFilesCount",
         {plainFile("a.txt"), sample("b.wav"), dir("0", samples(3))},
         {true, ST::genericFolder(), {}, {"1/16 folders", "5/330 files"}}},
        {"NestingIsReportedOnceAndLeavesItValid",
         {dir("0", {dir("deep", samples(60)), dir("deeper"), sample("a.wav"), plainFile("b.txt")})},
         {true, ST::genericFolder(), {LI::nestedTooDeep("0")}, {"1/16 folders", "2/330 files"}}},
        {"IssuesPerFolderInItemOrder",
         {dir("0", QList<Node>{dir("x")} + samples(49)), dir("1", {dir("y")})},
         {false, ST::genericFolder(),
          {LI::nestedTooDeep("0"), LI::tooManyFilesPerFolder("0", 49, 48), LI::nestedTooDeep("1")},
          {"2/16 folders", "49/330 files"}}},
        {"EmptyAndUnlistedFolders",
         {dir("0"), unlisted("1")},
         {true, ST::genericFolder(), {}, {"2/16 folders", "0/330 files"}}},
    };
    const QString root = QStringLiteral("/cards/RM");
    for (const auto& c : cases) {
        // Adds the row's label to failures raised inside expectValidation, which cannot tell the
        // rows apart.
        SCOPED_TRACE(c.label);
        expectValidation(spec.validateLibrary(build(root, c.tree), root), c.expected);
    }
}

TEST(RadioMusicSpec, MatchesTwoOrMoreFlatFoldersWithPlayableFiles)
{
    struct Case {
        const char* label;
        QList<Node> tree;
        bool matches;
    };
    // A match needs two folders that each hold a wav or raw item flagged as a sample. A plain file
    // named a.wav does not qualify its folder, and a subfolder spoils one that would otherwise
    // qualify.
    const Case cases[] = {
        {"TwoWavFolders", {dir("0", {sample("A.WAV")}), dir("1", {sample("b.raw")})}, true},
        {"OneFolder", {dir("0", {sample("a.wav")}), sample("b.wav")}, false},
        {"AifOnly", {dir("0", {sample("a.aif")}), dir("1", {sample("b.aif")})}, false},
        {"SubfolderDisqualifies",
         {dir("0", {sample("a.wav"), dir("sub")}), dir("1", {sample("b.wav")})},
         false},
        {"WavWithoutSample", {dir("0", {plainFile("a.wav")}), dir("1", {sample("b.wav")})}, false},
        {"EmptyFolders", {dir("0"), dir("1"), unlisted("2")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spec.matchesFolder(QStringLiteral("/x"), build(QStringLiteral("/x"), c.tree)),
                  c.matches)
            << c.label;
}

TEST(RadioMusicSpec, SamplesAndExportNames)
{
    // Only the extension matters here, in any letter case: 32 bits, 96000 Hz and 900 seconds all
    // pass.
    for (const char* extension : {"WAV", "Raw", "wav"})
        EXPECT_TRUE(spec.validateSample(32, 2, QString::fromUtf8(extension), 96000, 900).isEmpty());
    const auto issues = spec.validateSample(16, 1, QStringLiteral("MP3"), 44100, 1);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_TRUE(issues[0] == ValidationIssue::wrongFormat(QStringLiteral("MP3"), {"wav", "raw"}));
    EXPECT_TRUE(spec.validateFilename(QStringLiteral("any name.mp3"), {}).isEmpty());

    EXPECT_EQ(spec.exportFilename(5, QStringLiteral("Field Rec 01")),
              QStringLiteral("Field_Rec_01.wav"));
    // Each space becomes its own underscore, so two spaces give two, while the tab stays. The
    // position does not appear in the name.
    EXPECT_EQ(spec.exportFilename(1, QStringLiteral("a  b\tc")), QStringLiteral("a__b\tc.wav"));
}

} // namespace radio_music_spec_test
