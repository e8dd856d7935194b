#pragma once

#include <functional>

// "Reset All Data...": removes the whole user-defaults domain, deletes the analysis and
// waveform cache folders, then, from the event loop and one after the other, empties the
// metadata store, the analysis cache and the waveform cache in memory. Returns before the
// in-memory stores are cleared. Main thread.
struct DataReset {
    std::function<void()> clearMetadata;
    std::function<void()> clearAnalysisCache;
    std::function<void()> clearWaveformCache;

    // The process's shared stores.
    static DataReset sharedStores();

    void run() const;
};
