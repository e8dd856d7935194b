/*
 * Looks samples up by path through a hash from path to row, kept between calls. It is rebuilt when
 * the library, its tree revision, or the address or length of its sample list differs from the
 * last build.
 */
#include "views/browser/filtering/SamplePathIndex.h"

#include <algorithm>
#include <vector>

QList<SamplePtr> SamplePathIndex::samplesWithPaths(const SampleLibrary& library, const QSet<QString>& paths)
{
    QList<SamplePtr> found;
    if (paths.isEmpty())
        return found;
    const QList<SamplePtr>& samples = library.samples();
    if (library_ != &library || treeRevision_ != library.treeRevision() || samples_ != samples.constData()
        || sampleCount_ != samples.size()) {
        library_ = &library;
        treeRevision_ = library.treeRevision();
        samples_ = samples.constData();
        sampleCount_ = samples.size();
        rowOfPath_.clear();
        rowOfPath_.reserve(samples.size());
        // Null samples get no row, and a path already present keeps its earlier row.
        for (int row = 0; row < samples.size(); ++row)
            if (samples[row] && !rowOfPath_.contains(samples[row]->url()))
                rowOfPath_.insert(samples[row]->url(), row);
    }
    std::vector<int> rows;
    rows.reserve(size_t(std::min(paths.size(), samples.size())));
    for (const QString& path : paths) {
        const auto row = rowOfPath_.constFind(path);
        if (row != rowOfPath_.cend())
            rows.push_back(row.value());
    }
    // A set has no order of its own, so sorting restores the library's: rows 7, 2, 5 become 2, 5,
    // 7.
    std::sort(rows.begin(), rows.end());
    found.reserve(qsizetype(rows.size()));
    for (const int row : rows)
        found.append(samples[row]);
    return found;
}
