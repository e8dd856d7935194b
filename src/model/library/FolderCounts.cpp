#include "model/library/FolderCounts.h"

#include <QSet>

#include <algorithm>
#include <atomic>

namespace {

// How many children ahead of its count each child's node, then its sample or a folder's list
// holder, then a folder's list is asked for (and, one ahead, a folder's first nodes); and
// samples ahead in a library's list, which walks faster.
constexpr qsizetype fetchAhead = 8;
constexpr qsizetype listAhead = 24;
// How far a table by sample serial may stretch beyond twice the records it holds.
constexpr quint64 tableSlack = 4096;

void fetchNodeAhead(const FileSystemItemPtr& node)
{
    if (node)
        __builtin_prefetch(&node->sample());
}

void fetchContentAhead(const FileSystemItemPtr& node)
{
    if (!node)
        return;
    if (const SamplePtr& sample = node->sample()) {
        sample->fetchStatusAhead();
        sample->fetchSerialAhead(); // which its record keeps
    } else if (node->isFolder()) {
        __builtin_prefetch(&node->children());
    }
}

void fetchListAhead(const FileSystemItemPtr& node)
{
    if (node && !node->sample() && node->isFolder())
        if (const std::optional<QList<FileSystemItemPtr>>& children = node->children())
            __builtin_prefetch(children->constData());
}

// Just before a subfolder is counted: the nodes it starts with, which its own count would
// otherwise wait on before it can ask ahead.
void fetchFirstNodesAhead(const FileSystemItemPtr& node)
{
    if (node && !node->sample() && node->isFolder())
        if (const std::optional<QList<FileSystemItemPtr>>& children = node->children())
            for (qsizetype k = 0; k < std::min(children->size(), fetchAhead); ++k)
                fetchNodeAhead((*children)[k]);
}

StatusCounts difference(const StatusCounts& after, const StatusCounts& before)
{
    return {after.valid - before.valid, after.needsConversion - before.needsConversion,
            after.invalid - before.invalid, after.pending - before.pending};
}

FolderContents difference(const FolderContents& after, const FolderContents& before)
{
    return {after.samples - before.samples, after.valid - before.valid,
            after.needsConversion - before.needsConversion};
}

} // namespace

const StatusCounts& FolderCounts::ofSamples(const QList<SamplePtr>& samples)
{
    if (!samples_) {
        StatusCounts counts;
        rowKinds_.resize(size_t(samples.size()));
        for (qsizetype row = 0; row < samples.size(); ++row) {
            if (row + listAhead < samples.size())
                samples[row + listAhead]->fetchStatusAhead();
            const Kind kind = StatusCounts::kindOf(*samples[row]);
            counts.add(kind, 1);
            rowKinds_[size_t(row)] = kind;
        }
        samples_ = counts;
    }
    return *samples_;
}

FolderCounts FolderCounts::countedAhead(const QList<FileSystemItemPtr>& items, const QList<SamplePtr>& samples)
{
    FolderCounts counts;
    counts.expectSamples(samples.size());
    counts.ofSamples(samples);
    for (const FileSystemItemPtr& item : items)
        if (item && !item->sample() && item->isFolder())
            counts.countedAt(*item);
    return counts;
}

qint32 FolderCounts::countedAt(const FileSystemItem& folder, qint32 known)
{
    // A live entry is the only one of its node.
    if (known >= 0 && entries_[size_t(known)].node == &folder && entries_[size_t(known)].generation
        && countedAsIs(entries_[size_t(known)], folder)) {
        Q_ASSERT(entryOf_.value(&folder, -1) == known);
        return known;
    }
    if (const auto found = entryOf_.constFind(&folder); found != entryOf_.cend()) {
        if (countedAsIs(entries_[size_t(*found)], folder))
            return *found;
        // Children its library did not hear of (a node shared with another library's tree):
        // nothing kept can be trusted, nor any node remembered still exist.
        forgetFolders();
    }
    if (records_.empty()) {
        // Grown a folder at a time, the table of folders was hashed again at every doubling; a
        // library holds rarely fewer than a handful of samples a folder.
        entryOf_.reserve(expectedSamples_ / 8);
        records_.reserve(size_t(expectedSamples_));
        recordSerialLows_.reserve(size_t(expectedSamples_));
        serialSpans_.reserve(size_t(expectedSamples_) / recordsPerSpan + 1);
        spanRanges_.reserve(size_t(expectedSamples_) / recordsPerSpan / spansPerRange + 1);
    }
    qint32 at = newEntry(folder, -1);
    if (restart_) {
        // Met below: the count starts again with nothing kept, so meets it no more.
        forgetFolders();
        at = newEntry(folder, -1);
    }
    return at;
}

qint32 FolderCounts::newEntry(const FileSystemItem& folder, qint32 parent)
{
    const auto at = qint32(entries_.size());
    Entry entry;
    entry.node = &folder;
    entry.parent = parent;
    entries_.push_back(entry);
    entryOf_.insert(&folder, at);
    countInto(at, folder);
    return at;
}

qint32 FolderCounts::subfolder(const FileSystemItem& child, qint32 parent)
{
    const auto found = entryOf_.constFind(&child);
    if (found == entryOf_.cend())
        return newEntry(child, parent);
    Entry& entry = entries_[size_t(*found)];
    if (!countedAsIs(entry, child))
        restart_ = true;
    else if (entry.parent < 0)
        entry.parent = parent; // counted on its own first
    else if (entry.parent != parent)
        twice_ = true;
    return *found;
}

void FolderCounts::countInto(qint32 at, const FileSystemItem& folder)
{
    // entries_ grows while the subfolders are counted: the entry is reached by its place.
    const quint32 generation = ++lastGeneration_ ? lastGeneration_ : ++lastGeneration_;
    Folder counted;
    qint32 files = 0;
    // Subfolders' places gather on one stack above those of the folders being counted around
    // this one: no list of its own for each folder.
    const size_t start = pending_.size();
    if (const std::optional<QList<FileSystemItemPtr>>& children = folder.children()) {
        const qsizetype count = children->size();
        // Nodes and samples lie scattered over the heap: each child's node, then its sample, is
        // asked for some turns ahead, so that their reads wait on memory together.
        for (qsizetype i = 0; i < std::min(count, 2 * fetchAhead); ++i)
            fetchNodeAhead((*children)[i]);
        for (qsizetype i = 0; i < std::min(count, fetchAhead); ++i)
            fetchContentAhead((*children)[i]);
        for (qsizetype i = 0; i < std::min(count, fetchAhead / 2); ++i)
            fetchListAhead((*children)[i]);
        for (qsizetype i = 0; i < count; ++i) {
            if (i + 2 * fetchAhead < count)
                fetchNodeAhead((*children)[i + 2 * fetchAhead]);
            if (i + fetchAhead < count)
                fetchContentAhead((*children)[i + fetchAhead]);
            if (i + fetchAhead / 2 < count)
                fetchListAhead((*children)[i + fetchAhead / 2]);
            if (i + 1 < count)
                fetchFirstNodesAhead((*children)[i + 1]);
            const FileSystemItemPtr& child = (*children)[i];
            if (!child)
                continue;
            if (const SamplePtr& sample = child->sample()) {
                const Kind kind = StatusCounts::kindOf(*sample);
                counted.counts.add(kind, 1);
                counted.contents.add(kind, 1);
                const quint64 serial = sample->serial();
                boundSerial(serial);
                records_.push_back(Record{serial, at, generation, kind});
                recordSerialLows_.push_back(quint32(serial));
                if (recordsLinked_)
                    link(qint32(records_.size() - 1));
                ++files;
            } else if (child->isFolder()) {
                counted.hasSubfolders = true;
                const qint32 sub = subfolder(*child, at);
                if (restart_) {
                    pending_.resize(start);
                    return;
                }
                counted.counts += entries_[size_t(sub)].folder.counts;
                counted.contents += entries_[size_t(sub)].folder.contents;
                pending_.push_back(Place{qint32(i), sub});
            }
        }
    }
    Entry& entry = entries_[size_t(at)];
    entry.folder = counted;
    entry.generation = generation;
    entry.fileCount = files;
    entry.children = childrenOf(folder);
    entry.childCount = childCountOf(folder);
    entry.firstPlace = qint32(places_.size());
    entry.placeCount = qint32(pending_.size() - start);
    places_.insert(places_.end(), pending_.begin() + qsizetype(start), pending_.end());
    pending_.resize(start);
}

void FolderCounts::linkRecords()
{
    // Records of folders counted again or gone are left out (a change skips them anyway); with
    // none such, the link reads the serials alone.
    const bool allLive = garbage_ == 0;
    quint64 lowest = ~quint64(0), highest = 0;
    for (const SerialSpan& span : serialSpans_) {
        lowest = std::min(lowest, span.low);
        highest = std::max(highest, span.low + span.width);
    }
    if (!records_.empty() && highest - lowest < 2 * records_.size() + tableSlack) {
        firstSerial_ = lowest;
        lastRecordAt_.assign(size_t(highest - lowest + 1), -1);
        // Every record's serial lies within the table's bounds.
        const auto first = quint32(firstSerial_);
        for (size_t r = 0; r < records_.size(); ++r) {
            if (allLive || isLive(records_[r])) {
                qint32& last = lastRecordAt_[size_t(quint32(recordSerialLows_[r] - first))];
                if (last >= 0)
                    chain(qint32(r), last);
                last = qint32(r);
            }
        }
    } else {
        lastRecordOf_.reserve(qsizetype(records_.size()));
        for (size_t r = 0; r < records_.size(); ++r)
            if (allLive || isLive(records_[r]))
                link(qint32(r));
    }
    recordsLinked_ = true;
}

void FolderCounts::link(qint32 record)
{
    const quint64 serial = records_[size_t(record)].serial;
    // A sample made after the table (a file added) widens it while the table stays dense.
    if (!lastRecordAt_.empty() && serial >= firstSerial_ && serial - firstSerial_ >= lastRecordAt_.size()
        && serial - firstSerial_ < 2 * records_.size() + tableSlack)
        lastRecordAt_.resize(size_t(serial - firstSerial_ + 1), -1);
    qint32* last = nullptr;
    if (serial >= firstSerial_ && serial - firstSerial_ < lastRecordAt_.size())
        last = &lastRecordAt_[size_t(serial - firstSerial_)];
    else if (auto found = lastRecordOf_.find(serial); found != lastRecordOf_.end())
        last = &found.value();
    else
        last = &lastRecordOf_.insert(serial, -1).value();
    if (*last >= 0)
        chain(record, *last);
    *last = record;
}

void FolderCounts::chain(qint32 record, qint32 earlier)
{
    // Records are linked in the order they were made, so an earlier one of the same folder and
    // another generation is of a count this one's replaces, and lapses with it: this record
    // takes its place.
    const Record& made = records_[size_t(record)];
    const Record& before = records_[size_t(earlier)];
    if (before.entry == made.entry && before.generation != made.generation)
        earlier = earlierRecordOf(earlier);
    if (earlier < 0 && size_t(record) >= earlierRecord_.size())
        return;
    if (size_t(record) >= earlierRecord_.size())
        earlierRecord_.resize(records_.size(), -1);
    earlierRecord_[size_t(record)] = earlier;
}

qint32 FolderCounts::lastRecordOf(quint64 serial) const
{
    if (serial >= firstSerial_ && serial - firstSerial_ < lastRecordAt_.size())
        return lastRecordAt_[size_t(serial - firstSerial_)];
    return lastRecordOf_.value(serial, -1);
}

void FolderCounts::sampleChanged(const Sample& sample, qsizetype row)
{
    const bool rowCounted = samples_ && row >= 0 && size_t(row) < rowKinds_.size();
    // Nothing counted yet (a library's first results): the sample is not read at all, since a
    // large library's samples are out of the core's cache by the time their changes are told.
    if (!rowCounted && records_.empty())
        return;
    const Kind now = StatusCounts::kindOf(sample);
    if (rowCounted && rowKinds_[size_t(row)] != now) {
        samples_->add(rowKinds_[size_t(row)], -1);
        samples_->add(now, 1);
        rowKinds_[size_t(row)] = now;
    }
    if (records_.empty())
        return;
    if (twice_) {
        forgetFolders();
        return;
    }
    const auto recount = [&](Record& record) {
        if (record.kind == now || entries_[size_t(record.entry)].generation != record.generation)
            return;
        // A verdict that leaves the badge as it was (an ignored sample judged) moves the contents alone.
        const bool badgeMoves = record.kind.badge != now.badge;
        for (qint32 e = record.entry; e >= 0; e = entries_[size_t(e)].parent) {
            Folder& folder = entries_[size_t(e)].folder;
            folder.counts.add(record.kind, -1);
            folder.counts.add(now, 1);
            folder.contents.add(record.kind, -1);
            folder.contents.add(now, 1);
            if (badgeMoves)
                noteMoved(e);
        }
        record.kind = now;
    };
    const quint64 serial = sample.serial();
    if (!recordsLinked_ && searched_ < records_.size() / 4) {
        // Most counts see only a few changes (a sample judged or ignored): their records are
        // found through the spans, whose serials lie close together, instead of linking them
        // all. Once the searches have read a quarter as much as the link would, it is made.
        const auto low = quint32(serial);
        searched_ += spanRanges_.size();
        const auto findIn = [&](size_t s) {
            if (!holds(serialSpans_[s], serial))
                return;
            const size_t end = std::min(records_.size(), (s + 1) * recordsPerSpan);
            searched_ += end - s * recordsPerSpan;
            for (size_t r = s * recordsPerSpan; r < end; ++r)
                if (recordSerialLows_[r] == low && records_[r].serial == serial)
                    recount(records_[r]);
        };
        for (size_t g = 0; g < spanRanges_.size(); ++g) {
            if (!holds(spanRanges_[g], serial))
                continue;
            const size_t end = std::min(serialSpans_.size() - 1, (g + 1) * spansPerRange);
            searched_ += end - g * spansPerRange;
            for (size_t s = g * spansPerRange; s < end; ++s)
                findIn(s);
        }
        if (!serialSpans_.empty())
            findIn(serialSpans_.size() - 1);
        return;
    }
    if (!recordsLinked_)
        linkRecords();
    for (qint32 r = lastRecordOf(serial); r >= 0; r = earlierRecordOf(r))
        recount(records_[size_t(r)]);
}

void FolderCounts::manyChanges(qsizetype count)
{
    if (count <= 1000)
        return;
    // The storage is let go as well: the next count makes its own, and until then (a library
    // restored but not listed yet) nothing would use it.
    if (4 * count > qsizetype(rowKinds_.size())) {
        forgetSamples();
        rowKinds_ = decltype(rowKinds_)();
    }
    if (4 * count > qsizetype(records_.size())) {
        forgetFolders();
        entries_ = decltype(entries_)();
        places_ = decltype(places_)();
        records_ = decltype(records_)();
        recordSerialLows_ = decltype(recordSerialLows_)();
        serialSpans_ = decltype(serialSpans_)();
        spanRanges_ = decltype(spanRanges_)();
        earlierRecord_ = decltype(earlierRecord_)();
    }
}

void FolderCounts::childrenChanged(const FileSystemItem& folder)
{
    const auto found = entryOf_.constFind(&folder);
    if (found == entryOf_.cend())
        return; // nothing counted holds it
    if (twice_) {
        forgetFolders();
        return;
    }
    const qint32 at = *found;
    const Folder before = entries_[size_t(at)].folder;
    const qint32 oldFirst = entries_[size_t(at)].firstPlace;
    const qint32 oldCount = entries_[size_t(at)].placeCount;
    // Its files' records lapse with the generation the count replaces; subfolders it still
    // holds keep their counts.
    garbage_ += entries_[size_t(at)].fileCount + oldCount;
    countInto(at, folder);
    if (restart_ || twice_) {
        forgetFolders();
        return;
    }
    const quint32 stamp = ++lastStamp_;
    const Entry& entry = entries_[size_t(at)];
    for (qint32 i = entry.firstPlace; i < entry.firstPlace + entry.placeCount; ++i)
        entries_[size_t(places_[size_t(i)].entry)].stamp = stamp;
    for (qint32 i = oldFirst; i < oldFirst + oldCount; ++i) {
        const qint32 sub = places_[size_t(i)].entry;
        if (entries_[size_t(sub)].stamp != stamp && entries_[size_t(sub)].parent == at)
            leave(sub);
    }
    applyToAncestors(at, before);
    const size_t kept = records_.size() + places_.size() + entries_.size();
    if (garbage_ > 4096 && size_t(garbage_) > kept / 2)
        forgetFolders(); // counting again is then cheaper than carrying what no longer counts
}

void FolderCounts::leave(qint32 at)
{
    Entry& entry = entries_[size_t(at)];
    if (!entry.generation)
        return;
    entry.generation = 0;
    garbage_ += entry.fileCount + entry.placeCount + 1;
    if (const auto found = entryOf_.constFind(entry.node); found != entryOf_.cend() && *found == at)
        entryOf_.erase(found);
    const qint32 first = entry.firstPlace, end = first + entry.placeCount;
    for (qint32 i = first; i < end; ++i) {
        const qint32 sub = places_[size_t(i)].entry;
        if (entries_[size_t(sub)].parent == at)
            leave(sub);
    }
}

void FolderCounts::applyToAncestors(qint32 at, const Folder& before)
{
    const Folder& now = entries_[size_t(at)].folder;
    const StatusCounts change = difference(now.counts, before.counts);
    const FolderContents contentsChange = difference(now.contents, before.contents);
    const bool badgesMove = change != StatusCounts{};
    if (!badgesMove && contentsChange == FolderContents{})
        return;
    if (badgesMove)
        noteMoved(at);
    for (qint32 e = entries_[size_t(at)].parent; e >= 0; e = entries_[size_t(e)].parent) {
        entries_[size_t(e)].folder.counts += change;
        entries_[size_t(e)].folder.contents += contentsChange;
        if (badgesMove)
            noteMoved(e);
    }
}

namespace {
// Past this many moves, a view reads every count again for less than going through them.
constexpr size_t longestLog = 1 << 16;
} // namespace

quint64 FolderCounts::newLog()
{
    static std::atomic<quint64> logs{0};
    return (logs.fetch_add(1) + 1) * (2 * longestLog);
}

void FolderCounts::noteMoved(qint32 entry)
{
    constexpr size_t longest = longestLog;
    if (moved_.size() >= longest) {
        forgetMoves();
        return;
    }
    moved_.push_back(entry);
}

std::optional<QList<const FileSystemItem*>> FolderCounts::movedSince(quint64 revision) const
{
    if (revision < logFrom_ || revision > this->revision())
        return std::nullopt;
    QList<const FileSystemItem*> folders;
    QSet<qint32> seen;
    for (size_t k = size_t(revision - logFrom_); k < moved_.size(); ++k) {
        const qint32 entry = moved_[k];
        // One that left the tree may be freed; it has no row to update.
        if (entries_[size_t(entry)].generation && !seen.contains(entry)) {
            seen.insert(entry);
            folders.append(entries_[size_t(entry)].node);
        }
    }
    return folders;
}

void FolderCounts::forgetSamples()
{
    samples_.reset();
    rowKinds_.clear();
}

void FolderCounts::forgetFolders()
{
    ++countings_;
    forgetMoves();
    entries_.clear();
    entryOf_.clear();
    places_.clear();
    records_.clear();
    recordSerialLows_.clear();
    serialSpans_.clear();
    spanRanges_.clear();
    lastRecordAt_.clear();
    firstSerial_ = 0;
    lastRecordOf_.clear();
    earlierRecord_.clear();
    recordsLinked_ = false;
    searched_ = 0;
    garbage_ = 0;
    restart_ = false;
    twice_ = false;
}
