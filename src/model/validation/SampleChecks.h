#pragma once

#include "model/validation/ValidationIssue.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The checks every built-in module's validateSample answers with; each module supplies only
// its constants. Issues come in a fixed order: rate, bit depth, channels, duration, format.
namespace SampleChecks {

// Every member has its own default, so a module names only the values it has.
struct Constants {
    std::optional<double> sampleRate = {};
    std::optional<int> bitDepth = {};
    std::optional<int> channels = {};
    std::optional<double> maxDuration = {};
    bool maxDurationIsHardLimit = false;
    QSet<QString> formats = {}; // lower-case extensions
};

// A rate this close to the expected one (in hertz, bounds included) passes.
inline constexpr double sampleRateTolerance = 1.0;

QList<ValidationIssue> standard(const Constants& constants, int bitDepth, int channels,
                                const QString& extension, double sampleRate, double duration);

// The stated rate or 22050 Hz, and one or two channels; issues name the stated rate and channels.
QList<ValidationIssue> erica(const Constants& constants, int bitDepth, int channels,
                             const QString& extension, double sampleRate, double duration);

QList<ValidationIssue> formatOnly(const QSet<QString>& formats, const QString& extension);

} // namespace SampleChecks
