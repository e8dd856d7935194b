#include "model/library/FileSystemItem.h"
#include "model/library/TreeChangeSink.h"

#include "platform/Observable.h"
#include "platform/PathNames.h"

#include <limits>

namespace {

bool sameNode(const FileSystemItemPtr& a, const FileSystemItemPtr& b)
{
    return a == b || (a && b && a->id() == b->id());
}

} // namespace

FileSystemItemPtr FileSystemItem::create(const QString& url, bool isFolder)
{
    return std::make_shared<FileSystemItem>(url, isFolder);
}

FileSystemItemPtr FileSystemItem::create(const SamplePtr& sample)
{
    return std::make_shared<FileSystemItem>(sample);
}

FileSystemItemPtr FileSystemItem::narrowedCopy(const FileSystemItem& folder, QList<FileSystemItemPtr> children)
{
    return std::make_shared<FileSystemItem>(CopyKey{}, folder, std::move(children));
}

FileSystemItem::FileSystemItem(const QString& url, bool isFolder)
    : url_(url), name_(PathNames::fileName(url).toString()), isFolder_(isFolder)
{
    if (isFolder)
        children_ = std::make_unique<std::optional<QList<FileSystemItemPtr>>>(QList<FileSystemItemPtr>{});
}

FileSystemItem::FileSystemItem(const SamplePtr& sample)
    : url_(sample->url()), name_(sample->name()), sample_(sample), isFolder_(false)
{
}

FileSystemItem::FileSystemItem(CopyKey, const FileSystemItem& folder, QList<FileSystemItemPtr>&& children)
    : url_(folder.url_), name_(folder.name_),
      children_(std::make_unique<std::optional<QList<FileSystemItemPtr>>>(std::move(children))), isFolder_(true)
{
}

FileSystemItemNotifier* FileSystemItem::notifier()
{
    if (!notifier_)
        notifier_.reset(new FileSystemItemNotifier);
    return notifier_.get();
}

const std::optional<QList<FileSystemItemPtr>>& FileSystemItem::children() const
{
    static const std::optional<QList<FileSystemItemPtr>> none;
    return children_ ? *children_ : none;
}

void FileSystemItem::setChildren(const std::optional<QList<FileSystemItemPtr>>& children)
{
    const bool changed = !sameItems(this->children(), children);
    if (children_)
        *children_ = children;
    else if (children)
        children_ = std::make_unique<std::optional<QList<FileSystemItemPtr>>>(children);
    const std::optional<QList<FileSystemItemPtr>>& now = this->children();
    if (treeSink_ && now) {
        // Nodes of the same ids may still be new ones: they join whether or not the list changed.
        for (const FileSystemItemPtr& child : *now)
            if (child)
                child->joinTree(treeSink_);
    }
    if (changed && notifier_)
        emit notifier_->childrenChanged();
    if (treeSink_)
        treeSink_->folderChanged(*this, changed);
}

void FileSystemItem::joinTree(const std::shared_ptr<TreeChangeSink>& sink)
{
    // A node in a tree has its whole subtree in it: a tree joined again costs only its changes.
    if (treeSink_ == sink)
        return;
    treeSink_ = sink;
    if (sample_)
        sample_->joinLibrary(sink);
    if (const std::optional<QList<FileSystemItemPtr>>& now = children())
        for (const FileSystemItemPtr& child : *now)
            if (child)
                child->joinTree(sink);
}

void FileSystemItem::setSample(const SamplePtr& sample)
{
    const bool changed = !sameSample(sample_, sample);
    sample_ = sample;
    if (treeSink_ && sample_)
        sample_->joinLibrary(treeSink_);
    if (changed && notifier_)
        emit notifier_->sampleChanged();
    if (treeSink_)
        treeSink_->sampleReplaced(*this);
}

void FileSystemItem::setMetadataType(std::optional<MetadataFileType> metadataType)
{
    setObservable(notifier_.get(), metadataType_, metadataType, &FileSystemItemNotifier::metadataTypeChanged);
}

std::optional<qint64> FileSystemItem::widened(CompactOptional<qint32> count)
{
    if (!count)
        return std::nullopt;
    return qint64(*count);
}

std::optional<qint32> FileSystemItem::narrowed(std::optional<qint64> count)
{
    if (!count)
        return std::nullopt;
    Q_ASSERT(*count >= 0 && *count <= std::numeric_limits<qint32>::max());
    return qint32(*count);
}

void FileSystemItem::setCachedSampleCount(std::optional<qint64> count)
{
    setObservable(notifier_.get(), cachedSampleCount_, narrowed(count), &FileSystemItemNotifier::cachedSampleCountChanged);
}

void FileSystemItem::setCachedValidCount(std::optional<qint64> count)
{
    setObservable(notifier_.get(), cachedValidCount_, narrowed(count), &FileSystemItemNotifier::cachedValidCountChanged);
}

void FileSystemItem::setCachedNeedsConversionCount(std::optional<qint64> count)
{
    setObservable(notifier_.get(), cachedNeedsConversionCount_, narrowed(count),
                  &FileSystemItemNotifier::cachedNeedsConversionCountChanged);
}

qint64 FileSystemItem::sampleCount()
{
    return tally(Count::samples).value;
}

qint64 FileSystemItem::validSampleCount()
{
    return tally(Count::valid).value;
}

qint64 FileSystemItem::needsConversionCount()
{
    return tally(Count::needsConversion).value;
}

FileSystemItem::Tally FileSystemItem::tally(Count which)
{
    const std::optional<qint64> cache = widened(which == Count::samples ? cachedSampleCount_
                                                : which == Count::valid ? cachedValidCount_
                                                                        : cachedNeedsConversionCount_);
    if (cache)
        return {*cache, true};

    Tally result{0, true};
    const std::optional<QList<FileSystemItemPtr>>& children = this->children();
    if (!children) {
        if (sample_) {
            const SampleStatus status = sample_->status();
            switch (which) {
            case Count::samples:
                result.value = 1;
                break;
            case Count::valid:
                result.value = countsAsValid(status) ? 1 : 0;
                result.settled = status != SampleStatus::notAnalyzed;
                break;
            case Count::needsConversion:
                result.value = status == SampleStatus::needsConversion ? 1 : 0;
                result.settled = status != SampleStatus::notAnalyzed;
                break;
            }
        }
    } else {
        for (const auto& child : *children) {
            if (!child)
                continue;
            const Tally part = child->tally(which);
            result.value += part.value;
            result.settled = result.settled && part.settled;
        }
    }

    if (result.settled) {
        switch (which) {
        case Count::samples: setCachedSampleCount(result.value); break;
        case Count::valid: setCachedValidCount(result.value); break;
        case Count::needsConversion: setCachedNeedsConversionCount(result.value); break;
        }
    }
    return result;
}

bool sameItems(const std::optional<QList<FileSystemItemPtr>>& a,
               const std::optional<QList<FileSystemItemPtr>>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i)
        if (!sameNode((*a)[i], (*b)[i]))
            return false;
    return true;
}
