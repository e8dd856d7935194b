#pragma once

#include "model/library/Sample.h"
#include "model/library/SamplePathLog.h"
#include "model/library/TreeChangeSink.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

// A library's samples by path, so that the samples at given paths are found by looking up those
// paths rather than comparing the path of every sample. After paths changed (a move or rename
// keeps the list) the moved samples' slots are moved, as the library's SamplePathLog tells of
// them. Only samples that report to the library's sink record there: any other one listed (not
// joined yet, or joined elsewhere) is kept out of the table and its path read at each lookup,
// until a remake finds it joined. When the library's list is another, the samples added and
// removed are, and the rows of those it kept are moved; unless so many changed that making it
// again reads less. Made from the hashes the samples keep of their paths, it reads no path: at
// 100,000 samples that takes a few milliseconds, where hashing and sorting the paths held the
// main thread for tens; reading each sample's hash is most of it. Every call names the list it
// indexes and that list's revision (a number that changes whenever another list is given). Main
// thread only.
class SamplePathIndex {
public:
    // `sink` is the library's, and outlives the index.
    explicit SamplePathIndex(const TreeChangeSink& sink) : sink_(sink) {}
    SamplePathIndex(const SamplePathIndex&) = delete;
    SamplePathIndex& operator=(const SamplePathIndex&) = delete;

    // The list's samples whose path is in the set, in the list's order. Should two samples share
    // a path, the first one stands for it.
    QList<SamplePtr> samplesWithPaths(const QList<SamplePtr>& samples, quint64 revision, const QSet<QString>& paths);
    // The sample at the path, the first should two share it; none if no sample is there.
    SamplePtr sampleAt(const QList<SamplePtr>& samples, quint64 revision, const QString& path);
    // Builds the index now if it is out of date, so that a later lookup finds it ready.
    void prepare(const QList<SamplePtr>& samples, quint64 revision) { current(samples, revision); }
    // Told once `samples` (of `revision`) replaced `previous`, the list of revision
    // `previousRevision`, which the caller still keeps alive: while the index was current and few
    // samples were added or removed, it follows them there and then, as a rescan's list of much
    // the same samples would otherwise have it made again at the next lookup.
    void listReplaced(const QList<SamplePtr>& previous, quint64 previousRevision, const QList<SamplePtr>& samples,
                      quint64 revision);

private:
    void current(const QList<SamplePtr>& samples, quint64 revision);
    // Whether the sample records its path changes in the log the index follows.
    bool follows(const Sample& sample) const { return sample.changeSink() == &sink_; }
    void build(const QList<SamplePtr>& samples, quint64 revision);
    // Follows the paths changed since it was made or last patched; false when the log no
    // longer holds them all or they are too many, and it must be made again.
    bool patch(const QList<SamplePtr>& samples, quint64 pathChanges);
    // Fills the rows removed, added and shifted from `previous` to `samples`; false when they
    // are more than following them is worth.
    bool compare(const QList<SamplePtr>& previous, const QList<SamplePtr>& samples);
    // The most changes followed one by one in a list of `rows` rows before making it again.
    static size_t followLimit(qsizetype rows) { return size_t(rows) / 32 + 64; }
    void insert(quint32 hash, qint32 row);
    void erase(size_t slot);
    // The first row of the table whose sample is at the path, or -1.
    int firstRowAt(const QList<SamplePtr>& samples, const QString& path) const;

    // Open addressing with linear probing, at most half full: the rows of one hash lie in the
    // run of taken slots that starts at its home slot.
    struct Slot {
        quint32 hash;
        qint32 row; // -1: free
    };

    const TreeChangeSink& sink_;
    quint64 samplesRevision_ = 0;
    // The log's count it has followed up to.
    quint64 pathChanges_ = 0;
    bool built_ = false;
    std::vector<Slot> slots_;
    // The rows, in no order, whose samples' path changes the log may miss: not in the table.
    std::vector<qint32> unfollowedRows_;
    // The log's changes being followed, kept to reuse its storage.
    std::vector<SamplePathLog::Change> changes_;
    // From row `from` of the list it was made for on, each kept row is `by` rows further on in
    // the new one, until the next shift.
    struct Shift {
        qint32 from;
        qint32 by;
    };
    // A kept sample's row in the list the index was made for, and in the new one.
    struct Move {
        qint32 from;
        qint32 to;
    };
    // How a new list differs from the one it was made for: the rows removed from that one, the
    // rows added in the new one, and how the rows kept moved: each one, while they are few, and
    // always as shifts. Kept to reuse their storage.
    std::vector<qint32> removedRows_;
    std::vector<qint32> addedRows_;
    std::vector<Move> movedRows_;
    std::vector<Shift> shifts_;
};
