/*
 * Checks how the Erica Sample Drum rules add up file sizes against a fixed memory budget and how
 * they judge one sample. Exceeding the budget adds an issue and changes the information line but
 * leaves the library valid. Folders play no part in the structure type, which is generic in each
 * case.
 */
#include "RulesTestTree.h"

#include "model/rules/EricaSampleDrumRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using ST = LibraryStructureType;

namespace erica_sample_drum_spec_test {

const EricaSampleDrumSpec& spec = EricaSampleDrumSpec::instance();
// The budget in bytes: 32 * 1048576, so a megabyte is counted in binary units here.
constexpr qint64 memory = 33554432;

TEST(EricaSampleDrumSpec, MemoryBudgetIsReportedButNeverInvalid)
{
    struct Case {
        const char* label;
        QList<Node> tree;
        Expected expected;
    };
    // A full budget still fits: (memory - 1000) + 1000 raises no issue. The issue carries whole
    // megabytes with the fraction cut off, so one byte over reads 32 of 32 and 40.3 becomes 40,
    // while the text keeps one decimal. A sample of unknown size is counted but adds no bytes:
    // 13107200 / 1048576 = 12.5.
    const Case cases[] = {
        {"ExactlyFull",
         {dir("Kit", {sample("a.wav", memory - 1000)}), sample("b.wav", 1000)},
         {true, ST::genericFolder(), {}, {"2 samples", "32.0/32 MB"}}},
        {"OneByteOver",
         {sample("a.wav", memory + 1)},
         {true, ST::genericFolder(), {LibraryIssue::tooManyFilesTotal(32, 32)},
          {"1 samples", "32.0 MB (exceeds 32MB RAM)"}}},
        {"WellOverTruncatesTheCount",
         {sample("a.wav", qint64(40.3 * 1048576))},
         {true, ST::genericFolder(), {LibraryIssue::tooManyFilesTotal(40, 32)},
          {"1 samples", "40.3 MB (exceeds 32MB RAM)"}}},
        {"UnknownSizesCountAsSamplesOnly",
         {sample("a.wav"), sample("b.wav", 13107200)},
         {true, ST::genericFolder(), {}, {"2 samples", "12.5/32 MB"}}},
        {"Empty", {}, {true, ST::genericFolder(), {}, {"0 samples", "0.0/32 MB"}}},
    };
    const QString root = QStringLiteral("/cards/ESD");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectValidation(spec.validateLibrary(build(root, c.tree), root), c.expected);
    }
}

TEST(EricaSampleDrumSpec, SampleCheckAcceptsBothRatesAndStereo)
{
    // Half a hertz off 22050 still passes, so the rate is not compared exactly. Two channels pass
    // as well, although the conversion target is mono.
    EXPECT_TRUE(spec.validateSample(16, 2, QStringLiteral("wav"), 22050.5, 100.0).isEmpty());
    const auto issues = spec.validateSample(24, 2, QStringLiteral("wav"), 22050.0, 1.0);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_TRUE(issues[0] == ValidationIssue::wrongBitDepth(24, 16));
    EXPECT_FALSE(spec.matchesFolder(QStringLiteral("/x"), {}));
}

} // namespace erica_sample_drum_spec_test
