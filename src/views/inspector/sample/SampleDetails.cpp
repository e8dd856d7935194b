/*
 * Takes a snapshot of a sample as ready-made texts and rows, so a view can show it or compare it
 * with an earlier one without asking the sample again. Values the sample does not have yield no
 * row, so the number of rows varies from sample to sample.
 */
#include "views/inspector/sample/SampleDetails.h"

#include "platform/ByteCountFormatter.h"
#include "platform/Printf.h"
#include "views/inspector/blocks/InspectorFormatting.h"

#include <cmath>

QString peakLevelText(double decibels)
{
    if (decibels <= -60.0)
        return QStringLiteral("-\u221E dB");
    return cformat("%.1f dB", decibels);
}

QString channelText(int channels)
{
    switch (channels) {
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    default:
        return QString::number(channels);
    }
}

SampleDetails SampleDetails::of(const Sample& sample)
{
    SampleDetails details;
    details.statusIcon = sample.statusIcon();
    details.statusColor = sampleStatusColor(sample);
    details.statusText = sampleStatusText(sample);
    // A sample without a verdict still gets its status icon and text; both message lists stay
    // empty.
    if (const auto& verdict = sample.validation()) {
        for (const ValidationIssue& issue : verdict->errors())
            details.errors.append(issue.message());
        for (const ValidationIssue& issue : verdict->warnings())
            details.warnings.append(issue.message());
    }

    details.showsAudio = sample.isAnalyzed();
    if (details.showsAudio) {
        // The rate is cut to whole hertz, so 44100.7 reads "44100 Hz". The checks come before the
        // cast because converting a non-finite or too large double to long long is undefined;
        // 9.2e18 lies just under that type's limit.
        if (const auto rate = sample.sampleRate(); rate && std::isfinite(*rate) && std::abs(*rate) < 9.2e18)
            details.audioRows.append({QStringLiteral("Sample Rate"),
                                      QString::number(static_cast<long long>(std::trunc(*rate))) + QStringLiteral(" Hz")});
        if (const auto bits = sample.bitDepth())
            details.audioRows.append({QStringLiteral("Bit Depth"), QString::number(*bits) + QStringLiteral("-bit")});
        if (const auto channels = sample.channelCount())
            details.audioRows.append({QStringLiteral("Channels"), channelText(*channels)});
        if (const auto duration = sample.duration())
            details.audioRows.append({QStringLiteral("Duration"), formatDuration(*duration)});
        if (!sample.cuePoints().isEmpty())
            details.audioRows.append({QStringLiteral("Cue Points"), QString::number(sample.cuePoints().size())});

        // Nested in the audio branch, so showsAnalysis is never true without showsAudio.
        if (const auto& pitch = sample.pitchAnalysis()) {
            details.showsAnalysis = true;
            details.analysisRows.append({QStringLiteral("Peak Level"), peakLevelText(pitch->peakLoudnessDB)});
            // The pitch row is left out when there is no note to show, while the peak level is
            // shown for every pitch analysis.
            if (const auto note = pitch->noteDisplay())
                details.analysisRows.append({QStringLiteral("Initial Pitch"), *note});
        }
    }
    if (const auto size = sample.fileSize())
        details.sizeText = formatFileSize(*size);
    details.path = sample.url();
    return details;
}
