#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class HashedPaths;
struct SampleMatcher;

// A tree's nodes laid out once, in order, with what the filters read of each kept side by side:
// a keystroke, a status or a tag then scans an array instead of chasing a hundred thousand
// nodes, and a set of paths is looked up by its own few entries instead of hashing every path
// of the library. Holds the nodes it was made from, and so their samples: a table read after the
// tree changed lists the old tree rather than freed nodes. Its owner makes it again on a change.
class SampleKeyTable {
public:
    SampleKeyTable() = default;
    explicit SampleKeyTable(const QList<FileSystemItemPtr>& items);

    // What a filter kept, by entry, and the node it made for each folder kept: the narrowed
    // tree's rows are then laid out from the table as the whole tree's are.
    struct Kept {
        struct Folder {
            FileSystemItemPtr node;
            int end; // past the folders kept below it
        };
        std::vector<bool> entries;
        std::vector<Folder> folders; // in the table's order
        std::shared_ptr<const std::vector<FileSystemItemPtr>> nodes; // the table's, which it fits
    };

    // A file stays (the same node) when it has a sample that matches; a folder stays, as a new
    // node of the same location holding only what stayed, when something below it matches. The
    // tree's own nodes are never changed. `kept`, when given, is filled in.
    QList<FileSystemItemPtr> filter(const SampleMatcher& matcher, Kept* kept = nullptr) const;
    // Whether filter would keep anything; stops at the first match and builds nothing.
    bool anyMatches(const SampleMatcher& matcher) const;
    // Adds the id of every folder with a matching sample below it; whether anything matched.
    bool collectMatchingFolderIDs(const SampleMatcher& matcher, QSet<QString>& ids) const;

    // The tree in order, for listing it without visiting its nodes: an entry's node, and past
    // the entries below it (the next entry for a file or a folder without a list of children).
    int size() const { return int(keys_.size()); }
    const FileSystemItemPtr& node(int entry) const { return (*nodes_)[size_t(entry)]; }
    int end(int entry) const { return keys_[size_t(entry)].end; }
    bool hasChildren(int entry) const { return keys_[size_t(entry)].hasChildren; }
    // The entry's sample, read without its node; none for folders and files without one.
    const Sample* sample(int entry) const { return keys_[size_t(entry)].sample; }
    // The nodes, shared: rows pointing into them stay valid after the table is made again.
    std::shared_ptr<const std::vector<FileSystemItemPtr>> nodes() const { return nodes_; }

private:
    struct Key {
        const Sample* sample; // none for folders and files without one
        int end;              // past the last entry below a folder; the next entry for a file
        int nameOffset;       // into names_
        int nameLength;
        bool hasChildren;     // a folder with a list of children, however short
    };
    // The entries a matcher admits by its path sets; empty when it has none.
    std::vector<bool> admittedByPaths(const SampleMatcher& matcher) const;
    bool matches(int entry, const SampleMatcher& matcher, const std::vector<bool>& byPaths) const;
    QList<FileSystemItemPtr> filterRange(int begin, int end, const SampleMatcher& matcher,
                                         const std::vector<bool>& byPaths, Kept* kept, size_t& folder) const;
    bool anyInRange(int begin, int end, const SampleMatcher& matcher, const std::vector<bool>& byPaths) const;
    bool collectInRange(int begin, int end, const SampleMatcher& matcher, const std::vector<bool>& byPaths,
                        QSet<QString>& ids) const;
    void add(const QList<FileSystemItemPtr>& items);
    void markPaths(const HashedPaths& paths, std::vector<quint8>& marks, quint8 bit) const;
    // Brings statuses_ up to date with the samples when the matcher asks for a status.
    void readStatuses(const SampleMatcher& matcher) const;

    std::vector<Key> keys_;
    // What copying each folder with children reads, in the table's order: the node, and the
    // blocks of its path and name, whose counts a copy raises. Asked for ahead of their turn.
    struct FolderReads {
        const void* node;
        const void* url;
        const void* name;
    };
    std::vector<FolderReads> folderReads_;
    QString names_; // every sample's name, end to end
    std::shared_ptr<std::vector<FileSystemItemPtr>> nodes_ = std::make_shared<std::vector<FileSystemItemPtr>>();
    // Entries of samples by path, made when a path set is first asked about: most tables serve
    // only the search and the status.
    // From the hashes the samples keep of their paths, so that making it reads no path: open
    // addressing, at most half full; every entry of one hash lies in the run of taken slots from
    // its home slot.
    struct PathSlot {
        quint32 hash;
        int entry; // -1: free
    };
    mutable std::vector<PathSlot> pathSlots_;
    mutable bool pathsIndexed_ = false;
    // For each entry, one bit for each status that admits its sample, read again after any
    // sample changed: a status filter then reads no sample.
    mutable std::vector<quint8> statuses_;
    mutable std::optional<quint64> statusesRevision_;
};
