/*
 * Builds a sample's issues and turns them into severity, fixability and English text. The static
 * functions wrap their arguments in the matching case struct, which the header's converting
 * constructor stores in the variant. isError() and isFixableByConversion() switch on kind(), while
 * message() visits the variant with one lambda per case and leaves rates, channel counts and
 * levels to the small text helpers above it.
 */
#include "model/validation/ValidationIssue.h"

#include "platform/Overloaded.h"
#include "platform/Printf.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString sampleRateText(double hertz)
{
    // Rates that are not finite or exceed 64 bits never come from a file; print them plainly.
    if (!std::isfinite(hertz) || std::fabs(hertz) >= 9.2e18)
        return cformat("%g", hertz) + QStringLiteral("Hz");
    // The casts cut off the fraction instead of rounding: 44100 reads "44kHz", 22050 reads "22kHz"
    // and 800.7 reads "800Hz".
    if (hertz >= 1000)
        return QString::number(static_cast<qint64>(hertz / 1000)) + QStringLiteral("kHz");
    return QString::number(static_cast<qint64>(hertz)) + QStringLiteral("Hz");
}

QString channelCountText(int channels)
{
    if (channels == 1)
        return QStringLiteral("Mono");
    if (channels == 2)
        return QStringLiteral("Stereo");
    return QString::number(channels) + QStringLiteral(" channels");
}

QString decibelText(float amplitude)
{
    // The sign is dropped, since the logarithm needs a positive number, and the floor of 0.0001
    // keeps silence at -80 instead of minus infinity. An amplitude of -0.5 gives about -6.02,
    // printed as "-6".
    const float level = 20.0f * std::log10(std::max(std::fabs(amplitude), 0.0001f));
    return cformat("%.0f", static_cast<double>(level));
}

} // namespace

ValidationIssue ValidationIssue::wrongSampleRate(double actual, double expected)
{
    return WrongSampleRate{actual, expected};
}

ValidationIssue ValidationIssue::wrongBitDepth(int actual, int expected)
{
    return WrongBitDepth{actual, expected};
}

ValidationIssue ValidationIssue::wrongChannelCount(int actual, int expected)
{
    return WrongChannelCount{actual, expected};
}

ValidationIssue ValidationIssue::tooLong(double duration, double maxDuration, bool isHardLimit)
{
    return TooLong{duration, maxDuration, isHardLimit};
}

ValidationIssue ValidationIssue::wrongFormat(const QString& format, const QSet<QString>& expected)
{
    return WrongFormat{format, expected};
}

ValidationIssue ValidationIssue::invalidFilename(const QString& filename, const QString& expected)
{
    return InvalidFilename(filename, expected);
}

ValidationIssue ValidationIssue::nonZeroStart(float amplitude)
{
    return NonZeroStart{amplitude};
}

ValidationIssue ValidationIssue::nonZeroEnd(float amplitude)
{
    return NonZeroEnd{amplitude};
}

ValidationIssue ValidationIssue::unreadable(const QString& error)
{
    return Unreadable{error};
}

ValidationIssue ValidationIssue::unreadableName()
{
    // Shares the Unreadable case, so kind() is unreadable, conversion is ruled out, and message()
    // puts "Cannot read: " in front of this text.
    return Unreadable{QStringLiteral("The file name is not valid UTF-8; rename the file to use it")};
}

ValidationIssue ValidationIssue::fileNotFound()
{
    return FileNotFound{};
}

bool ValidationIssue::isError() const
{
    switch (kind()) {
    case Kind::nonZeroStart:
    case Kind::nonZeroEnd:
        return false;
    case Kind::tooLong:
        // The pointer cannot be null here, because kind() has just shown that TooLong is held.
        return as<TooLong>()->isHardLimit;
    // A kind added later counts as an error unless it gets its own case above.
    default:
        return true;
    }
}

bool ValidationIssue::isFixableByConversion() const
{
    switch (kind()) {
    case Kind::unreadable:
    case Kind::fileNotFound:
        return false;
    case Kind::tooLong:
        // The opposite of isError() for this kind: a soft limit is a warning that conversion can
        // clear, a hard one an error that it cannot.
        return !as<TooLong>()->isHardLimit;
    default:
        return true;
    }
}

QString ValidationIssue::message() const
{
    return std::visit(
        Overloaded{
            [](const WrongSampleRate& c) {
                return QStringLiteral("Sample rate: ") + sampleRateText(c.actual)
                    + QStringLiteral(" (needs ") + sampleRateText(c.expected) + QStringLiteral(")");
            },
            [](const WrongBitDepth& c) {
                return QStringLiteral("Bit depth: %1-bit (needs %2-bit)").arg(c.actual).arg(c.expected);
            },
            [](const WrongChannelCount& c) {
                // Four channels where two are needed read "4 channels (needs Stereo)".
                return channelCountText(c.actual) + QStringLiteral(" (needs ")
                    + channelCountText(c.expected) + QStringLiteral(")");
            },
            [](const TooLong& c) {
                // One decimal for the sample and none for the limit: 12.34 against 10 gives
                // "Duration: 12.3s (max 10s)".
                return cformat("Duration: %.1fs (max %.0fs)", c.duration, c.maxDuration);
            },
            [](const WrongFormat& c) {
                // A set has no order of its own; sorting keeps the text the same from run to run.
                QStringList formats(c.expected.cbegin(), c.expected.cend());
                formats.sort();
                // Capitals are applied only to the text, after sorting: "mp3" against wav and aif
                // gives "Format: MP3 (needs AIF/WAV)".
                return QStringLiteral("Format: ") + c.format->toUpper() + QStringLiteral(" (needs ")
                    + formats.join(u'/').toUpper() + QStringLiteral(")");
            },
            [](const InvalidFilename& c) {
                return QStringLiteral("Filename '") + c.filename() + QStringLiteral("' invalid (expected ")
                    + c.expected() + QStringLiteral(")");
            },
            [](const NonZeroStart& c) {
                return QStringLiteral("Doesn't start at zero (") + decibelText(c.amplitude)
                    + QStringLiteral(" dB)");
            },
            [](const NonZeroEnd& c) {
                return QStringLiteral("Doesn't end at zero (") + decibelText(c.amplitude)
                    + QStringLiteral(" dB)");
            },
            [](const Unreadable& c) { return QStringLiteral("Cannot read: ") + c.error; },
            [](const FileNotFound&) { return QStringLiteral("File not found"); },
        },
        value_);
}
