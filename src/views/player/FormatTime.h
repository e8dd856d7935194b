#pragma once

#include <QString>

// A playback time as "m:ss": whole seconds truncated, minutes unpadded and without an hour
// field (3725 s is "62:05").
QString formatTime(double seconds);
