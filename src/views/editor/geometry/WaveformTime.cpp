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
    // "%lld:%02lld.%03d" by hand: the editor's readout asks at every frame while playing.
    char text[32];
    char* end = text + sizeof text;
    char* at = end;
    auto digits = [&at](long long value, int width) {
        do {
            *--at = char('0' + value % 10);
            value /= 10;
            --width;
        } while (value > 0 || width > 0);
    };
    digits(milliseconds, 3);
    *--at = '.';
    digits(rest, 2);
    *--at = ':';
    digits(minutes, 1);
    return QString::fromLatin1(at, end - at);
}

namespace {

// Whole seconds of a time in minutes and seconds, bounded like formatWaveformTime.
long long wholeSeconds(double seconds)
{
    constexpr double longest = 1e15;
    return static_cast<long long>(std::isfinite(seconds) && seconds > 0 ? std::min(seconds, longest) : 0.0);
}

} // namespace

QString formatWindowDuration(double seconds)
{
    if (!(seconds >= 1))
        return cformat("%.0fms", seconds * 1000);
    if (seconds < 10)
        return cformat("%.2fs", seconds);
    if (seconds < 60)
        return cformat("%.1fs", seconds);
    const long long whole = wholeSeconds(seconds);
    return cformat("%lldm %llds", whole / 60, whole % 60);
}

QString formatSliceDuration(double seconds)
{
    if (!(seconds >= 1))
        return cformat("%.0fms", seconds * 1000);
    if (seconds < 60)
        return cformat("%.2fs", seconds);
    const long long minutes = wholeSeconds(seconds) / 60;
    return cformat("%lld:%05.2f", minutes, std::fmod(std::min(seconds, 1e15), 60.0));
}
