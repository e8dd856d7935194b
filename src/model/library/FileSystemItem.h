#pragma once

#include "model/library/MetadataFileType.h"
#include "model/library/Sample.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class FileSystemItem;
class TreeChangeSink;
using FileSystemItemPtr = std::shared_ptr<FileSystemItem>;

// One node of a library's folder tree: a folder, an audio file or a module metadata file.
// A plain record, one for every file of a library. A worker may make it; once handed over, the
// main thread alone uses it. Identity is the path it was made for; a node never moves, it is
// replaced. What changes in a library's tree is told by the library (SampleLibrary::changed), and
// counts of a subtree are kept by it (SampleLibrary::counts).
class FileSystemItem {
public:
    // The ways to make one: shared.
    static FileSystemItemPtr create(const QString& url, bool isFolder);
    static FileSystemItemPtr create(const SamplePtr& sample);
    // A copy of a folder that holds only `children`, in no tree: a narrowed view of the tree.
    // Shares the folder's path and name rather than working the name out again.
    static FileSystemItemPtr narrowedCopy(const FileSystemItem& folder, QList<FileSystemItemPtr> children);

    FileSystemItem(const QString& url, bool isFolder);
    explicit FileSystemItem(const SamplePtr& sample);
private:
    struct CopyKey {};
public:
    FileSystemItem(CopyKey, const FileSystemItem& folder, QList<FileSystemItemPtr>&& children);
    FileSystemItem(const FileSystemItem&) = delete;
    FileSystemItem& operator=(const FileSystemItem&) = delete;

    // The path it was made for.
    const QString& id() const { return url_; }
    const QString& url() const { return url_; }
    const QString& name() const { return name_; }
    bool isFolder() const { return isFolder_; }

    // Absent for a file, present (maybe empty) for a folder. A folder of a library's tree also
    // tells the tree's sink of a change, and its new children join the tree.
    const std::optional<QList<FileSystemItemPtr>>& children() const;
    void setChildren(const std::optional<QList<FileSystemItemPtr>>& children);
    // Where this node and everything below it tell of their changes: the sink of the library
    // whose tree holds them (SampleLibrary::treeSink), or none. A node keeps it once out of the
    // tree; the library cuts it off when it goes. Joining is safe on the worker that makes a tree.
    const TreeChangeSink* treeSink() const { return treeSink_.get(); }
    void joinTree(const std::shared_ptr<TreeChangeSink>& sink);
    // A sample of another id is a change of the tree's shape; the same sample again, or another
    // record of its id, is not, yet the library counts the node afresh.
    const SamplePtr& sample() const { return sample_; }
    void setSample(const SamplePtr& sample);
    // Given while the node is made, before it joins a tree: no view follows it.
    std::optional<MetadataFileType> metadataType() const { return metadataType_; }
    void setMetadataType(std::optional<MetadataFileType> metadataType) { metadataType_ = metadataType; }

    bool operator==(const FileSystemItem& other) const { return url_ == other.url_; }

private:
    // Ordered and packed to keep the node small: a library holds one for every file.
    const QString url_;
    const QString name_;
    // Held apart: nearly every node of a library is a file, which has none. Once made it stays,
    // so that what children() returned goes on showing the node's children.
    std::unique_ptr<std::optional<QList<FileSystemItemPtr>>> children_;
    SamplePtr sample_;
    std::optional<MetadataFileType> metadataType_;
    const bool isFolder_;
    std::shared_ptr<TreeChangeSink> treeSink_;
};

inline size_t qHash(const FileSystemItem& item, size_t seed = 0)
{
    return qHash(item.id(), seed);
}

// Both absent, or both present with equal ids position by position.
bool sameItems(const std::optional<QList<FileSystemItemPtr>>& a,
               const std::optional<QList<FileSystemItemPtr>>& b);
