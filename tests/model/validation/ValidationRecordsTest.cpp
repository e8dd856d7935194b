/*
 * Pins down the value types that carry validation results: the exact text of each message, what
 * makes two values equal, and how a set of issues is turned into flags, errors and warnings. The
 * tests build issues through their static factory functions and compare the results with literals,
 * so a change of wording or rounding shows up here. No audio file or folder is touched.
 */
#include "model/validation/LibraryIssue.h"
#include "model/validation/LibraryStructureType.h"
#include "model/validation/SampleValidation.h"

#include "IssuePrinting.h"

#include <gtest/gtest.h>

namespace {

// Pairs an issue with the exact text expected of it.
struct MessageCase {
    ValidationIssue issue;
    const char* message;
};

// Rates from 1000 up print in kHz and lower ones in Hz, in both cases with the fraction cut off
// rather than rounded: 44100 gives 44kHz, 22050 gives 22kHz, and 999.9 stays 999Hz instead of
// becoming 1kHz.
TEST(ValidationIssue, Messages)
{
    // Edge levels print as 20 * log10 of the absolute sample value: 0.01 and -0.01 give -40, 0.5
    // gives -6.02 and prints as -6. The floor is -80, which takes in 0.00001 (-100) and also zero,
    // whose logarithm is not finite. One and two channels print as Mono and Stereo, other counts
    // as a number. Formats are upper-cased for display only.
    const QList<MessageCase> cases = {
        {ValidationIssue::wrongSampleRate(44100, 48000), "Sample rate: 44kHz (needs 48kHz)"},
        {ValidationIssue::wrongSampleRate(8000, 22050), "Sample rate: 8kHz (needs 22kHz)"},
        {ValidationIssue::wrongSampleRate(999, 1000), "Sample rate: 999Hz (needs 1kHz)"},
        {ValidationIssue::wrongSampleRate(999.9, 48000), "Sample rate: 999Hz (needs 48kHz)"},
        {ValidationIssue::wrongBitDepth(24, 16), "Bit depth: 24-bit (needs 16-bit)"},
        {ValidationIssue::wrongChannelCount(2, 1), "Stereo (needs Mono)"},
        {ValidationIssue::wrongChannelCount(6, 2), "6 channels (needs Stereo)"},
        {ValidationIssue::wrongChannelCount(0, 1), "0 channels (needs Mono)"},
        {ValidationIssue::tooLong(40.5, 33, true), "Duration: 40.5s (max 33s)"},
        // C rounding, not Qt's: 40.25 and 32.5 are exact binary halves and round to even.
        {ValidationIssue::tooLong(40.25, 32.5, false), "Duration: 40.2s (max 32s)"},
        {ValidationIssue::wrongFormat("Mp3", {"wav"}), "Format: MP3 (needs WAV)"},
        {ValidationIssue::wrongFormat("", {"wav"}), "Format:  (needs WAV)"},
        {ValidationIssue::invalidFilename("x.wav", "mg1.wav through mgw.wav"),
         "Filename 'x.wav' invalid (expected mg1.wav through mgw.wav)"},
        {ValidationIssue::nonZeroStart(0.0f), "Doesn't start at zero (-80 dB)"},
        {ValidationIssue::nonZeroStart(0.00001f), "Doesn't start at zero (-80 dB)"},
        {ValidationIssue::nonZeroStart(0.01f), "Doesn't start at zero (-40 dB)"},
        {ValidationIssue::nonZeroStart(-0.01f), "Doesn't start at zero (-40 dB)"},
        {ValidationIssue::nonZeroEnd(0.5f), "Doesn't end at zero (-6 dB)"},
        {ValidationIssue::nonZeroEnd(1.0f), "Doesn't end at zero (0 dB)"},
        {ValidationIssue::unreadable("Bad header"), "Cannot read: Bad header"},
        {ValidationIssue::fileNotFound(), "File not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.issue.message().toStdString(), c.message);
}

TEST(ValidationIssue, FormatMessageListsEveryAllowedExtension)
{
    // The formats are a QSet, whose order is not fixed, so the message cannot be compared as a
    // whole. The prefix is checked, the names between it and the closing bracket are split at the
    // slashes, and the result is compared as a set.
    const QString message = ValidationIssue::wrongFormat("raw", {"wav", "aif", "aiff"}).message();
    EXPECT_TRUE(message.startsWith("Format: RAW (needs "));
    QString list = message.mid(QString("Format: RAW (needs ").size());
    // Drops the closing bracket, which would otherwise stick to the last name.
    list.chop(1);
    const QStringList parts = list.split('/');
    EXPECT_EQ(QSet<QString>(parts.begin(), parts.end()), (QSet<QString>{"WAV", "AIF", "AIFF"}));
}

TEST(ValidationIssue, EqualityComparesCaseAndValues)
{
    // Order within the set of formats does not matter.
    EXPECT_EQ(ValidationIssue::wrongFormat("wav", {"a", "b"}), ValidationIssue::wrongFormat("wav", {"b", "a"}));
    // The same two numbers in a different kind of issue are not equal, so the kind takes part in
    // the comparison.
    EXPECT_NE(ValidationIssue::wrongBitDepth(24, 16), ValidationIssue::wrongChannelCount(24, 16));
    // The hard flag counts although it does not show in the message, so two issues can read alike
    // and still differ.
    EXPECT_NE(ValidationIssue::tooLong(40, 32, true), ValidationIssue::tooLong(40, 32, false));
    EXPECT_NE(ValidationIssue::nonZeroStart(0.1f), ValidationIssue::nonZeroEnd(0.1f));
}

TEST(SampleValidation, FlagsFollowTheIssues)
{
    const SampleValidation none;
    // Only kinds that have no flag of their own: sample edges, unreadable and missing files. They
    // must leave all six flags unset, just as an empty validation does.
    const SampleValidation edges({ValidationIssue::nonZeroStart(0.1f), ValidationIssue::unreadable("x"),
                                  ValidationIssue::nonZeroEnd(0.1f), ValidationIssue::fileNotFound()});
    for (const auto& v : {none, edges}) {
        EXPECT_FALSE(v.hasFilenameIssue() || v.hasFormatIssue() || v.hasDurationIssue()
                     || v.hasSampleRateIssue() || v.hasBitDepthIssue() || v.hasChannelIssue());
    }

    // One issue for each of the six flags. The flags are joined with && below, so a single one
    // left unset fails the test.
    const SampleValidation all({ValidationIssue::invalidFilename("a", "b"), ValidationIssue::wrongFormat("mp3", {"wav"}),
                                ValidationIssue::tooLong(2, 1, false), ValidationIssue::wrongSampleRate(1, 2),
                                ValidationIssue::wrongBitDepth(8, 16), ValidationIssue::wrongChannelCount(3, 2)});
    EXPECT_TRUE(all.hasFilenameIssue() && all.hasFormatIssue() && all.hasDurationIssue()
                && all.hasSampleRateIssue() && all.hasBitDepthIssue() && all.hasChannelIssue());
    EXPECT_EQ(all.issues().size(), 6);
}

TEST(SampleValidation, SplitsErrorsFromWarningsInOrder)
{
    // The same duration and limit twice, differing only in the hard flag, which alone decides
    // whether the issue is a warning or an error.
    const auto softLong = ValidationIssue::tooLong(40, 32, false);
    const auto hardLong = ValidationIssue::tooLong(40, 32, true);
    const auto start = ValidationIssue::nonZeroStart(0.1f);
    const auto end = ValidationIssue::nonZeroEnd(0.1f);
    const auto depth = ValidationIssue::wrongBitDepth(24, 16);
    const auto unreadable = ValidationIssue::unreadable("x");
    const auto missing = ValidationIssue::fileNotFound();

    // Errors and warnings are interleaved on purpose: each of the two lists must keep the relative
    // order given here. Sample edges that are not at zero are warnings, whereas an unreadable or
    // missing file is an error.
    const SampleValidation v({softLong, depth, start, hardLong, unreadable, end, missing});
    EXPECT_EQ(v.errors(), (QList<ValidationIssue>{depth, hardLong, unreadable, missing}));
    EXPECT_EQ(v.warnings(), (QList<ValidationIssue>{softLong, start, end}));
    EXPECT_TRUE(v.hasDurationIssue());
    EXPECT_TRUE(v.hasBitDepthIssue());
}

// Adds to the message whether the issue counts as a limit issue, meaning a count above its
// maximum.
struct LibraryMessageCase {
    LibraryIssue issue;
    const char* message;
    bool isLimit;
};

TEST(LibraryIssue, MessagesAndLimitIssues)
{
    // Project numbers are padded to two digits and never cut: 7 gives Project07 and 123 gives
    // Project123. The limit rows carry a count and a maximum. The invalid samples row has a count
    // but no maximum, and so is not a limit issue.
    const QList<LibraryMessageCase> cases = {
        {LibraryIssue::tooManyGlobalWavs(130, 128), "Too many files in Wavs folder: 130/128", true},
        {LibraryIssue::tooManyProjectWavs(7, 130, 128), "Project07 has too many files: 130/128", true},
        {LibraryIssue::tooManyProjectWavs(3, 200, 128), "Project03 has too many files: 200/128", true},
        {LibraryIssue::tooManyProjectWavs(123, 200, 128), "Project123 has too many files: 200/128", true},
        {LibraryIssue::tooManyProjects(49, 48), "Too many projects: 49/48", true},
        {LibraryIssue::tooManyReels(33, 32), "Too many reels: 33/32", true},
        {LibraryIssue::tooManyBanks(100, 99), "Too many banks: 100/99", true},
        {LibraryIssue::tooManyFolders(2000, 1000), "Too many folders: 2000/1000", true},
        {LibraryIssue::tooManyFilesPerFolder("Bank 2", 9, 8), "Bank 2 has too many files: 9/8", true},
        {LibraryIssue::tooManyFilesTotal(2048, 2047), "Too many files total: 2048/2047", true},
        {LibraryIssue::invalidProjectName("Stuff"), "Invalid project folder name: Stuff", false},
        {LibraryIssue::invalidReelName("x.wav", "mg1.wav"), "Invalid reel name 'x.wav' (expected mg1.wav)", false},
        {LibraryIssue::nestedTooDeep("a/b/c"), "Folder nested too deep: a/b/c", false},
        {LibraryIssue::invalidSamplesInFolder("Bank 1", 1), "Bank 1 contains 1 invalid samples", false},
        {LibraryIssue::mixedContent(), "Root should only contain expected folders", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.issue.message().toStdString(), c.message);
        // The message is streamed to identify the row, since a bare true or false would not.
        EXPECT_EQ(c.issue.isLimitIssue(), c.isLimit) << c.message;
    }
}

TEST(LibraryStructureType, ProjectNumberTakesPartInEqualityOnlyForProjects)
{
    // Two project folders are equal only if their numbers match; a type without a number equals
    // another of the same kind.
    EXPECT_EQ(LibraryStructureType::projectFolder(3), LibraryStructureType::projectFolder(3));
    EXPECT_NE(LibraryStructureType::projectFolder(3), LibraryStructureType::projectFolder(4));
    EXPECT_NE(LibraryStructureType::projectFolder(3), LibraryStructureType::sdCardRoot());
    EXPECT_EQ(LibraryStructureType::banksFolder(), LibraryStructureType::banksFolder());
}

} // namespace
