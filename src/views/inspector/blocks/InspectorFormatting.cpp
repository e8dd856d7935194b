/*
 * Turns a sample's state and durations in seconds into the texts and colours shown. Both duration
 * formats first pass isShowable(), which makes their casts to whole numbers valid, and then cut
 * off the remainder.
 */
#include "views/inspector/blocks/InspectorFormatting.h"

#include "platform/Printf.h"
#include "views/common/style/ColorNames.h"

#include <cmath>

namespace {

// Durations the formats can show: finite, not negative, and whole seconds that fit 64 bits.
// Anything else (a failed measurement) shows as unknown rather than as a wrapped number.
bool isShowable(double seconds)
{
    // Converting a double beyond the range of long long is undefined; 9.2e18 lies just under its
    // limit of about 9.22e18.
    return std::isfinite(seconds) && seconds >= 0 && seconds < 9.2e18;
}

const QString unknownDuration = QStringLiteral("--");

} // namespace

QString sampleStatusText(const Sample& sample)
{
    // The flag comes before the status: whatever status is stored, an unanalysed sample reads as
    // being analysed.
    if (!sample.isAnalyzed())
        return QStringLiteral("Analyzing...");
    switch (sample.status()) {
    case SampleStatus::notAnalyzed:
        return QStringLiteral("Unknown");
    case SampleStatus::valid:
        return QStringLiteral("Valid");
    case SampleStatus::validWithWarnings:
        return QStringLiteral("Valid (with warnings)");
    case SampleStatus::needsConversion:
        return QStringLiteral("Needs Conversion");
    // Leaves the switch for the return below, which also answers for a value outside the enum.
    // Without a default label, compilers can warn when a new status is not handled.
    case SampleStatus::invalid:
        break;
    }
    return QStringLiteral("Invalid");
}

QColor sampleStatusColor(const Sample& sample)
{
    switch (sample.status()) {
    case SampleStatus::notAnalyzed:
        return secondaryColor();
    case SampleStatus::valid:
        return colorFromName(QStringLiteral("green"));
    case SampleStatus::validWithWarnings:
        return colorFromName(QStringLiteral("blue"));
    case SampleStatus::needsConversion:
        return colorFromName(QStringLiteral("orange"));
    case SampleStatus::invalid:
        break;
    }
    return colorFromName(QStringLiteral("red"));
}

QString formatDuration(double seconds)
{
    if (!isShowable(seconds))
        return unknownDuration;
    const double whole = std::trunc(seconds);
    const auto wholeSeconds = static_cast<long long>(whole);
    // For 65.999 the fraction gives 99.9, cut to 99, so the text is "1:05.99" and not "1:06.00".
    const auto hundredths = static_cast<int>(std::trunc((seconds - whole) * 100));
    if (wholeSeconds < 60)
        return cformat("%lld.%02d s", wholeSeconds, hundredths);
    // There is no field for hours; the minutes simply run on past 59.
    return cformat("%lld:%02lld.%02d", wholeSeconds / 60, wholeSeconds % 60, hundredths);
}

QString formatShortDuration(double seconds)
{
    if (!isShowable(seconds))
        return unknownDuration;
    const auto wholeSeconds = static_cast<long long>(std::trunc(seconds));
    // 59.9 is cut to 59 and reads "59 s"; from 60 on the form with minutes is used.
    if (wholeSeconds < 60)
        return cformat("%lld s", wholeSeconds);
    return cformat("%lld:%02lld", wholeSeconds / 60, wholeSeconds % 60);
}
