#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// A library's samples by path, so that the samples of a filter's paths are found by looking up
// those paths rather than hashing the path of every sample. Made again when the library or its
// sample list is another. Main thread only.
class SamplePathIndex {
public:
    // The library's samples whose path is in the set, in the library's order. Should two
    // samples share a path, the first one stands for it.
    QList<SamplePtr> samplesWithPaths(const SampleLibrary& library, const QSet<QString>& paths);

private:
    const SampleLibrary* library_ = nullptr;
    quint64 treeRevision_ = 0;
    const SamplePtr* samples_ = nullptr;
    qsizetype sampleCount_ = -1;
    QHash<QString, int> rowOfPath_;
};
