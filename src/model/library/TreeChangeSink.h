#pragma once

#include <functional>

class FileSystemItem;

// Where the nodes of one library's tree tell of their changes. Every node that joins the tree
// holds it; the library cuts it off when it goes, so that a node kept longer (by a view, or a
// worker letting go of an old tree) tells nobody. Told on the main thread only.
class TreeChangeSink {
public:
    // A folder was given children, new or the same again (`childrenChanged`: other ones).
    using FolderChanged = std::function<void(const FileSystemItem& folder, bool childrenChanged)>;
    // A node was given another sample.
    using SampleReplaced = std::function<void(const FileSystemItem& node)>;

    TreeChangeSink(FolderChanged folderChanged, SampleReplaced sampleReplaced)
        : folderChanged_(std::move(folderChanged)), sampleReplaced_(std::move(sampleReplaced))
    {
    }
    TreeChangeSink(const TreeChangeSink&) = delete;
    TreeChangeSink& operator=(const TreeChangeSink&) = delete;

    void folderChanged(const FileSystemItem& folder, bool childrenChanged) const
    {
        if (folderChanged_)
            folderChanged_(folder, childrenChanged);
    }
    void sampleReplaced(const FileSystemItem& node) const
    {
        if (sampleReplaced_)
            sampleReplaced_(node);
    }
    void detach()
    {
        folderChanged_ = nullptr;
        sampleReplaced_ = nullptr;
    }

private:
    FolderChanged folderChanged_;
    SampleReplaced sampleReplaced_;
};
