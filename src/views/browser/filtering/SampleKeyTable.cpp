#include "views/browser/filtering/SampleKeyTable.h"

#include "model/library/TreeChangeSink.h"
#include "views/browser/filtering/HashedPaths.h"
#include "views/browser/filtering/SampleMatcher.h"

#include <bit>

namespace {

quint8 statusBit(FilterStatus status)
{
    return quint8(1u << unsigned(status));
}

// Where a string keeps its count (none for an empty one); the getter is only offered non-const.
const void* countOf(const QString& text)
{
    return const_cast<QString::DataPointer&>(text.data_ptr()).d_ptr();
}

} // namespace

SampleKeyTable::SampleKeyTable(const QList<FileSystemItemPtr>& items)
{
    add(items);
}

void SampleKeyTable::add(const QList<FileSystemItemPtr>& items)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        const int entry = int(keys_.size());
        const SamplePtr& sample = item->isFolder() ? SamplePtr() : item->sample();
        keys_.push_back(Key{sample.get(), entry + 1, int(names_.size()), sample ? int(sample->name().size()) : 0,
                            item->isFolder() && item->children().has_value()});
        if (sample)
            names_ += sample->name();
        nodes_->push_back(item);
        if (keys_[entry].hasChildren) {
            folderReads_.push_back({item.get(), countOf(item->url()), countOf(item->name())});
            add(*item->children());
            keys_[entry].end = int(keys_.size());
        }
    }
}

void SampleKeyTable::markPaths(const HashedPaths& paths, std::vector<quint8>& marks, quint8 bit) const
{
    if (!pathsIndexed_) {
        pathsIndexed_ = true;
        pathSlots_.assign(std::bit_ceil(keys_.size() * 2 + 2), PathSlot{0, -1});
        const size_t mask = pathSlots_.size() - 1;
        for (int entry = 0; entry < int(keys_.size()); ++entry) {
            const Sample* sample = keys_[size_t(entry)].sample;
            if (!sample)
                continue;
            size_t slot = sample->urlHash() & mask;
            while (pathSlots_[slot].entry >= 0)
                slot = (slot + 1) & mask;
            pathSlots_[slot] = {sample->urlHash(), entry};
        }
    }
    const size_t mask = pathSlots_.size() - 1;
    // A path's slot, its entry, its sample and the sample's path lie scattered over the heap, each
    // found through the one before: every path is a chain of waits on memory. The hashes come
    // with the paths; each path's chain is asked for a step at a time ahead of its turn, so
    // that the waits of neighbouring paths overlap.
    const std::vector<HashedPaths::Hashed>& wanted = paths.hashed();
    const auto homeOf = [&](size_t i) -> const PathSlot& { return pathSlots_[wanted[i].hash & mask]; };
    constexpr size_t slotAhead = 12, keyAhead = 8, sampleAhead = 4, textAhead = 2;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (i + slotAhead < wanted.size()) {
            __builtin_prefetch(&homeOf(i + slotAhead));
            __builtin_prefetch(wanted[i + slotAhead].path);
        }
        if (i + keyAhead < wanted.size())
            if (const PathSlot& home = homeOf(i + keyAhead); home.entry >= 0)
                __builtin_prefetch(&keys_[size_t(home.entry)]);
        if (i + sampleAhead < wanted.size())
            if (const PathSlot& home = homeOf(i + sampleAhead); home.entry >= 0)
                __builtin_prefetch(&keys_[size_t(home.entry)].sample->url());
        if (i + textAhead < wanted.size())
            if (const PathSlot& home = homeOf(i + textAhead); home.entry >= 0)
                __builtin_prefetch(keys_[size_t(home.entry)].sample->url().constData());
        if (i + textAhead < wanted.size())
            __builtin_prefetch(wanted[i + textAhead].path->constData());
        const auto [hash, path] = wanted[i];
        for (size_t slot = hash & mask; pathSlots_[slot].entry >= 0; slot = (slot + 1) & mask) {
            const PathSlot& each = pathSlots_[slot];
            if (each.hash == hash && keys_[size_t(each.entry)].sample->url() == *path)
                marks[size_t(each.entry)] |= bit;
        }
    }
}

std::vector<bool> SampleKeyTable::admittedByPaths(const SampleMatcher& matcher) const
{
    if (!matcher.multiSelectPaths && !matcher.browseFilterPaths)
        return {};
    std::vector<quint8> marks(keys_.size(), 0);
    quint8 required = 0;
    if (matcher.multiSelectPaths) {
        markPaths(*matcher.multiSelectPaths, marks, 1);
        required |= 1;
    }
    if (matcher.browseFilterPaths) {
        markPaths(*matcher.browseFilterPaths, marks, 2);
        required |= 2;
    }
    std::vector<bool> admitted(keys_.size());
    for (size_t entry = 0; entry < marks.size(); ++entry)
        admitted[entry] = (marks[entry] & required) == required;
    return admitted;
}

void SampleKeyTable::readStatuses(const SampleMatcher& matcher) const
{
    if (matcher.status == FilterStatus::all)
        return;
    // Its library counts its samples' changes; nodes in no library's tree are read every time.
    const TreeChangeSink* sink = nodes_->empty() ? nullptr : nodes_->front()->treeSink();
    const std::optional<quint64> revision =
        sink ? std::optional<quint64>(sink->sampleRevision()) : std::nullopt;
    if (revision && statusesRevision_ == revision)
        return;
    statusesRevision_ = revision;
    statuses_.assign(keys_.size(), 0);
    // The samples lie scattered over the heap: each is asked for ahead of its turn, so that
    // the reads wait on memory together rather than one after another.
    constexpr size_t ahead = 16;
    for (size_t entry = 0; entry < keys_.size(); ++entry) {
        if (entry + ahead < keys_.size())
            if (const Sample* later = keys_[entry + ahead].sample) {
                // The status and whether it was analysed lie just before the validation.
                const auto* validation = reinterpret_cast<const char*>(&later->validation());
                __builtin_prefetch(validation - 1);
                __builtin_prefetch(validation);
                __builtin_prefetch(validation + sizeof(later->validation()) - 1);
            }
        if (const Sample* sample = keys_[entry].sample)
            for (const FilterStatus status : {FilterStatus::all, FilterStatus::valid, FilterStatus::needsConversion,
                                              FilterStatus::invalid})
                if (statusAdmits(status, *sample))
                    statuses_[entry] |= statusBit(status);
    }
}

bool SampleKeyTable::matches(int entry, const SampleMatcher& matcher, const std::vector<bool>& byPaths) const
{
    const Key& key = keys_[size_t(entry)];
    if (!key.sample)
        return false;
    if (!byPaths.empty() && !byPaths[size_t(entry)])
        return false;
    return matcher.matchesSearch(QStringView(names_).mid(key.nameOffset, key.nameLength))
           && (matcher.status == FilterStatus::all || (statuses_[size_t(entry)] & statusBit(matcher.status)));
}

QList<FileSystemItemPtr> SampleKeyTable::filter(const SampleMatcher& matcher, Kept* kept) const
{
    readStatuses(matcher);
    if (kept) {
        kept->entries.assign(keys_.size(), false);
        kept->folders.clear();
        kept->nodes = nodes_;
    }
    size_t folder = 0;
    return filterRange(0, int(keys_.size()), matcher, admittedByPaths(matcher), kept, folder);
}

QList<FileSystemItemPtr> SampleKeyTable::filterRange(int begin, int end, const SampleMatcher& matcher,
                                                     const std::vector<bool>& byPaths, Kept* kept,
                                                     size_t& folder) const
{
    QList<FileSystemItemPtr> stay;
    for (int entry = begin; entry < end; entry = keys_[size_t(entry)].end) {
        const Key& key = keys_[size_t(entry)];
        if (!key.hasChildren) {
            if (matches(entry, matcher, byPaths)) {
                // Held through the table's list, which holds the node: a count taken on one
                // block the filter keeps touching, not on one block per file spread over the
                // heap (a wait on memory per file, and again when the narrowed tree goes).
                stay.append(FileSystemItemPtr(nodes_, (*nodes_)[size_t(entry)].get()));
                if (kept)
                    kept->entries[size_t(entry)] = true;
            }
            continue;
        }
        // Every folder with children is passed here in the table's order: a copy's reads of a
        // folder some way ahead, scattered over the heap, are waited for together meanwhile.
        constexpr size_t foldersAhead = 4;
        if (const size_t later = folder + foldersAhead; later < folderReads_.size()) {
            __builtin_prefetch(folderReads_[later].node);
            __builtin_prefetch(folderReads_[later].url, 1);
            __builtin_prefetch(folderReads_[later].name, 1);
        }
        ++folder;
        // Its place comes before those of the folders kept below it; nothing below was kept when
        // it goes.
        const size_t place = kept ? kept->folders.size() : 0;
        if (kept)
            kept->folders.push_back({});
        QList<FileSystemItemPtr> children = filterRange(entry + 1, key.end, matcher, byPaths, kept, folder);
        if (children.isEmpty()) {
            if (kept)
                kept->folders.pop_back();
            continue;
        }
        FileSystemItemPtr copy = FileSystemItem::narrowedCopy(*(*nodes_)[size_t(entry)], std::move(children));
        if (kept) {
            kept->entries[size_t(entry)] = true;
            kept->folders[place] = {copy, int(kept->folders.size())};
        }
        stay.append(std::move(copy));
    }
    return stay;
}

bool SampleKeyTable::anyMatches(const SampleMatcher& matcher) const
{
    readStatuses(matcher);
    const std::vector<bool> byPaths = admittedByPaths(matcher);
    for (int entry = 0; entry < int(keys_.size()); ++entry)
        if (matches(entry, matcher, byPaths))
            return true;
    return false;
}

bool SampleKeyTable::collectMatchingFolderIDs(const SampleMatcher& matcher, QSet<QString>& ids) const
{
    readStatuses(matcher);
    return collectInRange(0, int(keys_.size()), matcher, admittedByPaths(matcher), ids);
}

bool SampleKeyTable::collectInRange(int begin, int end, const SampleMatcher& matcher,
                                    const std::vector<bool>& byPaths, QSet<QString>& ids) const
{
    bool any = false;
    for (int entry = begin; entry < end; entry = keys_[size_t(entry)].end) {
        const Key& key = keys_[size_t(entry)];
        if (key.hasChildren) {
            if (collectInRange(entry + 1, key.end, matcher, byPaths, ids)) {
                ids.insert((*nodes_)[size_t(entry)]->id());
                any = true;
            }
        } else if (matches(entry, matcher, byPaths)) {
            any = true;
        }
    }
    return any;
}
