#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/FolderContents.h"
#include "model/library/Sample.h"
#include "model/library/StatusCounts.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>
#include <vector>

// A library's badge counts: over its sample list, and over each folder of its tree together
// with the folder's contents and which of its children are folders. Counted when first read,
// then kept up to date as samples and folders change: a batch of judged samples or a move costs
// its own samples and the folders above them, not a recount of the whole library. Only where
// that cannot be exact (the tree or the list replaced, a folder counted in two places) is
// everything counted again at the next read; a folder met with another children list than the
// one counted has everything counted afresh. Main thread, but for a count made ahead
// (countedAhead).
class FolderCounts {
public:
    struct Folder {
        StatusCounts counts; // of everything below, however deep
        FolderContents contents;
        bool hasSubfolders = false;
    };

    // The list is the library's own: a sample's changes reach it through sampleChanged's row.
    const StatusCounts& ofSamples(const QList<SamplePtr>& samples);
    bool countsListRows() const { return samples_.has_value(); }
    // The folder is one of the tree's: its node is only remembered while it stays in the tree.
    Folder ofFolder(const FileSystemItem& folder) { return entries_[size_t(countedAt(folder))].folder; }
    // Whether the folder's counts are kept as they stand, so that reading them counts nothing.
    bool isKept(const FileSystemItem& folder) const
    {
        const auto found = entryOf_.constFind(&folder);
        return found != entryOf_.cend() && countedAsIs(entries_[size_t(*found)], folder);
    }
    // The folder's subfolders in its children list, in order, each with what ofFolder gives:
    // what the sidebar walks instead of every child.
    template <typename Visit>
    void forEachSubfolder(const FileSystemItem& folder, Visit&& visit)
    {
        // A visit may count (and so grow entries_) or, meeting a folder changed unheard, count
        // everything again: the entry is looked up again by its place, or anew after that.
        qint32 at = countedAt(folder);
        quint64 counting = countings_;
        const QList<FileSystemItemPtr>& children = *folder.children();
        const auto placeAt = [&](qint32 k) { return places_[size_t(entries_[size_t(at)].firstPlace + k)]; };
        for (qint32 k = 0;; ++k) {
            if (counting != countings_) {
                at = countedAt(folder);
                counting = countings_;
            }
            const qint32 places = entries_[size_t(at)].placeCount;
            if (k >= places)
                break;
            // Each subfolder's node, then the list holder its check reads and its path, asked for
            // some visits ahead: one after another they waited on memory.
            if (k + subfolderAhead < places)
                __builtin_prefetch(children[placeAt(k + subfolderAhead).child].get());
            if (k + subfolderAhead / 2 < places) {
                const FileSystemItem& ahead = *children[placeAt(k + subfolderAhead / 2).child];
                __builtin_prefetch(&ahead.children());
                __builtin_prefetch(ahead.id().constData()); // whether it is open
            }
            const Place place = placeAt(k);
            const FileSystemItemPtr& subfolder = children[place.child];
            const Folder kept = entries_[size_t(countedAt(*subfolder, place.entry))].folder;
            visit(subfolder, kept);
        }
    }

    // What moved since a moment, for a view that shows some folders' counts to update only those:
    // a number to hand back later, and the folders whose badge counts moved since it was read
    // (each at most once; to look up, not to read: a node no tree holds may be gone), or nothing
    // when that is no longer known (everything counted again since, or too much moved): then any
    // may have.
    quint64 revision() const { return logFrom_ + quint64(moved_.size()); }
    std::optional<QList<const FileSystemItem*>> movedSince(quint64 revision) const;

    // A sample's counted state may have changed; row is its place in the counted list, or -1.
    void sampleChanged(const Sample& sample, qsizetype row);
    // So many samples to be told of at once (a library's verdicts restored) that counting the
    // list and the tree again at the next read is cheaper than updating them for each.
    void manyChanges(qsizetype count);
    // A folder of the tree was given children, new or the same again.
    void childrenChanged(const FileSystemItem& folder);

    // Counts a tree and its list that no other thread reaches yet, on the thread that made them
    // (a scan's worker): handed over with them, the first listing reads the counts instead of
    // taking them on the main thread.
    static FolderCounts countedAhead(const QList<FileSystemItemPtr>& items, const QList<SamplePtr>& samples);

    // About how many samples its tree holds: a first count makes room for their records at once
    // instead of growing into it.
    void expectSamples(qsizetype count) { expectedSamples_ = count; }

    void forgetSamples();
    void forgetFolders();
    void forget()
    {
        forgetSamples();
        forgetFolders();
    }

private:
    using Kind = StatusCounts::Kind;
    struct Place {
        qint32 child; // in the folder's children list
        qint32 entry; // the subfolder's
    };
    struct Entry {
        const FileSystemItem* node = nullptr;
        Folder folder;
        qint32 parent = -1; // the entry of the folder counted around it, if any
        // Records of its own files count while theirs is this; 0 once it left the tree.
        quint32 generation = 0;
        quint32 stamp = 0;
        qint32 firstPlace = 0; // in places_
        qint32 placeCount = 0;
        qint32 fileCount = 0;
        const FileSystemItemPtr* children = nullptr; // the list counted, told apart by its storage
        qsizetype childCount = -1;
    };
    // One sample as counted in one folder: how it was counted, to take back when it changes.
    struct Record {
        quint64 serial; // the sample's
        qint32 entry;
        quint32 generation;
        Kind kind;
    };

    static const FileSystemItemPtr* childrenOf(const FileSystemItem& folder)
    {
        return folder.children() ? folder.children()->constData() : nullptr;
    }
    static qsizetype childCountOf(const FileSystemItem& folder)
    {
        return folder.children() ? folder.children()->size() : -1;
    }
    static bool countedAsIs(const Entry& entry, const FileSystemItem& folder)
    {
        return entry.children == childrenOf(folder) && entry.childCount == childCountOf(folder);
    }

    static constexpr qint32 subfolderAhead = 4;
    // `known`: the entry the folder was last counted in, when a place tells it: no lookup by node.
    qint32 countedAt(const FileSystemItem& folder, qint32 known = -1);
    qint32 newEntry(const FileSystemItem& folder, qint32 parent);
    qint32 subfolder(const FileSystemItem& child, qint32 parent);
    void countInto(qint32 at, const FileSystemItem& folder);
    // Of the record about to be made.
    void boundSerial(quint64 serial)
    {
        if (records_.size() % recordsPerSpan != 0) {
            widen(serialSpans_.back(), serial, serial);
            return;
        }
        if (!serialSpans_.empty()) {
            const SerialSpan& done = serialSpans_.back();
            if ((serialSpans_.size() - 1) % spansPerRange == 0)
                spanRanges_.push_back(done);
            else
                widen(spanRanges_.back(), done.low, done.low + done.width);
        }
        serialSpans_.push_back(SerialSpan{serial, 0});
    }
    void linkRecords();
    void link(qint32 record);
    void chain(qint32 record, qint32 earlier);
    qint32 earlierRecordOf(qint32 record) const
    {
        return size_t(record) < earlierRecord_.size() ? earlierRecord_[size_t(record)] : -1;
    }
    qint32 lastRecordOf(quint64 serial) const;
    bool isLive(const Record& record) const { return entries_[size_t(record.entry)].generation == record.generation; }
    void leave(qint32 at);
    void applyToAncestors(qint32 at, const Folder& before);

    std::optional<StatusCounts> samples_;
    std::vector<Kind> rowKinds_; // of the counted list
    std::vector<Entry> entries_;
    QHash<const FileSystemItem*, qint32> entryOf_;
    std::vector<Place> places_;
    std::vector<Place> pending_; // the places of the folders being counted, innermost last
    std::vector<Record> records_;
    // The low halves of the records' serials, by record: a table spans far less than 2^32
    // serials, so the wrapped difference of two low halves is that of the serials, and the link
    // reads 4 bytes a record.
    std::vector<quint32> recordSerialLows_;
    // The serials of each run of records, in order, and of each run of spans but the last: a
    // table's bounds without a pass, and the few runs where one sample's records can lie.
    static constexpr size_t recordsPerSpan = 64;
    static constexpr size_t spansPerRange = 64;
    struct SerialSpan {
        quint64 low;
        quint64 width; // the highest less the lowest
    };
    static void widen(SerialSpan& span, quint64 low, quint64 high)
    {
        if (low < span.low) {
            span.width += span.low - low;
            span.low = low;
        }
        span.width = std::max(span.width, high - span.low);
    }
    static bool holds(const SerialSpan& span, quint64 serial) { return serial - span.low <= span.width; }
    std::vector<SerialSpan> serialSpans_;
    std::vector<SerialSpan> spanRanges_;
    // Each sample's latest record, which chains its earlier ones; made once a count's changes
    // have searched the spans a quarter as much as making it reads: most counts see no change,
    // or a few. A library's samples mostly hold serials
    // close together, so a flat table from the lowest takes them near the order they were
    // counted in, where a hash by sample scattered them over more than a core's cache. Serials
    // too far apart for the table go to the hash.
    std::vector<qint32> lastRecordAt_; // by serial - firstSerial_; -1: none
    quint64 firstSerial_ = 0;
    QHash<quint64, qint32> lastRecordOf_;
    // By record, the same sample's earlier one (-1: none), made only once a sample has two: most
    // have one record, and a count again in the same folder replaces it. Past its end: none.
    std::vector<qint32> earlierRecord_;
    bool recordsLinked_ = false;
    // What the changes since the count read to find their records without the link.
    size_t searched_ = 0;
    qsizetype expectedSamples_ = 0;
    quint32 lastGeneration_ = 0;
    quint32 lastStamp_ = 0;
    qsizetype garbage_ = 0; // records, places and entries no longer counted
    // The entries whose counts moved, in order; the first is the move after logFrom_.
    std::vector<qint32> moved_;
    // Each log has numbers of its own, those of no other log nor counts: a number read from
    // other counts, or before they were forgotten, is told apart.
    static quint64 newLog();
    quint64 logFrom_ = newLog();
    void noteMoved(qint32 entry);
    void forgetMoves()
    {
        logFrom_ = newLog();
        moved_.clear();
    }
    bool restart_ = false; // a count met a folder changed unheard: nothing kept can be trusted
    bool twice_ = false; // a folder counted under two parents, whose changes could reach only one
    quint64 countings_ = 0; // how often everything was forgotten
};
