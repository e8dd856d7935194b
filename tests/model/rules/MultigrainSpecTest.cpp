/*
 * Checks the Multigrain rules, where the folder's own name decides what is being judged: a project
 * folder, the Wavs folder or, by its contents, a whole card. Anything else counts as a generic
 * folder with a plain sample count. One parameterized table covers the validation results, and
 * smaller tables cover name parsing and folder matching. Validation and matching share the rule
 * for project names but differ on some folders, so each has its own cases.
 */
#include "RulesTestTree.h"

#include "model/rules/MultigrainRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using LI = LibraryIssue;
using ST = LibraryStructureType;

namespace multigrain_spec_test {

const MultigrainSpec& spec = MultigrainSpec::instance();

// Gives Project01, Project02 and so on, padded to two digits with zeros, so 49 names are enough to
// pass the limit of 48 projects by one.
QStringList projectNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("Project%1").arg(i, 2, 10, QChar(u'0')));
    return names;
}

// Unlike the Morphagene table, each row brings its own folder path, because the last part of it
// selects the rules. The label becomes part of the test's name and must be a unique identifier.
struct LibraryCase {
    const char* label;
    QString folder;
    QList<Node> tree;
    Expected expected;
};

class MultigrainLibrary : public testing::TestWithParam<LibraryCase> {};

TEST_P(MultigrainLibrary, GivesVerdictIssuesAndInformation)
{
    // The same path goes into build and validateLibrary; with different ones the items would not
    // lie inside the folder being judged.
    const auto& c = GetParam();
    expectValidation(spec.validateLibrary(build(c.folder, c.tree), c.folder), c.expected);
}

// Limits are inclusive: 128 samples in Wavs pass, 129 do not, and nested ones count, as 100 + 29
// shows. Too many samples or projects, or a subfolder inside a project folder, make the result
// invalid. Loose files and odd folder names on a card only add issues, one for each item. Recs
// shows a count against 1024, but 2000 raises nothing, and Recs alone does not make a card. The
// information lines name just what is present, so the Projects line is missing when there are no
// projects.
INSTANTIATE_TEST_SUITE_P(
    Trees, MultigrainLibrary,
    testing::Values(
        LibraryCase{"CardCountsPerItemThenProjects",
                    "/cards/MG",
                    {dir("Project01", samples(130)), dir("Project02", samples(5)),
                     dir("Recs", samples(3)), dir("Wavs", samples(12))},
                    {false, ST::sdCardRoot(), {LI::tooManyProjectWavs(1, 130, 128)},
                     {"Recs: 3/1024", "Wavs: 12/128", "Projects: 2/48"}}},
        LibraryCase{"TooManyProjects",
                    "/cards/MG",
                    dirs(projectNames(49), 0),
                    {false, ST::sdCardRoot(), {LI::tooManyProjects(49, 48)}, {"Projects: 49/48"}}},
        LibraryCase{"NamingAndLooseFilesDoNotInvalidate",
                    "/cards/MG",
                    {plainFile("a.txt"), sample("b.wav"), dir("Samples"), dir("Wavs", samples(2))},
                    {true, ST::sdCardRoot(),
                     {LI::mixedContent(), LI::mixedContent(), LI::invalidProjectName("Samples")},
                     {"Wavs: 2/128"}}},
        LibraryCase{"WavsAndRecsOfUnknownContentCountZero",
                    "/cards/MG",
                    {unlisted("Project03"), unlisted("Recs"), unlisted("Wavs")},
                    {true, ST::sdCardRoot(), {}, {"Recs: 0/1024", "Wavs: 0/128", "Projects: 1/48"}}},
        LibraryCase{"RecsHasNoLimit",
                    "/cards/MG",
                    {dir("Recs", samples(2000)), dir("Wavs")},
                    {true, ST::sdCardRoot(), {}, {"Recs: 2000/1024", "Wavs: 0/128"}}},
        LibraryCase{"ProjectFolderWithSubfolder",
                    "/cards/MG/Project07",
                    {dir("Sub"), sample("a.wav"), sample("b.wav"), sample("c.wav")},
                    {false, ST::projectFolder(7),
                     {LI::nestedTooDeep("Project folders should not contain subfolders")},
                     {"3/128 samples"}}},
        LibraryCase{"ProjectNumberWithoutLeadingZero",
                    "/cards/MG/Project7",
                    samples(129),
                    {false, ST::projectFolder(7), {LI::tooManyProjectWavs(7, 129, 128)},
                     {"129/128 samples"}}},
        LibraryCase{"WavsFolderCountsNestedSamples",
                    "/cards/MG/Wavs",
                    {dir("A", samples(100)), dir("B", samples(29))},
                    {false, ST::globalWavsFolder(),
                     {LI::tooManyGlobalWavs(129, 128),
                      LI::nestedTooDeep("Wavs folder should not contain subfolders")},
                     {"129/128 samples"}}},
        LibraryCase{"WavsFolderAtLimit",
                    "/cards/MG/Wavs",
                    samples(128),
                    {true, ST::globalWavsFolder(), {}, {"128/128 samples"}}},
        LibraryCase{"NotAProjectName",
                    "/cards/MG/ProjectX",
                    {sample("a.wav"), dir("Project 7", samples(1))},
                    {true, ST::genericFolder(), {}, {"2 samples"}}},
        LibraryCase{"OnlyRecsIsGeneric",
                    "/cards/MG",
                    {dir("Recs", samples(3))},
                    {true, ST::genericFolder(), {}, {"3 samples"}}},
        LibraryCase{"LowerCaseWavsIsGeneric",
                    "/cards/MG",
                    {dir("wavs", samples(3))},
                    {true, ST::genericFolder(), {}, {"3 samples"}}},
        LibraryCase{"EmptyFolder", "/cards/Empty", {}, {true, ST::genericFolder(), {}, {"0 samples"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MultigrainSpec, ProjectFolderNamesAreParsedStrictly)
{
    struct Case {
        const char* folder;
        bool isProject;
    };
    // What follows the word Project must parse as a whole number that fits the integer type. That
    // admits 07, 7 and +3, but not a space before or after, a letter, a digit from another script
    // or twenty nines, which overflow. The word itself is case-sensitive.
    const Case cases[] = {
        {"Project07", true}, {"Project7", true},   {"Project+3", true},  {"Project", false},
        {"Project 7", false}, {"ProjectA", false}, {"project07", false}, {"Project7 ", false},
        {"Project٣", false},  {"Project99999999999999999999", false},
    };
    for (const auto& c : cases) {
        const QString path = QStringLiteral("/cards/") + QString::fromUtf8(c.folder);
        EXPECT_EQ(spec.matchesFolder(path, {}), c.isProject) << c.folder;
        // The same names go through matching and validation, both with no entries, so the name
        // alone decides and the two cannot drift apart on what a project folder is.
        const auto result = spec.validateLibrary({}, path);
        EXPECT_EQ(result.structureType.kind() == ST::Kind::projectFolder, c.isProject) << c.folder;
    }
}

TEST(MultigrainSpec, MatchesCardsAndItsOwnFolders)
{
    struct Case {
        const char* label;
        QString folder;
        QList<Node> tree;
        bool matches;
    };
    // A match comes from the folder's own name or from a folder directly inside it, with exact
    // case. Recs inside is enough here, although validateLibrary treats a folder holding just Recs
    // as generic.
    const Case cases[] = {
        {"WavsItself", "/x/Wavs", {}, true},
        {"RecsItself", "/x/Recs", {}, true},
        {"ProjectItself", "/x/Project12", {}, true},
        {"ProjectInside", "/x/Card", {dir("Project01")}, true},
        {"RecsInside", "/x/Card", {dir("Recs")}, true},
        {"WavsFileIsNotAFolder", "/x/Card", {plainFile("Wavs")}, false},
        {"LowerCase", "/x/Card", {dir("wavs"), dir("project01")}, false},
        {"Empty", "/x/Card", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spec.matchesFolder(c.folder, build(c.folder, c.tree)), c.matches) << c.label;
}

TEST(MultigrainSpec, OverLongSampleIsOnlyAWarning)
{
    // 40 is over the limit of 32, but the flag false makes it a warning, where Morphagene and
    // Digitakt report a hard limit.
    const auto issues = spec.validateSample(16, 2, QStringLiteral("WAV"), 48000.0, 40.0);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_TRUE(issues[0] == ValidationIssue::tooLong(40.0, 32.0, false));
    // Neither the name nor a place in a subfolder is judged for a single sample; layout problems
    // show up in validateLibrary instead.
    EXPECT_TRUE(spec.validateFilename(QStringLiteral("anything.wav"), QStringLiteral("a/b.wav"))
                    .isEmpty());
    // The position is not used, so two samples with the same base name would get the same export
    // name.
    EXPECT_EQ(spec.exportFilename(7, QStringLiteral("kick 01")), QStringLiteral("kick 01.wav"));
}

} // namespace multigrain_spec_test
