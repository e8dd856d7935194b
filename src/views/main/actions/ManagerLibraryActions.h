/*
 * Declares the library actions that are backed by one LibraryManager. Operations that can take a
 * while return a QCoro task to await, and the rest are plain calls. The object keeps no state
 * beyond its reference to the manager, so it has nothing to bring up to date between calls.
 */
#pragma once

#include "views/common/LibraryActions.h"

class LibraryManager;

// The window's library actions carried out by the library manager. Its tasks hold the manager,
// never this object, which may go while they run.
class ManagerLibraryActions : public LibraryActions {
public:
    // Binds the manager without owning it, so the manager must outlive this object and the tasks
    // it has handed out.
    explicit ManagerLibraryActions(LibraryManager& manager) : manager_(manager) {}

    // Task methods take their arguments by value so that these can be moved into a coroutine that
    // outlives the call.
    QCoro::Task<> addCollection(QString folderURL) override;
    QCoro::Task<> addSampleLibrary(QString folderURL) override;
    QCoro::Task<> importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                              std::optional<QString> destinationURL) override;
    QCoro::Task<> moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library) override;
    QCoro::Task<> moveFolder(QString sourceURL, QString destinationURL, SampleLibraryPtr library) override;
    QCoro::Task<> renameItem(QString oldURL, QString newURL, SampleLibraryPtr library) override;
    QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library) override;
    QCoro::Task<> rescanLibrary(SampleLibraryPtr library) override;
    // The one task here with a result, passed on as the file operations gave it.
    QCoro::Task<bool> trashItem(QString url, SampleLibraryPtr library) override;
    QCoro::Task<> analyzeSample(SamplePtr sample, CollectionType type) override;
    // Covers three steps in order: set the type, save it, rescan.
    QCoro::Task<> setCollectionType(SampleLibraryPtr library, CollectionType type) override;
    void toggleIgnored(const SamplePtr& sample) override;
    void setAsSampleLibrary(const SampleLibraryPtr& library) override;
    void unsetAsSampleLibrary(const SampleLibraryPtr& library) override;
    void setCustomColor(const SampleLibraryPtr& library, const std::optional<QString>& colorName) override;
    void removeLibrary(const SampleLibraryPtr& library) override;

private:
    LibraryManager& manager_;
};
