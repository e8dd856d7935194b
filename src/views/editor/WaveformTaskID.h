#pragma once

#include <QUuid>

// What the shown waveform was loaded from: any change means the waveform must be loaded again.
struct WaveformTaskID {
    QUuid sampleID;
    qint64 contentVersion = 0;
    int editVersion = 0;
    // A file's first measurement finds it changed when it was, and drops its stale waveform.
    bool measured = false;

    bool operator==(const WaveformTaskID&) const = default;
};
