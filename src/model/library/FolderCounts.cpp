#include "model/library/FolderCounts.h"

const StatusCounts& FolderCounts::ofSamples(const QList<SamplePtr>& samples)
{
    if (!samples_)
        samples_ = statusCounts(samples);
    return *samples_;
}

FolderCounts::Folder FolderCounts::ofFolder(const FileSystemItem& folder)
{
    if (const auto found = folders_.constFind(&folder); found != folders_.cend()) {
        if (found->children == childrenOf(folder) && found->childCount == childCountOf(folder))
            return found->folder;
        // Children its library did not hear of (a node shared with another library's tree):
        // nothing kept can be trusted, nor any node remembered still exist.
        forget();
    }
    Entry entry;
    entry.children = childrenOf(folder);
    entry.childCount = childCountOf(folder);
    // Subfolders' places gather on one stack above those of the folders being counted around
    // this one: no list of its own for each folder.
    const size_t start = pending_.size();
    if (const std::optional<QList<FileSystemItemPtr>>& children = folder.children()) {
        for (qsizetype i = 0; i < children->size(); ++i) {
            const FileSystemItemPtr& child = (*children)[i];
            if (!child)
                continue;
            if (const SamplePtr& sample = child->sample()) {
                entry.folder.counts.add(*sample);
            } else if (child->isFolder()) {
                entry.folder.hasSubfolders = true;
                entry.folder.counts += ofFolder(*child).counts;
                pending_.push_back(i);
            }
        }
    }
    entry.firstPlace = qsizetype(places_.size());
    entry.placeCount = qsizetype(pending_.size() - start);
    places_.insert(places_.end(), pending_.begin() + qsizetype(start), pending_.end());
    pending_.resize(start);
    folders_.insert(&folder, entry);
    return entry.folder;
}

void FolderCounts::forget()
{
    samples_.reset();
    folders_.clear();
    places_.clear();
}
