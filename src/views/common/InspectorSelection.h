#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"

#include <QList>

// What the inspector shows: a library, a folder, one sample, several samples, or nothing.
// Two selections are equal when they are the same case naming the same libraries and samples
// (by id) or the same folder node (a rescan replaces nodes, and a replaced one is news).
struct InspectorSelection {
    enum class Kind { none, library, folder, sample, multipleSamples };

    Kind kind = Kind::none;
    SampleLibraryPtr library;
    FileSystemItemPtr folder;
    SamplePtr sample;
    QList<SamplePtr> samples;

    static InspectorSelection none() { return {}; }
    static InspectorSelection ofLibrary(const SampleLibraryPtr& library) { return {Kind::library, library, {}, {}, {}}; }
    static InspectorSelection ofFolder(const FileSystemItemPtr& folder) { return {Kind::folder, {}, folder, {}, {}}; }
    static InspectorSelection ofSample(const SamplePtr& sample) { return {Kind::sample, {}, {}, sample, {}}; }
    static InspectorSelection ofSamples(const QList<SamplePtr>& samples) { return {Kind::multipleSamples, {}, {}, {}, samples}; }

    bool operator==(const InspectorSelection& other) const;
};
