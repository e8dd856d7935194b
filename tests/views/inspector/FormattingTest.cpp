/*
 * Checks the texts, colours and icons in which the inspector shows durations, verdicts, file
 * sizes, peak levels and channel counts. Tables of inputs with the exact output expected are run
 * through the formatting functions, and the input or the case's name goes into the message so that
 * a failing row can be found. The samples are made from a path, with verdict and analysed flag set
 * by hand.
 */
#include "InspectorTestSupport.h"

#include "platform/ByteCountFormatter.h"
#include "views/common/style/ColorNames.h"
#include "views/inspector/blocks/InspectorFormatting.h"
#include "views/inspector/sample/SampleDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace formatting_test {
namespace {

using Issue = ValidationIssue;

// nullopt leaves the sample without a verdict, while an empty list gives it one without issues:
// once analysed, the first reads "Unknown" and the second "Valid". The flag is separate, so a
// sample can have a verdict and still be unanalysed.
SamplePtr judged(std::optional<QList<Issue>> issues, bool analysed)
{
    SamplePtr sample = Sample::create(QStringLiteral("/Lib/s.wav"));
    if (issues)
        sample->setValidation(SampleValidation(*issues));
    sample->setIsAnalyzed(analysed);
    return sample;
}

} // namespace

// Rounding would turn 59.999 into a full minute and 61.257 into "1:01.26". Values that are not
// finite or are negative show "--", and so does 1e19, which is finite but more than a signed
// 64-bit integer can hold (about 9.22e18).
TEST(InspectorFormatting, DurationsAreTruncatedNeverRounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // seconds, formatDuration, formatShortDuration
    const QList<std::tuple<double, QString, QString>> cases{
        {0, "0.00 s", "0 s"},
        {5.25, "5.25 s", "5 s"},
        {42.9, "42.89 s", "42 s"}, // 42.9 - 42 is a little under 0.9 in double precision
        {59.9, "59.89 s", "59 s"},
        {59.999, "59.99 s", "59 s"},
        {60, "1:00.00", "1:00"},
        {61.257, "1:01.25", "1:01"},
        {125, "2:05.00", "2:05"},
        {3725.5, "62:05.50", "62:05"}, // no hours field
        {360000.75, "6000:00.75", "6000:00"},
        {nan, "--", "--"},
        {inf, "--", "--"},
        {-inf, "--", "--"},
        {-1, "--", "--"},
        {1e19, "--", "--"},
    };
    for (const auto& [seconds, full, whole] : cases) {
        EXPECT_EQ(formatDuration(seconds), full) << seconds;
        EXPECT_EQ(formatShortDuration(seconds), whole) << seconds;
    }
}

// The worst issue decides: an unreadable file beside a wrong rate and name gives "Invalid". The
// word waits for the analysis, but colour and icon follow the verdict alone, so an unanalysed
// sample with a wrong rate reads "Analyzing..." in orange.
TEST(InspectorFormatting, StatusWordAndColourFollowTheVerdict)
{
    const QColor green = colorFromName("green"), blue = colorFromName("blue"), orange = colorFromName("orange"),
                 red = colorFromName("red");
    const Issue rate = Issue::wrongSampleRate(48000, 44100);
    const Issue name = Issue::invalidFilename("a b.wav", "no spaces");
    // These two differ only in the last argument, which decides how 40 over a limit of 32 is
    // judged: false gives a warning, true makes the sample invalid.
    const Issue softLong = Issue::tooLong(40, 32, false);
    const Issue hardLong = Issue::tooLong(40, 32, true);
    struct Case {
        const char* name;
        std::optional<QList<Issue>> issues;
        bool analysed;
        QString text;
        QColor color;
        QString icon;
    };
    const QList<Case> cases{
        {"not analysed, no verdict", std::nullopt, false, "Analyzing...", secondaryColor(), "questionmark.circle"},
        {"not analysed keeps the verdict's colour", QList<Issue>{rate}, false, "Analyzing...", orange,
         "arrow.triangle.2.circlepath.circle"},
        {"analysed without verdict", std::nullopt, true, "Unknown", secondaryColor(), "questionmark.circle"},
        {"clean", QList<Issue>{}, true, "Valid", green, "checkmark.circle.fill"},
        {"edge warning only", QList<Issue>{Issue::nonZeroEnd(0.2f)}, true, "Valid (with warnings)", blue,
         "info.circle.fill"},
        {"rate and name", QList<Issue>{rate, name}, true, "Needs Conversion", orange,
         "arrow.triangle.2.circlepath.circle"},
        {"soft length limit is a warning", QList<Issue>{softLong}, true, "Valid (with warnings)", blue,
         "info.circle.fill"},
        {"plus unreadable", QList<Issue>{rate, name, Issue::unreadable("bad")}, true, "Invalid", red,
         "xmark.circle.fill"},
        {"hard length limit", QList<Issue>{hardLong}, true, "Invalid", red, "xmark.circle.fill"},
        {"missing file", QList<Issue>{Issue::fileNotFound()}, true, "Invalid", red, "xmark.circle.fill"},
    };
    for (const Case& c : cases) {
        const SamplePtr sample = judged(c.issues, c.analysed);
        EXPECT_EQ(sampleStatusText(*sample), c.text) << c.name;
        EXPECT_EQ(sampleStatusColor(*sample), c.color) << c.name;
        EXPECT_EQ(SampleDetails::of(*sample).statusIcon, c.icon) << c.name;
    }
}

TEST(InspectorFormatting, SizesLevelsAndChannels)
{
    // Units go up by 1000, not 1024, and trailing zeros are dropped. KB has no decimals, so
    // 999'600 bytes round to 1000 KB and move up to "1 MB"; 3'450'000 keeps one decimal and
    // 1'250'000'000 two.
    const QList<std::pair<qint64, QString>> sizes{
        {0, "0 bytes"},           {1, "1 byte"},         {999, "999 bytes"},      {1000, "1 KB"},
        {532'400, "532 KB"},      {999'600, "1 MB"},     {3'000'000, "3 MB"},     {3'450'000, "3.5 MB"},
        {1'250'000'000, "1.25 GB"}, {3'298'534'883'328, "3.3 TB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(formatFileSize(bytes), text) << bytes;

    // The limit is tested on the value, not on its rounded text: -59.96 lies above -60 and shows
    // as "-60.0 dB", while -60.0 itself shows as minus infinity.
    const QList<std::pair<double, QString>> levels{
        {-60.0, "-\u221E dB"}, {-90, "-\u221E dB"}, {-59.96, "-60.0 dB"}, {-12.04, "-12.0 dB"}, {0, "0.0 dB"}};
    for (const auto& [db, text] : levels)
        EXPECT_EQ(peakLevelText(db), text) << db;
    EXPECT_EQ(peakLevelText(std::numeric_limits<double>::quiet_NaN()), "nan dB"); // not at or below -60

    EXPECT_EQ(channelText(1), "Mono");
    EXPECT_EQ(channelText(2), "Stereo");
    EXPECT_EQ(channelText(6), "6");
}

} // namespace formatting_test
