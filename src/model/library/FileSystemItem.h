#pragma once

#include "model/library/FileSystemItemNotifier.h"
#include "model/library/MetadataFileType.h"
#include "model/library/Sample.h"

#include "platform/CompactOptional.h"
#include "platform/MainThreadShared.h"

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
// replaced.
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

    // Its change signals, made on first use (main thread). Every setter below tells it of a
    // change once it exists.
    FileSystemItemNotifier* notifier();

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
    const SamplePtr& sample() const { return sample_; }
    void setSample(const SamplePtr& sample);
    std::optional<MetadataFileType> metadataType() const { return metadataType_; }
    void setMetadataType(std::optional<MetadataFileType> metadataType);

    std::optional<qint64> cachedSampleCount() const { return widened(cachedSampleCount_); }
    void setCachedSampleCount(std::optional<qint64> count);
    std::optional<qint64> cachedValidCount() const { return widened(cachedValidCount_); }
    void setCachedValidCount(std::optional<qint64> count);
    std::optional<qint64> cachedNeedsConversionCount() const { return widened(cachedNeedsConversionCount_); }
    void setCachedNeedsConversionCount(std::optional<qint64> count);

    // Samples at and under this node; computed once and cached, except that the valid and
    // needs-conversion counts are not cached while some sample beneath still awaits its
    // validation (they would stay wrong once the analysis finishes).
    qint64 sampleCount();
    qint64 validSampleCount();
    qint64 needsConversionCount();

    bool operator==(const FileSystemItem& other) const { return url_ == other.url_; }

private:
    enum class Count { samples, valid, needsConversion };
    struct Tally {
        qint64 value;
        bool settled; // no sample beneath lacks the validation this count depends on
    };
    Tally tally(Count which);
    static std::optional<qint64> widened(CompactOptional<qint32> count);
    static std::optional<qint32> narrowed(std::optional<qint64> count);

    // Ordered and packed to keep the node small: a library holds one for every file.
    const QString url_;
    const QString name_;
    // Held apart: nearly every node of a library is a file, which has none. Once made it stays,
    // so that what children() returned goes on showing the node's children.
    std::unique_ptr<std::optional<QList<FileSystemItemPtr>>> children_;
    SamplePtr sample_;
    // Counts of the samples of one library: 32 bits hold any that fits in memory.
    CompactOptional<qint32> cachedSampleCount_;
    CompactOptional<qint32> cachedValidCount_;
    CompactOptional<qint32> cachedNeedsConversionCount_;
    std::optional<MetadataFileType> metadataType_;
    const bool isFolder_;
    std::shared_ptr<TreeChangeSink> treeSink_;
    std::unique_ptr<FileSystemItemNotifier, OwnThreadDelete> notifier_;
};

inline size_t qHash(const FileSystemItem& item, size_t seed = 0)
{
    return qHash(item.id(), seed);
}

// Both absent, or both present with equal ids position by position.
bool sameItems(const std::optional<QList<FileSystemItemPtr>>& a,
               const std::optional<QList<FileSystemItemPtr>>& b);
