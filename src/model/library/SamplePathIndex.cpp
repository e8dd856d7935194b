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
        byHash_.clear();
        byHash_.reserve(size_t(samples.size()));
        for (int row = 0; row < samples.size(); ++row)
            if (samples[row])
                byHash_.push_back({qHash(samples[row]->url()), row});
        std::sort(byHash_.begin(), byHash_.end(), [](const Entry& a, const Entry& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.row < b.row;
        });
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
    for (const QString& path : paths)
        if (const int row = firstRowAt(samples, path); row >= 0)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    found.reserve(qsizetype(rows.size()));
    for (const int row : rows)
        found.append(samples[row]);
    return found;
}

SamplePtr SamplePathIndex::sampleAt(const QString& path)
{
    const QList<SamplePtr>& samples = current();
    const int row = firstRowAt(samples, path);
    return row < 0 ? SamplePtr() : samples[row];
}

int SamplePathIndex::firstRowAt(const QList<SamplePtr>& samples, const QString& path) const
{
    const size_t hash = qHash(path);
    auto entry = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                                  [](const Entry& each, size_t value) { return each.hash < value; });
    for (; entry != byHash_.end() && entry->hash == hash; ++entry)
        if (samples[entry->row]->url() == path)
            return entry->row;
    return -1;
}
