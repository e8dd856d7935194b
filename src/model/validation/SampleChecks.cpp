#include "model/validation/SampleChecks.h"

#include <cmath>

namespace SampleChecks {
namespace {

bool rateMatches(double actual, double expected)
{
    return std::fabs(actual - expected) <= sampleRateTolerance;
}

void checkFormat(QList<ValidationIssue>& issues, const QSet<QString>& formats, const QString& extension)
{
    if (!formats.contains(extension.toLower()))
        issues.append(ValidationIssue::wrongFormat(extension, formats));
}

} // namespace

QList<ValidationIssue> standard(const Constants& constants, int bitDepth, int channels,
                                const QString& extension, double sampleRate, double duration)
{
    QList<ValidationIssue> issues;
    if (constants.sampleRate && !rateMatches(sampleRate, *constants.sampleRate))
        issues.append(ValidationIssue::wrongSampleRate(sampleRate, *constants.sampleRate));
    if (constants.bitDepth && bitDepth != *constants.bitDepth)
        issues.append(ValidationIssue::wrongBitDepth(bitDepth, *constants.bitDepth));
    if (constants.channels && channels != *constants.channels)
        issues.append(ValidationIssue::wrongChannelCount(channels, *constants.channels));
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
