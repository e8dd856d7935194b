#pragma once

#include <QUuid>

// What the shown waveform was loaded from: any change means the waveform must be loaded again.
struct WaveformTaskID {
    QUuid sampleID;
    qint64 contentVersion = 0;
    int editVersion = 0;

    bool operator==(const WaveformTaskID&) const = default;
};
