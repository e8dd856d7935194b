/*
 * Builds tree nodes and passes their changes to the sink they share with their tree. Replacing a
 * folder's children or a node's sample first compares old and new by id, then stores the new
 * value, brings it into the tree and last calls the sink. The sink is called even when the ids
 * match, with a flag telling the two cases apart; a node without a sink changes silently.
 */
#include "model/library/FileSystemItem.h"
#include "model/library/TreeChangeSink.h"

#include "platform/PathNames.h"

namespace {

// Two nulls match, a null and a node do not, and separate objects made for one path do.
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

const std::optional<QList<FileSystemItemPtr>>& FileSystemItem::children() const
{
    // Shared by nodes without a holder; a reference to it does not follow a list set later.
    static const std::optional<QList<FileSystemItemPtr>> none;
    return children_ ? *children_ : none;
}

void FileSystemItem::setChildren(const std::optional<QList<FileSystemItemPtr>>& children)
{
    // Must precede the assignment, which overwrites the old list. Going from [a, b] to [b, a]
    // counts as a change.
    const bool changed = !sameItems(this->children(), children);
    // An absent list empties an existing holder but never creates one.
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
    if (treeSink_)
        treeSink_->folderChanged(*this, changed);
}

void FileSystemItem::joinTree(const std::shared_ptr<TreeChangeSink>& sink)
{
    // A node in a tree has its whole subtree in it: a tree joined again costs only its changes.
    if (treeSink_ == sink)
        return;
    // Set before descending, so a node met again below itself stops at the check above.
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
    // Taken while sample_ still holds the old sample; a null sample is stored and reported too,
    // but joins nothing.
    const bool changed = !sameSample(sample_, sample);
    sample_ = sample;
    if (treeSink_ && sample_)
        sample_->joinLibrary(treeSink_);
    if (treeSink_)
        treeSink_->sampleReplaced(*this, changed);
}

bool sameItems(const std::optional<QList<FileSystemItemPtr>>& a,
               const std::optional<QList<FileSystemItemPtr>>& b)
{
    // An absent list equals only another absent one, not an empty one.
    if (!a || !b)
        return !a && !b;
    if (a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i)
        if (!sameNode((*a)[i], (*b)[i]))
            return false;
    return true;
}
