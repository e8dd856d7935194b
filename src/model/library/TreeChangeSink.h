#pragma once

#include "model/library/LibraryChanges.h"
#include "model/library/SamplePathLog.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>

class FileSystemItem;
class Sample;

// Where the nodes of one library's tree, and their samples, tell of their changes. Every node
// that joins the tree holds it and hands it to its sample; the library cuts it off when it
// goes, so that a node or sample kept longer (by a view, or a worker letting go of an old tree)
// tells nobody. Told on the main thread only, but for its path log, which any thread writes to.
class TreeChangeSink {
public:
    // A folder was given children, new or the same again (`childrenChanged`: other ones).
    using FolderChanged = std::function<void(const FileSystemItem& folder, bool childrenChanged)>;
    // A node was given a sample, another record or the same again (`sampleChanged`: one of
    // another id).
    using SampleReplaced = std::function<void(const FileSystemItem& node, bool sampleChanged)>;

    // A sample's setter changed these fields.
    using SampleChanged = std::function<void(Sample& sample, LibraryChanges::Fields fields)>;

    // So many of its samples are about to change at once that counting afresh is cheaper.
    using ManyChanges = std::function<void(qsizetype count)>;

    TreeChangeSink(FolderChanged folderChanged, SampleReplaced sampleReplaced, SampleChanged sampleChanged,
                   ManyChanges manyChanges)
        : folderChanged_(std::move(folderChanged)), sampleReplaced_(std::move(sampleReplaced)),
          sampleChanged_(std::move(sampleChanged)), manyChanges_(std::move(manyChanges))
    {
    }
    TreeChangeSink(const TreeChangeSink&) = delete;
    TreeChangeSink& operator=(const TreeChangeSink&) = delete;

    void folderChanged(const FileSystemItem& folder, bool childrenChanged) const
    {
        if (folderChanged_)
            folderChanged_(folder, childrenChanged);
    }
    void sampleReplaced(const FileSystemItem& node, bool sampleChanged) const
    {
        if (sampleReplaced_)
            sampleReplaced_(node, sampleChanged);
    }
    void sampleChanged(Sample& sample, LibraryChanges::Fields fields) const
    {
        // A sample still being filled in by a folder walk on a worker is news to nobody yet.
        if (!onMainThread())
            return;
        ++sampleRevision_;
        if (sampleChanged_)
            sampleChanged_(sample, fields);
    }
    void manyChanges(qsizetype count) const
    {
        if (manyChanges_ && onMainThread())
            manyChanges_(count);
    }
    // The path changes of the samples that joined it, for the library's index by path; kept by the
    // sink, not the library, as a worker may still record into it after the library is gone.
    SamplePathLog& pathLog() const { return pathLog_; }
    // Counts the changes its samples told, listed by the library or only in its tree: what was
    // read from them at one count still holds while the count is the same.
    quint64 sampleRevision() const { return sampleRevision_; }
    void detach()
    {
        folderChanged_ = nullptr;
        sampleReplaced_ = nullptr;
        sampleChanged_ = nullptr;
        manyChanges_ = nullptr;
    }

private:
    static bool onMainThread()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    FolderChanged folderChanged_;
    SampleReplaced sampleReplaced_;
    SampleChanged sampleChanged_;
    ManyChanges manyChanges_;
    mutable quint64 sampleRevision_ = 0;
    mutable SamplePathLog pathLog_;
};
