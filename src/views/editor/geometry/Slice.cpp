#include "views/editor/geometry/Slice.h"

namespace {

// Slices shorter than this at the start are not worth a slice of their own.
constexpr double introThreshold = 0.01;

double startOf(const CuePoint& cue)
{
    return cue.timePosition.value_or(0.0);
}

} // namespace

QList<Slice> computeSlices(const QList<CuePoint>& cuePoints, double duration)
{
    QList<Slice> slices;
    if (!(duration > 0) || cuePoints.isEmpty())
        return slices;
    const double first = startOf(cuePoints.first());
    if (first > introThreshold)
        slices.append(Slice{0, 0.0, first, QStringLiteral("Intro"), std::nullopt});
    for (int i = 0; i < cuePoints.size(); ++i) {
        const CuePoint& cue = cuePoints[i];
        // A following cue without a time reads as the end, not as 0.
        const double end = i + 1 < cuePoints.size() ? cuePoints[i + 1].timePosition.value_or(duration) : duration;
        const QString label = cue.label ? *cue.label : QStringLiteral("Slice %1").arg(i + 1);
        slices.append(Slice{int(slices.size()), startOf(cue), end, label, i});
    }
    return slices;
}
