/*
 * Runs the Generic and Custom rules through the same checks, because both accept any layout, count
 * samples through the whole tree and judge a sample by its format alone. The loops go over a list
 * of both spec objects and name the current one in the trace, so a failure shows which of them
 * differs. Detection is tested separately, since that is where they part.
 */
#include "RulesTestTree.h"

#include "model/rules/CustomPresetRules.h"
#include "model/rules/GenericRules.h"
#include "model/validation/ValidationIssue.h"

using namespace rulestest;
using ST = LibraryStructureType;

namespace generic_spec_test {

// Custom collections are judged exactly like Generic ones; only detection differs.
const CollectionSpec* const specs[] = {&GenericSpec::instance(), &CustomPresetSpec::instance()};

TEST(GenericSpec, CountsEverySampleAndAcceptsAnyLayout)
{
    const QString root = QStringLiteral("/any");
    // One sample at the root, two in A/B and one in A give 4. The text file and the folder whose
    // content is unknown add nothing and raise no issue.
    const auto tree = build(root, {sample("a.wav"), dir("A", {dir("B", samples(2)), sample("c.mp3")}),
                                   unlisted("Never listed"), plainFile("info.txt")});
    for (const auto* spec : specs) {
        SCOPED_TRACE(spec->displayName().toStdString());
        expectValidation(spec->validateLibrary(tree, root),
                         {true, ST::genericFolder(), {}, {"4 samples"}});
        expectValidation(spec->validateLibrary({}, root),
                         {true, ST::genericFolder(), {}, {"0 samples"}});
    }
}

TEST(GenericSpec, ChecksTheFormatOnly)
{
    for (const auto* spec : specs) {
        SCOPED_TRACE(spec->displayName().toStdString());
        EXPECT_TRUE(spec->validateSample(32, 6, QStringLiteral("FLAC"), 96000.0, 600.0).isEmpty());
        // Having aif and aiff on the list does not let aifc in: the extension must equal a whole
        // entry. The issue reports it as it was passed.
        for (const char* extension : {"raw", "aifc", ""}) {
            const auto issues = spec->validateSample(16, 2, QString::fromUtf8(extension), 44100, 1);
            ASSERT_EQ(issues.size(), 1);
            EXPECT_TRUE(issues[0]
                        == ValidationIssue::wrongFormat(QString::fromUtf8(extension),
                                                        {"wav", "aif", "aiff", "mp3", "m4a", "flac",
                                                         "ogg"}));
        }
    }
}

TEST(GenericSpec, OnlyGenericMatchesEveryFolder)
{
    // Generic accepts even an empty folder, which suits it as the fallback of detection. Custom
    // must refuse, since folder contents cannot tell which template is meant.
    EXPECT_TRUE(GenericSpec::instance().matchesFolder(QStringLiteral("/x"), {}));
    EXPECT_FALSE(CustomPresetSpec::instance().matchesFolder(QStringLiteral("/x"), {}));
    EXPECT_EQ(CustomPresetSpec::instance().displayName(), QStringLiteral("Custom"));
    // The position 7 leaves no trace in the name; the base name is kept, space included, and just
    // gets .wav added.
    EXPECT_EQ(GenericSpec::instance().exportFilename(7, QStringLiteral("kick 01")),
              QStringLiteral("kick 01.wav"));
}

} // namespace generic_spec_test
