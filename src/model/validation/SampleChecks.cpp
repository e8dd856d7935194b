/*
 * Compares a sample's properties with a module's constants and collects a ValidationIssue for each
 * mismatch; an empty list means that nothing was found. standard() and erica() differ in how they
 * treat rate, channels and duration, and formatOnly() looks at the extension alone. All three end
 * in checkFormat(), and the checks are independent, so one sample can gather several issues.
 */
#include "model/validation/SampleChecks.h"

#include <algorithm>
#include <cmath>

namespace SampleChecks {
namespace {

// With a tolerance of 1.0, 44101 passes for 44100 and 44101.5 does not. A NaN rate fails, because
// its comparison is false.
bool rateMatches(double actual, double expected)
{
    return std::fabs(actual - expected) <= sampleRateTolerance;
}

// Non-ASCII text answers false so that it goes through toLower(); digits and an empty text answer
// true.
bool isLowerAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && !(c.unicode() >= u'A' && c.unicode() <= u'Z');
    });
}

bool hasFormat(const QSet<QString>& formats, const QString& extension)
{
    // Asked for every sample of a library. A name already in lower case is compared with the
    // few formats in turn: Qt's seeded hash and toLower cost more on such short text.
    if (formats.size() <= 16 && isLowerAscii(extension))
        return std::any_of(formats.begin(), formats.end(),
                           [&](const QString& format) { return format == extension; });
    // Reached for names such as "WAV", which is looked up as "wav"; an entry in formats with
    // capitals would match nothing.
    return formats.contains(extension.toLower());
}

void checkFormat(QList<ValidationIssue>& issues, const QSet<QString>& formats, const QString& extension)
{
    if (!hasFormat(formats, extension))
        issues.append(ValidationIssue::wrongFormat(extension, formats));
}

} // namespace

QList<ValidationIssue> standard(const Constants& constants, int bitDepth, int channels,
                                const QString& extension, double sampleRate, double duration)
{
    QList<ValidationIssue> issues;
    // A constant left unset switches its check off.
    if (constants.sampleRate && !rateMatches(sampleRate, *constants.sampleRate))
        issues.append(ValidationIssue::wrongSampleRate(sampleRate, *constants.sampleRate));
    if (constants.bitDepth && bitDepth != *constants.bitDepth)
        issues.append(ValidationIssue::wrongBitDepth(bitDepth, *constants.bitDepth));
    if (constants.channels && channels != *constants.channels)
        issues.append(ValidationIssue::wrongChannelCount(channels, *constants.channels));
    // A sample exactly at the limit passes.
    if (constants.maxDuration && duration > *constants.maxDuration)
        issues.append(ValidationIssue::tooLong(duration, *constants.maxDuration,
                                               constants.maxDurationIsHardLimit));
    checkFormat(issues, constants.formats, extension);
    return issues;
}

QList<ValidationIssue> erica(const Constants& constants, int bitDepth, int channels,
                             const QString& extension, double sampleRate, double /*duration*/)
{
    QList<ValidationIssue> issues;
    const double rate = constants.sampleRate.value_or(48000);
    // 22050 is accepted beside the module's rate, so 22050.5 passes while 44100 against 48000 is
    // reported as needing 48000.
    if (!rateMatches(sampleRate, rate) && !rateMatches(sampleRate, 22050))
        issues.append(ValidationIssue::wrongSampleRate(sampleRate, rate));
    if (constants.bitDepth && bitDepth != *constants.bitDepth)
        issues.append(ValidationIssue::wrongBitDepth(bitDepth, *constants.bitDepth));
    if (channels >= 3)
        issues.append(ValidationIssue::wrongChannelCount(channels, constants.channels.value_or(1)));
    checkFormat(issues, constants.formats, extension);
    return issues;
}

QList<ValidationIssue> formatOnly(const QSet<QString>& formats, const QString& extension)
{
    QList<ValidationIssue> issues;
    checkFormat(issues, formats, extension);
    return issues;
}

} // namespace SampleChecks
