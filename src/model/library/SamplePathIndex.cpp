#include "model/library/SamplePathIndex.h"

#include "model/library/SampleLibrary.h"

#include <algorithm>
#include <vector>

const QList<SamplePtr>& SamplePathIndex::current()
{
    const QList<SamplePtr>& samples = library_.samples();
    if (treeRevision_ != library_.treeRevision() || urlRevision_ != Sample::urlRevision()
        || samples_ != samples.constData() || sampleCount_ != samples.size()) {
        treeRevision_ = library_.treeRevision();
        urlRevision_ = Sample::urlRevision();
        samples_ = samples.constData();
        sampleCount_ = samples.size();
        rowOfPath_.clear();
        rowOfPath_.reserve(samples.size());
        // From the end, so that the first of two samples at one path is the one kept, with one
        // lookup a sample.
        for (int row = int(samples.size()) - 1; row >= 0; --row)
            if (samples[row])
                rowOfPath_.insert(samples[row]->url(), row);
    }
    return samples;
}

QList<SamplePtr> SamplePathIndex::samplesWithPaths(const QSet<QString>& paths)
{
    QList<SamplePtr> found;
    if (paths.isEmpty())
        return found;
    const QList<SamplePtr>& samples = current();
    std::vector<int> rows;
    rows.reserve(size_t(std::min(paths.size(), samples.size())));
    for (const QString& path : paths) {
        const auto row = rowOfPath_.constFind(path);
        if (row != rowOfPath_.cend())
            rows.push_back(row.value());
    }
    std::sort(rows.begin(), rows.end());
    found.reserve(qsizetype(rows.size()));
    for (const int row : rows)
        found.append(samples[row]);
    return found;
}

SamplePtr SamplePathIndex::sampleAt(const QString& path)
{
    const QList<SamplePtr>& samples = current();
    const auto row = rowOfPath_.constFind(path);
    return row == rowOfPath_.cend() ? SamplePtr() : samples[row.value()];
}
