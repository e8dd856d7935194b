#pragma once

#include "model/library/Sample.h"

#include <QColor>
#include <QString>

// The texts every inspector shows for a sample's standing and for durations.

// "Analyzing...", "Unknown", "Valid", "Valid (with warnings)", "Needs Conversion" or "Invalid".
QString sampleStatusText(const Sample& sample);
// The colour of the sample's verdict; it does not wait for the analysis flag.
QColor sampleStatusColor(const Sample& sample);

// "5.25 s", "1:01.25", "62:05.50": truncated to hundredths, never rounded.
QString formatDuration(double seconds);
// "42 s", "2:05", "62:05": truncated to whole seconds.
QString formatShortDuration(double seconds);
