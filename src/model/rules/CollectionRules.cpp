/*
 * Answers the questions modules share from the constants each one passes to the constructor:
 * conversion format, sample check and file name check. The last two are virtual, and a subclass
 * may replace them.
 */
#include "model/rules/CollectionRules.h"

ConversionTarget CollectionSpec::conversionTarget() const
{
    // A stated value wins over the conversion default: Digitakt states one channel and gets mono,
    // while Blackbox states no bit depth and gets its default of 24.
    const SampleChecks::Constants& stated = constants_.sample;
    const ConversionDefaults& open = constants_.conversion;
    return {stated.sampleRate.value_or(open.sampleRate), stated.bitDepth.value_or(open.bitDepth),
            stated.channels.value_or(open.channels),
            stated.maxDuration ? stated.maxDuration : open.maxDuration, open.isFloat};
}

QList<ValidationIssue> CollectionSpec::validateSample(int bitDepth, int channels,
                                                      const QString& extension, double sampleRate,
                                                      double duration) const
{
    if (constants_.checksFormatOnly)
        return SampleChecks::formatOnly(constants_.sample.formats, extension);
    return SampleChecks::standard(constants_.sample, bitDepth, channels, extension, sampleRate,
                                  duration);
}

QList<ValidationIssue> CollectionSpec::validateFilename(const QString& /*filename*/,
                                                        const QString& /*relativePath*/) const
{
    return {};
}
