/*
 * Implements the LibraryActions interface through optional function members that a test sets
 * before the code under test calls in. An override with such a member passes its arguments on and,
 * where it is a coroutine, finishes only when the test's task does, so a test can hold a request
 * open. The other overrides finish at once and change nothing.
 */
#pragma once

#include "views/common/LibraryActions.h"

#include <functional>

// Library actions that hand the requests of the browser and the sidebar's drops to the test's
// function for each. A request without one does nothing; a trash without one fails.
class FakeLibraryActions : public LibraryActions {
public:
    // A coroutine lambda keeps its captures in the closure stored here, not in its coroutine
    // frame. So neither replace one of these functions nor destroy this object while a task it
    // started is still suspended.
    std::function<QCoro::Task<>(QList<QString>, SampleLibraryPtr, std::optional<QString>)> onImportFiles;
    std::function<QCoro::Task<>(QList<SamplePtr>, QString, SampleLibraryPtr)> onMoveSamples;
    std::function<QCoro::Task<>(QString, QString, SampleLibraryPtr)> onMoveFolder;
    std::function<QCoro::Task<>(QString, QString, SampleLibraryPtr)> onRenameItem;
    std::function<QCoro::Task<>(std::optional<QString>, QString, SampleLibraryPtr)> onCreateFolder;
    std::function<QCoro::Task<bool>(QString, SampleLibraryPtr)> onTrashItem;
    // Not a task: it has run to its end by the time toggleIgnored returns.
    std::function<void(const SamplePtr&)> onToggleIgnored;

    // The co_return is what makes an empty body a coroutine that yields a finished task.
    QCoro::Task<> addCollection(QString) override { co_return; }
    QCoro::Task<> addSampleLibrary(QString) override { co_return; }
    QCoro::Task<> importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                              std::optional<QString> destinationURL) override
    {
        // The parameters are held by value in this coroutine's frame and used once, so they can be
        // moved on.
        if (onImportFiles)
            co_await onImportFiles(std::move(fileURLs), std::move(library), std::move(destinationURL));
    }
    QCoro::Task<> moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library) override
    {
        if (onMoveSamples)
            co_await onMoveSamples(std::move(samples), std::move(destinationURL), std::move(library));
    }
    QCoro::Task<> moveFolder(QString sourceURL, QString destinationURL, SampleLibraryPtr library) override
    {
        if (onMoveFolder)
            co_await onMoveFolder(std::move(sourceURL), std::move(destinationURL), std::move(library));
    }
    QCoro::Task<> renameItem(QString oldURL, QString newURL, SampleLibraryPtr library) override
    {
        if (onRenameItem)
            co_await onRenameItem(std::move(oldURL), std::move(newURL), std::move(library));
    }
    QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library) override
    {
        if (onCreateFolder)
            co_await onCreateFolder(std::move(parentURL), std::move(name), std::move(library));
    }
    QCoro::Task<bool> trashItem(QString url, SampleLibraryPtr library) override
    {
        if (!onTrashItem)
            co_return false;
        // The test's answer goes back unchanged, so the test decides whether the caller sees
        // success or failure.
        co_return co_await onTrashItem(std::move(url), std::move(library));
    }
    QCoro::Task<> rescanLibrary(SampleLibraryPtr) override { co_return; }
    QCoro::Task<> analyzeSample(SamplePtr, CollectionType) override { co_return; }
    QCoro::Task<> setCollectionType(SampleLibraryPtr, CollectionType) override { co_return; }
    void setAsSampleLibrary(const SampleLibraryPtr&) override {}
    void unsetAsSampleLibrary(const SampleLibraryPtr&) override {}
    void setCustomColor(const SampleLibraryPtr&, const std::optional<QString>&) override {}
    void removeLibrary(const SampleLibraryPtr&) override {}
    void toggleIgnored(const SamplePtr& sample) override
    {
        if (onToggleIgnored)
            onToggleIgnored(sample);
    }
};
