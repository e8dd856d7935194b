#pragma once

#include "model/library/Sample.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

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
    // The first row whose sample is at the path, or -1.
    int firstRowAt(const QList<SamplePtr>& samples, const QString& path) const;

    // Sorted by hash, then row: at 100,000 samples one sort costs about half of a hash table's
    // inserts, whose probes compare whole paths that differ only at their end.
    struct Entry {
        size_t hash;
        int row;
    };

    const SampleLibrary& library_;
    quint64 treeRevision_ = 0;
    quint64 urlRevision_ = 0;
    const SamplePtr* samples_ = nullptr;
    qsizetype sampleCount_ = -1;
    std::vector<Entry> byHash_;
};
