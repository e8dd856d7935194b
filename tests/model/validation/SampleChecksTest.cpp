/*
 * Feeds sample properties to the three check functions and compares the returned issues, in order,
 * with a literal list. An empty list means that the sample suits the device. The device limits are
 * written out here, so the tests depend on no device definition.
 */
#include "model/validation/SampleChecks.h"

#include "IssuePrinting.h"

#include <gtest/gtest.h>

namespace {

using Issues = QList<ValidationIssue>;
const QSet<QString> wav{"wav"};
const QSet<QString> generic{"wav", "aif", "aiff", "mp3", "m4a", "flac", "ogg"};

// The values are, in order: sample rate, bit depth, channel count, longest duration in seconds,
// whether that duration is a hard limit, and the allowed formats. The hard flag is passed on into
// the tooLong issue.
const SampleChecks::Constants squid{44100, 16, 1, 11, true, wav};
// An empty optional switches its step off: six channels and 600 seconds raise nothing in the table
// below.
const SampleChecks::Constants octatrack{44100, 16, std::nullopt, std::nullopt, false, {"wav", "aif", "aiff"}};
const SampleChecks::Constants multigrain{48000, 16, 2, 32, false, wav};
const SampleChecks::Constants digitakt{48000, 16, 1, 33, true, wav};

// One row of the table; the name is printed when the row fails.
struct StandardCase {
    const char* name;
    SampleChecks::Constants constants;
    int bitDepth;
    int channels;
    QString extension;
    double rate;
    double duration;
    Issues expected;
};

TEST(SampleChecks, Standard)
{
    // A rate may be off by 1 Hz: 44099 and 44101 pass for 44100, while 44101.5 fails. The duration
    // limit is inclusive, so 33.0 passes and 33.0001 does not. Formats match regardless of case,
    // but an issue carries the extension as given.
    const QList<StandardCase> cases = {
        {"every step fails, in order", squid, 24, 2, "WAV", 48000, 12.0,
         {ValidationIssue::wrongSampleRate(48000, 44100), ValidationIssue::wrongBitDepth(24, 16),
          ValidationIssue::wrongChannelCount(2, 1), ValidationIssue::tooLong(12.0, 11, true)}},
        {"suits", squid, 16, 1, "wav", 44100, 11.0, {}},
        {"rate 1 Hz above passes", squid, 16, 1, "wav", 44101, 1, {}},
        {"rate 1 Hz below passes", squid, 16, 1, "wav", 44099, 1, {}},
        {"rate 1.5 Hz off fails", squid, 16, 1, "wav", 44101.5, 1, {ValidationIssue::wrongSampleRate(44101.5, 44100)}},
        {"no channel or duration step", octatrack, 16, 6, "aiff", 48000, 600,
         {ValidationIssue::wrongSampleRate(48000, 44100)}},
        {"soft limit", multigrain, 16, 2, "wav", 48000, 40, {ValidationIssue::tooLong(40, 32, false)}},
        {"exactly the maximum", digitakt, 16, 1, "wav", 48000, 33.0, {}},
        {"just over the maximum", digitakt, 16, 1, "wav", 48000, 33.0001, {ValidationIssue::tooLong(33.0001, 33, true)}},
        {"format keeps the given case", digitakt, 16, 1, "Mp3", 48000, 1, {ValidationIssue::wrongFormat("Mp3", wav)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleChecks::standard(c.constants, c.bitDepth, c.channels, c.extension, c.rate, c.duration),
                  c.expected)
            << c.name;
}

TEST(SampleChecks, Erica)
{
    // The constants name one channel and 48000 Hz, yet this check also lets stereo and a rate near
    // 22050 pass: 22050.5 is accepted and 22052 is not. Issues still quote 48000 and one channel
    // as the need.
    const SampleChecks::Constants erica{48000.0, 16, 1, std::nullopt, false, wav};
    EXPECT_EQ(SampleChecks::erica(erica, 16, 2, "wav", 22050.5, 500), Issues{});
    EXPECT_EQ(SampleChecks::erica(erica, 16, 1, "WAV", 47999, 1), Issues{});
    EXPECT_EQ(SampleChecks::erica(erica, 16, 2, "wav", 32000, 1), Issues{ValidationIssue::wrongSampleRate(32000, 48000)});
    EXPECT_EQ(SampleChecks::erica(erica, 16, 2, "wav", 22052, 1), Issues{ValidationIssue::wrongSampleRate(22052, 48000)});
    const Issues all{ValidationIssue::wrongSampleRate(44100, 48000), ValidationIssue::wrongBitDepth(24, 16),
                     ValidationIssue::wrongChannelCount(4, 1), ValidationIssue::wrongFormat("aif", wav)};
    EXPECT_EQ(SampleChecks::erica(erica, 24, 4, "aif", 44100, 1), all);
    EXPECT_EQ(all[2].message(), "4 channels (needs Mono)");
}

TEST(SampleChecks, FormatOnly)
{
    EXPECT_EQ(SampleChecks::formatOnly(generic, "FLAC"), Issues{});
    EXPECT_EQ(SampleChecks::formatOnly(generic, "raw"), Issues{ValidationIssue::wrongFormat("raw", generic)});
    // A file without an extension counts as a wrong format.
    EXPECT_EQ(SampleChecks::formatOnly(generic, ""), Issues{ValidationIssue::wrongFormat("", generic)});
}

TEST(SampleChecks, FormatIsMatchedAfterLowerCasingForSmallAndLargeSets)
{
    // Lower-case names of a small set take a shortcut; every other name and set does not.
    QSet<QString> many = generic;
    // Adds x0 to x19, which makes 27 names.
    for (int i = 0; i < 20; ++i)
        many.insert(QStringLiteral("x%1").arg(i));
    // U+212A, the Kelvin sign, lower-cases to an ASCII "k".
    const QSet<QString> withK{"mka", "wav"};
    const struct {
        QString extension;
        const QSet<QString>& formats;
        bool allowed;
    } cases[] = {
        {"wav", generic, true},  {"aiff", generic, true}, {"aif", wav, false},   {"wa", generic, false},
        {"Wav", generic, true},  {"wav", many, true},     {"WAV", many, true},   {"x7", many, true},
        {"wav2", many, false},   {QStringLiteral("\u212Aka"), withK, false}, {QStringLiteral("m\u212Aa"), withK, true},
        {QStringLiteral("w\u00e4v"), generic, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleChecks::formatOnly(c.formats, c.extension).isEmpty(), c.allowed) << c.extension.toStdString();
}

} // namespace
