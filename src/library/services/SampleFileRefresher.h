#pragma once

#include "model/library/Sample.h"
#include "model/rules/CollectionType.h"

#include <qcoro/qcorotask.h>

class AudioAnalyzer;
class WaveformGenerator;

// Brings what the library knows of a sample's file up to date after the file was rewritten in
// place (the editor's saves), so that the views, a rescan and the next start all agree with the
// file: the stale analysis-cache entry goes and a new measurement takes its place, the stale
// waveforms leave the memory and disk caches and the list's one is made again, and the sample
// takes the new values. Main thread; the file work runs off it.
class SampleFileRefresher {
public:
    enum class Change { audio, cuePoints };

    SampleFileRefresher(AudioAnalyzer& analyzer, WaveformGenerator& waveforms);

    // Returns once the sample shows the file as it is now. A file that cannot be measured any
    // more is published as such, and has no cache entry left.
    QCoro::Task<> refresh(SamplePtr sample, CollectionType collectionType, Change change);

private:
    AudioAnalyzer& analyzer_;
    WaveformGenerator& waveforms_;
};
