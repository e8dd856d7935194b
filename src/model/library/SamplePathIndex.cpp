#include "model/library/SamplePathIndex.h"

#include "model/library/SampleLibrary.h"

#include <algorithm>
#include <bit>
#include <vector>

const QList<SamplePtr>& SamplePathIndex::current()
{
    const QList<SamplePtr>& samples = library_.samples();
    if (built_ && samplesRevision_ == library_.samplesRevision() && urlRevision_ == Sample::urlRevision())
        return samples;
    built_ = true;
    samplesRevision_ = library_.samplesRevision();
    urlRevision_ = Sample::urlRevision();
    const size_t capacity = std::bit_ceil(size_t(samples.size()) * 2 + 2);
    slots_.assign(capacity, Slot{0, -1});
    const size_t mask = capacity - 1;
    // The samples lie scattered over the heap and their slots over the table: each sample's hash
    // is asked for some rows ahead, then its home slot, so that the reads wait on memory together.
    constexpr int hashAhead = 16;
    constexpr int slotAhead = 8;
    const int count = int(samples.size());
    for (int row = 0; row < count; ++row) {
        if (row + hashAhead < count && samples[row + hashAhead])
            samples[row + hashAhead]->fetchUrlHashAhead();
        if (row + slotAhead < count && samples[row + slotAhead])
            __builtin_prefetch(&slots_[samples[row + slotAhead]->urlHash() & mask], 1);
        if (!samples[row])
            continue;
        const quint32 hash = samples[row]->urlHash();
        size_t slot = hash & mask;
        while (slots_[slot].row >= 0)
            slot = (slot + 1) & mask;
        slots_[slot] = {hash, row};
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
    const quint32 hash = Sample::urlHashOf(path);
    const size_t mask = slots_.size() - 1;
    int first = -1;
    for (size_t slot = hash & mask; slots_[slot].row >= 0; slot = (slot + 1) & mask) {
        const Slot& each = slots_[slot];
        if (each.hash == hash && (first < 0 || each.row < first) && samples[each.row]->url() == path)
            first = each.row;
    }
    return first;
}
