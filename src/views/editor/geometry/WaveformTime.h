#pragma once

#include <QString>

// "1:15.500": whole minutes, seconds within the minute and truncated milliseconds. Defined for
// every input: negative, NaN and infinite times read as 0:00.000, and the minutes stop growing
// long before an integer could overflow.
QString formatWaveformTime(double seconds);

// The visible window's length: "500ms", "2.50s", "12.3s", "1m 30s".
QString formatWindowDuration(double seconds);

// A slice's length: "250ms", "2.50s", "1:15.50". A negative length (a cue point beyond the end)
// reads in milliseconds.
QString formatSliceDuration(double seconds);
