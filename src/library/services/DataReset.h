#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

// "Reset All Data...": removes the whole user-defaults domain, deletes the analysis and
// waveform cache folders off the main thread (a cache of many files takes a while), then, from
// the event loop and one after the other, empties the metadata store, the analysis cache and
// the waveform cache in memory. The task ends before the in-memory stores are cleared. Started
// on the main thread.
struct DataReset {
    std::function<void()> clearMetadata;
    std::function<void()> clearAnalysisCache;
    std::function<void()> clearWaveformCache;

    // The process's shared stores.
    static DataReset sharedStores();

    QCoro::Task<> run() const;
};
