#include "views/editor/geometry/WaveformTime.h"

#include "platform/Printf.h"

#include <algorithm>
#include <cmath>

QString formatWaveformTime(double seconds)
{
    // Casting a value beyond the integer range is undefined, so the time is bounded first.
    constexpr double longest = 1e15;
    const double t = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, longest) : 0.0;
    const auto whole = static_cast<long long>(t);
    const long long minutes = whole / 60;
    const long long rest = whole - 60 * minutes;
    const int milliseconds = static_cast<int>((t - static_cast<double>(whole)) * 1000);
    return cformat("%lld:%02lld.%03d", minutes, rest, milliseconds);
}
