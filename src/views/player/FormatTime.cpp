/*
 * Turns seconds into text by integer division: 59.9 gives "0:59".
 */
#include "views/player/FormatTime.h"

#include "platform/Printf.h"

QString formatTime(double seconds)
{
    const auto whole = static_cast<long long>(seconds);
    return cformat("%lld:%02lld", whole / 60, whole % 60);
}
