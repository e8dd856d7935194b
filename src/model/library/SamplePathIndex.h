#pragma once

#include "model/library/Sample.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class SampleLibrary;

// A library's samples by path, so that the samples at given paths are found by looking up those
// paths rather than comparing the path of every sample. Made again when the library's sample
// list or tree is another, or once any sample's path changed (a move or rename keeps the list).
// Main thread only.
class SamplePathIndex {
public:
    explicit SamplePathIndex(const SampleLibrary& library) : library_(library) {}
    SamplePathIndex(const SamplePathIndex&) = delete;
    SamplePathIndex& operator=(const SamplePathIndex&) = delete;

    // The library's samples whose path is in the set, in the library's order. Should two
    // samples share a path, the first one stands for it.
    QList<SamplePtr> samplesWithPaths(const QSet<QString>& paths);
    // The sample at the path, the first should two share it; none if no sample is there.
    SamplePtr sampleAt(const QString& path);

private:
    const QList<SamplePtr>& current();

    const SampleLibrary& library_;
    quint64 treeRevision_ = 0;
    quint64 urlRevision_ = 0;
    const SamplePtr* samples_ = nullptr;
    qsizetype sampleCount_ = -1;
    QHash<QString, int> rowOfPath_;
};
