/*
 * Checks the Digitakt limits from both sides: the number of samples in the whole tree and the
 * length of one sample. Values exactly at a limit pass, and the next step above fails.
 */
#include "RulesTestTree.h"

#include "model/rules/DigitaktRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using ST = LibraryStructureType;

namespace digitakt_spec_test {

const DigitaktSpec& spec = DigitaktSpec::instance();

TEST(DigitaktSpec, PoolHoldsAtMost2048Samples)
{
    const QString root = QStringLiteral("/cards/DT");
    // 2000 samples in a subfolder plus 48 loose ones make 2048, so neither level reaches the limit
    // alone and both must be counted.
    const auto atLimit = build(root, QList<Node>{dir("Drums", samples(2000))} + samples(48));
    expectValidation(spec.validateLibrary(atLimit, root),
                     {true, ST::genericFolder(), {}, {"2048 samples"}});

    const auto over = build(root, QList<Node>{dir("Drums", samples(2000))} + samples(49));
    expectValidation(spec.validateLibrary(over, root),
                     {false, ST::genericFolder(), {LibraryIssue::tooManyFilesTotal(2049, 2048)},
                      {"2049 samples"}});
}

TEST(DigitaktSpec, SampleLimitIsHardAndExact)
{
    EXPECT_TRUE(spec.validateSample(16, 1, QStringLiteral("wav"), 48000.0, 33.0).isEmpty());
    // The limit is compared without tolerance. The last argument of the expected issue marks it as
    // hard, unlike Multigrain's warning.
    const auto issues = spec.validateSample(16, 1, QStringLiteral("wav"), 48000.0, 33.0001);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_TRUE(issues[0] == ValidationIssue::tooLong(33.0001, 33.0, true));
    EXPECT_FALSE(spec.matchesFolder(QStringLiteral("/x"), {}));
}

} // namespace digitakt_spec_test
