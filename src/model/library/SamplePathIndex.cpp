#include "model/library/SamplePathIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

void SamplePathIndex::current(const QList<SamplePtr>& samples, quint64 revision)
{
    // A sample kept out of the table that has since joined is let in by making it again.
    const auto joined = [&](qint32 row) { return follows(*samples[row]); };
    if (built_ && samplesRevision_ == revision && std::none_of(unfollowedRows_.begin(), unfollowedRows_.end(), joined)) {
        const quint64 pathChanges = sink_.pathLog().count();
        if (pathChanges == pathChanges_ || patch(samples, pathChanges))
            return;
    }
    build(samples, revision);
}

void SamplePathIndex::build(const QList<SamplePtr>& samples, quint64 revision)
{
    built_ = true;
    samplesRevision_ = revision;
    // Taken before the hashes are read: a change recorded meanwhile is followed again later,
    // which finds its sample already at the new hash and leaves it.
    pathChanges_ = sink_.pathLog().count();
    unfollowedRows_.clear();
    const size_t capacity = std::bit_ceil(size_t(samples.size()) * 2 + 2);
    slots_.assign(capacity, Slot{0, -1});
    const size_t mask = capacity - 1;
    // The samples lie scattered over the heap and their slots over the table: each sample's hash
    // is asked for some rows ahead, then its home slot, so that the reads wait on memory together.
    constexpr int hashAhead = 48;
    constexpr int slotAhead = 16;
    const int count = int(samples.size());
    for (int row = 0; row < count; ++row) {
        if (row + hashAhead < count && samples[row + hashAhead])
            samples[row + hashAhead]->fetchUrlHashAhead();
        if (row + slotAhead < count && samples[row + slotAhead])
            __builtin_prefetch(&slots_[samples[row + slotAhead]->urlHash() & mask], 1);
        if (!samples[row])
            continue;
        if (!follows(*samples[row])) {
            unfollowedRows_.push_back(row);
            continue;
        }
        const quint32 hash = samples[row]->urlHash();
        size_t slot = hash & mask;
        while (slots_[slot].row >= 0)
            slot = (slot + 1) & mask;
        slots_[slot] = {hash, row};
    }
}

bool SamplePathIndex::patch(const QList<SamplePtr>& samples, quint64 pathChanges)
{
    // A change costs a few reads of the table and the list, each waited for in turn; a rebuild's
    // rows wait on memory together, some tens of them at once: past a small share of the rows,
    // making it again is cheaper.
    if (pathChanges - pathChanges_ > followLimit(samples.size()))
        return false;
    changes_.clear();
    if (!sink_.pathLog().read(pathChanges_, pathChanges, changes_))
        return false;
    pathChanges_ = pathChanges;
    const size_t mask = slots_.size() - 1;
    for (const SamplePathLog::Change& change : changes_) {
        if (change.oldHash == change.newHash && !change.left)
            continue;
        // Every row of the sample sits at its old hash (a sample listed twice has two). Those not
        // listed, or gone, match no row: the list keeps its samples alive, so a row's address was
        // no other sample's while the index followed the log.
        size_t slot = change.oldHash & mask;
        while (slots_[slot].row >= 0) {
            const Slot each = slots_[slot];
            if (each.hash != change.oldHash || samples[each.row].get() != change.sample) {
                slot = (slot + 1) & mask;
                continue;
            }
            // The slot's run closes up over it; the next one to look at is now here.
            erase(slot);
            if (change.left)
                unfollowedRows_.push_back(each.row);
            else
                insert(change.newHash, each.row);
        }
    }
    return true;
}

void SamplePathIndex::listReplaced(const QList<SamplePtr>& previous, quint64 previousRevision,
                                   const QList<SamplePtr>& samples, quint64 revision)
{
    if (!built_ || samplesRevision_ != previousRevision)
        return;
    // Left as it is, it is made again at the next lookup.
    built_ = false;
    if (slots_.size() < size_t(samples.size()) * 2 + 2)
        return;
    // The log's changes are followed on the rows they were made for, so that each replaced row's
    // slot is found at its sample's hash.
    const quint64 pathChanges = sink_.pathLog().count();
    if (pathChanges != pathChanges_ && !patch(previous, pathChanges))
        return;
    // Rows kept out of the table would each have to be found in the new list.
    if (!unfollowedRows_.empty() || !compare(previous, samples))
        return;
    const size_t mask = slots_.size() - 1;
    // Every row of the old list is taken out before any of the new one is put in: their numbers
    // are alike.
    const auto takeOut = [&](qint32 row) {
        if (!previous.at(row))
            return true;
        // With the log followed, its slot holds the hash it has now; should its path have
        // changed since, the slot is not found here and the index is made again.
        size_t slot = previous.at(row)->urlHash() & mask;
        while (slots_[slot].row >= 0 && slots_[slot].row != row)
            slot = (slot + 1) & mask;
        if (slots_[slot].row < 0)
            return false;
        erase(slot);
        return true;
    };
    for (const qint32 row : removedRows_)
        if (!takeOut(row))
            return;
    for (const Move& move : movedRows_)
        if (!takeOut(move.from))
            return;
    // Too many kept rows moved to take each out and put it back: they move by what was added and
    // removed before them, in one read of the table in order.
    if (movedRows_.empty() && shifts_.size() == 1) {
        // Rows added or removed at one place: no search, and free slots (-1) stay free.
        const Shift only = shifts_.front();
        for (Slot& slot : slots_)
            slot.row += slot.row >= only.from ? only.by : 0;
    } else if (movedRows_.empty() && !shifts_.empty()) {
        for (Slot& slot : slots_) {
            if (slot.row < 0 || slot.row < shifts_.front().from)
                continue;
            const auto shift = std::upper_bound(shifts_.begin(), shifts_.end(), slot.row,
                                                [](qint32 row, const Shift& each) { return row < each.from; });
            slot.row += std::prev(shift)->by;
        }
    }
    for (const Move& move : movedRows_)
        if (samples.at(move.to))
            insert(samples.at(move.to)->urlHash(), move.to);
    for (const qint32 row : addedRows_) {
        if (!samples.at(row))
            continue;
        if (follows(*samples.at(row)))
            insert(samples.at(row)->urlHash(), row);
        else
            unfollowedRows_.push_back(row);
    }
    built_ = true;
    samplesRevision_ = revision;
}

namespace {

// How many rows from the start of both lists hold the same samples, in whole blocks: equal bytes
// are the same pointer, and comparing blocks whole reads as fast as memory does, where the walk
// row by row waits on each row's comparison.
constexpr qsizetype sameRowsBlock = 64;

qsizetype sameRowsAhead(const SamplePtr* a, const SamplePtr* b, qsizetype rows)
{
    qsizetype same = 0;
    while (same + sameRowsBlock <= rows
           && std::memcmp(static_cast<const void*>(a + same), static_cast<const void*>(b + same),
                          sizeof(SamplePtr) * sameRowsBlock)
                  == 0)
        same += sameRowsBlock;
    return same;
}

} // namespace

bool SamplePathIndex::compare(const QList<SamplePtr>& previous, const QList<SamplePtr>& samples)
{
    // Rows that differ are told apart from rows added or removed by finding the other list's
    // sample a few rows ahead; past that they count as one removed and one added.
    constexpr qsizetype lookAhead = 16;
    const size_t limit = followLimit(samples.size());
    const qsizetype previousCount = previous.size();
    const qsizetype count = samples.size();
    removedRows_.clear();
    addedRows_.clear();
    shifts_.clear();
    movedRows_.clear();
    bool fewMoved = true;
    qint32 by = 0;
    qsizetype was = 0;
    qsizetype row = 0;
    qsizetype nextBlock = 0;
    while (was < previousCount && row < count) {
        if (previous.at(was).get() == samples.at(row).get()) {
            if (qint32(row - was) != by) {
                by = qint32(row - was);
                shifts_.push_back({qint32(was), by});
            }
            if (by != 0 && fewMoved) {
                fewMoved = movedRows_.size() < limit;
                if (fewMoved)
                    movedRows_.push_back({qint32(was), qint32(row)});
                else
                    movedRows_.clear();
            }
            ++was;
            ++row;
            if ((by == 0 || !fewMoved) && was >= nextBlock) {
                // No row of the run ahead needs a note: passed over a block at a time. A block that
                // differs is walked row by row before blocks are tried again.
                const qsizetype same = sameRowsAhead(previous.constData() + was, samples.constData() + row,
                                                     std::min(previousCount - was, count - row));
                was += same;
                row += same;
                nextBlock = was + sameRowsBlock;
            }
            continue;
        }
        qsizetype removed = 1;
        qsizetype added = 1;
        for (qsizetype ahead = 1; ahead <= lookAhead; ++ahead) {
            if (row + ahead < count && samples.at(row + ahead).get() == previous.at(was).get()) {
                removed = 0;
                added = ahead;
                break;
            }
            if (was + ahead < previousCount && previous.at(was + ahead).get() == samples.at(row).get()) {
                removed = ahead;
                added = 0;
                break;
            }
        }
        if (removedRows_.size() + addedRows_.size() + size_t(removed + added) > limit)
            return false;
        for (; removed > 0; --removed)
            removedRows_.push_back(qint32(was++));
        for (; added > 0; --added)
            addedRows_.push_back(qint32(row++));
    }
    if (removedRows_.size() + addedRows_.size() + size_t(previousCount - was) + size_t(count - row) > limit)
        return false;
    for (; was < previousCount; ++was)
        removedRows_.push_back(qint32(was));
    for (; row < count; ++row)
        addedRows_.push_back(qint32(row));
    if (removedRows_.size() + addedRows_.size() + movedRows_.size() > limit)
        movedRows_.clear();
    return true;
}

void SamplePathIndex::insert(quint32 hash, qint32 row)
{
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    while (slots_[slot].row >= 0)
        slot = (slot + 1) & mask;
    slots_[slot] = {hash, row};
}

void SamplePathIndex::erase(size_t slot)
{
    // Backward shift: each later slot of the run that may sit nearer its home takes the hole, so
    // that every run still holds all the rows of the hashes homed in it.
    const size_t mask = slots_.size() - 1;
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; slots_[next].row >= 0; next = (next + 1) & mask) {
        const size_t home = slots_[next].hash & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole].row = -1;
}

QList<SamplePtr> SamplePathIndex::samplesWithPaths(const QList<SamplePtr>& samples, quint64 revision,
                                                   const QSet<QString>& paths)
{
    QList<SamplePtr> found;
    if (paths.isEmpty())
        return found;
    current(samples, revision);
    std::vector<int> rows;
    rows.reserve(size_t(std::min(paths.size(), samples.size())));
    for (const QString& path : paths)
        if (const int row = firstRowAt(samples, path); row >= 0)
            rows.push_back(row);
    // One pass over the rows out of the table, rather than one for each path.
    for (const qint32 row : unfollowedRows_)
        if (paths.contains(samples[row]->url()))
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    found.reserve(qsizetype(rows.size()));
    if (unfollowedRows_.empty()) {
        for (const int row : rows)
            found.append(samples[row]);
        return found;
    }
    // A path may now have a row from both: the first stands for it.
    QSet<QString> seen;
    for (const int row : rows) {
        if (!seen.contains(samples[row]->url())) {
            seen.insert(samples[row]->url());
            found.append(samples[row]);
        }
    }
    return found;
}

SamplePtr SamplePathIndex::sampleAt(const QList<SamplePtr>& samples, quint64 revision, const QString& path)
{
    current(samples, revision);
    int row = firstRowAt(samples, path);
    const quint32 hash = Sample::urlHashOf(path);
    for (const qint32 each : unfollowedRows_)
        if ((row < 0 || each < row) && samples[each]->urlHash() == hash && samples[each]->url() == path)
            row = each;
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
