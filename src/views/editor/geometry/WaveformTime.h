#pragma once

#include <QString>

// "1:15.500": whole minutes, seconds within the minute and truncated milliseconds. Defined for
// every input: negative, NaN and infinite times read as 0:00.000, and the minutes stop growing
// long before an integer could overflow.
QString formatWaveformTime(double seconds);
