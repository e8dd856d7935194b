#pragma once

#include "audio/convert/AudioConverter.h"
#include "library/services/LibraryScanner.h"
#include "library/services/LibraryStore.h"
#include "library/services/LibraryTree.h"
#include "model/library/CopyConfig.h"
#include "model/library/CopyResult.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "platform/TaskHandle.h"
#include "platform/UndoManager.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AudioAnalyzer;
class CollectionSpec;
class MetadataStore;
class WaveformGenerator;

// The one main-thread controller of the application's libraries, the object the views watch:
// the list, the selection, scanning, background analysis, waveform pre-caching and the file
// operations with undo. The work is done by services it owns (store, scanner, tree functions);
// this class holds the observable state and ties them together. Observable properties notify
// only on a real change (libraries and samples by id).
class LibraryManager : public QObject {
    Q_OBJECT

public:
    // What the services work with. The metadata store and the settings are asked for when
    // needed: the store opens off the main thread, the settings can be pointed elsewhere.
    struct Collaborators {
        AudioAnalyzer& analyzer;
        std::function<MetadataStore&()> metadataStore;
        WaveformGenerator& waveforms;
        LibraryStore::Defaults settings;
    };
    // The process's shared analyser, metadata store, waveform generator and user defaults.
    static Collaborators sharedCollaborators();

    LibraryManager();
    explicit LibraryManager(Collaborators collaborators);
    ~LibraryManager() override;

    // --- state -------------------------------------------------------------------------------
    const QList<SampleLibraryPtr>& libraries() const { return libraries_; }
    void setLibraries(const QList<SampleLibraryPtr>& libraries);
    const SampleLibraryPtr& selectedLibrary() const { return selectedLibrary_; }
    void setSelectedLibrary(const SampleLibraryPtr& library);

    bool isPrecachingWaveforms() const { return isPrecachingWaveforms_; }
    void setIsPrecachingWaveforms(bool value);
    const QString& precachingLibraryName() const { return precachingLibraryName_; }
    void setPrecachingLibraryName(const QString& value);
    double precachingProgress() const { return precachingProgress_; }
    void setPrecachingProgress(double value);

    UndoManager* undoManager() const { return undoManager_.get(); }
    bool canUndo() const { return canUndo_; }
    void setCanUndo(bool value);
    bool canRedo() const { return canRedo_; }
    void setCanRedo(bool value);
    const QString& undoActionName() const { return undoActionName_; }
    void setUndoActionName(const QString& value);
    const QString& redoActionName() const { return redoActionName_; }
    void setRedoActionName(const QString& value);

    AudioConverter& converter() const { return *converter_; }
    const QSet<QString>& supportedExtensions() const { return LibraryScanner::audioExtensions(); }
    LibraryStore& store() const { return *store_; }
    LibraryScanner& scanner() const { return *scanner_; }

    const TaskHandlePtr& backgroundAnalysisTask() const { return backgroundAnalysisTask_; }
    void setBackgroundAnalysisTask(const TaskHandlePtr& task);
    const QList<SamplePtr>& prioritySamples() const { return prioritySamples_; }
    void setPrioritySamples(const QList<SamplePtr>& samples);
    const TaskHandlePtr& waveformPrecacheTask() const { return waveformPrecacheTask_; }
    void setWaveformPrecacheTask(const TaskHandlePtr& task);


    // Collections' types for the sidebar: built-in modules in declaration order, then custom
    // templates in the store's order; never Generic, never a template that no longer exists.
    QList<CollectionType> collectionTypesInUse() const;

    // Copies the undo manager's state into the four mirrors.
    void updateUndoState();


    // --- file operations with undo ---------------------------------------------------------
    // Each failure is one line on standard output; with registerUndo the inverse is recorded.
    QCoro::Task<> moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library,
                              bool registerUndo);
    QCoro::Task<> moveFolder(QString folderURL, QString destinationURL, SampleLibraryPtr library,
                             bool registerUndo);
    // Points every sample below the former folder at the same place below the new one.
    void rewriteMovedPaths(const QList<SamplePtr>& samples, const QString& oldFolderURL,
                           const QString& newFolderURL);
    // No parent: the library's own folder.
    QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                               bool registerUndo);
    QCoro::Task<> deleteFolder(QString folderURL, SampleLibraryPtr library, bool registerUndo);
    QCoro::Task<> renameItem(QString oldURL, QString newURL, SampleLibraryPtr library, bool registerUndo);
    // Carries a rename already made on disk into the caches and the model; the replacement
    // sample, or none for a folder or a file without a sample.
    QCoro::Task<SamplePtr> handleFileRename(SampleLibraryPtr library, QString oldURL, QString newURL);
    QCoro::Task<> handleFolderRename(SampleLibraryPtr library, QString oldURL, QString newURL);

    // --- copying into a collection -----------------------------------------------------------
    using CopyProgress = std::function<void(int processed, int total)>;
    QCoro::Task<CopyResult> copySamplesToLibrary(QList<SamplePtr> samples, CopyConfig config,
                                                 CopyProgress progress);
    static bool needsConversion(const Sample& sample, const CollectionSpec& spec);
    // The library's folder and every folder below it, sorted by path in plain character order.
    QList<QString> folderURLs(const SampleLibraryPtr& library) const;

    // --- importing ---------------------------------------------------------------------------
    struct ImportFileResult {
        QString sourceURL;
        QString destinationURL;
        bool success = false;
        std::optional<QString> error;
    };
    struct ImportResult {
        QList<ImportFileResult> imported;
        QList<ImportFileResult> skipped;
        QList<ImportFileResult> failed;
    };
    // No folder: the library's root.
    QCoro::Task<ImportResult> importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                                          std::optional<QString> folderURL, bool overwrite);

    // --- new collections ---------------------------------------------------------------------
    // Fails with the description of the folder-creation error; nothing is added then.
    QCoro::Task<std::optional<QString>> createCollection(QString url, CollectionType type, int folderCount);
    static std::optional<QString> createModuleFolders(BuiltInModule module, const QString& url, int count);
    static std::optional<QString> createPresetFolders(const QString& presetId, const QString& url, int count);
    // The template's folders relative to the collection, in creation order; an error for a
    // folder name that would leave the collection.
    static QStringList moduleFolderPaths(BuiltInModule module, int count);
    static std::optional<QStringList> presetFolderPaths(const QString& presetId, int count,
                                                        QString* error = nullptr);

    // --- persistence (the store's) ----------------------------------------------------------------
    void saveBookmark(const QString& url) { store_->saveBookmark(url); }
    QMap<QString, QByteArray> loadBookmarks() const { return store_->loadBookmarks(); }
    void removeBookmark(const QString& url) { store_->removeBookmark(url); }
    void saveModuleType(const QString& url, const CollectionType& type) { store_->saveModuleType(url, type); }
    QMap<QString, QString> loadModuleTypes() const { return store_->loadModuleTypes(); }
    QSet<QString> loadSampleLibraryPaths() const { return store_->loadSampleLibraryPaths(); }
    void addSampleLibraryPath(const QString& path) { store_->addSampleLibraryPath(path); }
    void removeSampleLibraryPath(const QString& path) { store_->removeSampleLibraryPath(path); }
    void toggleIgnored(const SamplePtr& sample) { store_->toggleIgnored(sample); }
    void applyIgnoredFlags(const QList<SamplePtr>& samples) { store_->applyIgnoredFlags(samples); }
    void addIgnoredPath(const QString& url) { store_->addIgnoredPath(url); }
    void removeIgnoredPath(const QString& url) { store_->removeIgnoredPath(url); }
    QSet<QString> loadIgnoredPaths() const { return store_->loadIgnoredPaths(); }
    void saveCustomColor(const std::optional<QString>& color, const SampleLibraryPtr& library)
    {
        store_->saveCustomColor(color, library);
    }
    QMap<QString, QString> loadCustomColors() const { return store_->loadCustomColors(); }

    // --- libraries ---------------------------------------------------------------------------
    // Completes when the new library's scan has; at once when nothing was added. The first
    // folder of an empty list becomes a sample library instead.
    QCoro::Task<> addCollection(QString url, std::optional<CollectionType> collectionType = std::nullopt);
    // A folder already in the list is flagged instead of added again.
    QCoro::Task<> addSampleLibrary(QString url);
    void removeLibrary(const SampleLibraryPtr& library);
    // Flags, makes it Generic and rescans it in a task of its own.
    void setAsSampleLibrary(const SampleLibraryPtr& library);
    void unsetAsSampleLibrary(const SampleLibraryPtr& library);
    // Rebuilds the list from the stored values; the constructor's last step. Queues one scan
    // per library and selects the first sample library (else the first library).
    void restoreLibraries();

    // --- tree (LibraryTree's) ----------------------------------------------------------------------
    FileSystemItemPtr findFolderItem(const QString& url, const QList<FileSystemItemPtr>& items) const
    {
        return LibraryTree::findFolderItem(url, items);
    }
    QList<SamplePtr> collectSamples(const QList<FileSystemItemPtr>& items) const
    {
        return LibraryTree::collectSamples(items);
    }
    void insertTreeItem(QList<FileSystemItemPtr>& items, const FileSystemItemPtr& item, const QString& parentURL)
    {
        LibraryTree::insertTreeItem(items, item, parentURL);
    }
    void insertTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item, const QString& parentURL)
    {
        LibraryTree::insertTreeItem(library, item, parentURL);
    }
    void removeTreeItem(QList<FileSystemItemPtr>& items, const QString& url) { LibraryTree::removeTreeItem(items, url); }
    void removeTreeItem(const SampleLibraryPtr& library, const QString& url)
    {
        LibraryTree::removeTreeItem(library, url);
    }
    void replaceTreeItem(QList<FileSystemItemPtr>& items, const QString& url, const FileSystemItemPtr& item)
    {
        LibraryTree::replaceTreeItem(items, url, item);
    }
    void replaceTreeItem(const SampleLibraryPtr& library, const QString& url, const FileSystemItemPtr& item)
    {
        LibraryTree::replaceTreeItem(library, url, item);
    }
    bool containsFolder(const FileSystemItemPtr& item, const QString& url) const
    {
        return LibraryTree::containsFolder(item, url);
    }
    void rebaseTreeItems(QList<FileSystemItemPtr>& items, const QString& oldPrefix, const QString& newPrefix,
                         const QHash<QString, SamplePtr>& samplesByPath)
    {
        LibraryTree::rebaseTreeItems(items, oldPrefix, newPrefix, samplesByPath);
    }
    void rebaseTreeItems(const SampleLibraryPtr& library, const QString& oldPrefix, const QString& newPrefix,
                         const QHash<QString, SamplePtr>& samplesByPath)
    {
        LibraryTree::rebaseTreeItems(library, oldPrefix, newPrefix, samplesByPath);
    }
    static void sortTreeItems(QList<FileSystemItemPtr>& items) { LibraryTree::sortTreeItems(items); }

    // Adds files now on disk to the library (and to its tree when their folder has a node) and
    // analyses them one at a time, in order.
    QCoro::Task<> addImportedFiles(QList<QString> urls, SampleLibraryPtr library);

    // --- scan (the scanner's, then the analysis and pre-caching it leads to) ---------------------
    // Ends by starting waveform pre-caching; a sample library's unanalysed samples go to the
    // background analysis.
    QCoro::Task<> scanLibrary(SampleLibraryPtr library, bool detectType);
    QList<FileSystemItemPtr> scanDirectory(const QString& directoryURL, const QString& libraryURL,
                                           QList<SamplePtr>& samples) const
    {
        return scanner_->scanDirectory(directoryURL, libraryURL, samples);
    }
    // Re-reads one folder in place; a folder that has no node falls back to a full scan.
    QCoro::Task<> rescanFolder(QString folderURL, SampleLibraryPtr library);
    void revalidateStructure(const SampleLibraryPtr& library) { LibraryScanner::revalidateStructure(library); }

    // --- analysis scheduling -------------------------------------------------------------------
    // Replaces any running background analysis with one over the library's unanalysed samples.
    void startBackgroundAnalysis(const SampleLibraryPtr& library);
    // Puts the sample first in line for the running background analysis, or analyses it at once
    // when none runs. The sample is judged by the type it was requested with.
    QCoro::Task<> analyzeSamples(SamplePtr sample, CollectionType collectionType);

    // --- waveform pre-caching ------------------------------------------------------------------
    // Cancels any pre-caching run and starts one for the library's samples without a cached
    // 200-point waveform; nothing starts when all have one.
    void precacheWaveforms(const SampleLibraryPtr& library);
    static constexpr int precacheWaveformPoints = 200;

    // --- quitting --------------------------------------------------------------------------------
    // Stops the background analysis and pre-caching, waits for the file work already running
    // and writes what the analysis cache holds unsaved. The application's last step with the
    // library manager before it quits.
    void finishForQuit();

signals:
    void librariesChanged();
    void selectedLibraryChanged();
    void isPrecachingWaveformsChanged();
    void precachingLibraryNameChanged();
    void precachingProgressChanged();
    void canUndoChanged();
    void canRedoChanged();
    void undoActionNameChanged();
    void redoActionNameChanged();
    void backgroundAnalysisTaskChanged();
    void prioritySamplesChanged();
    void waveformPrecacheTaskChanged();
    // Any library's flag or type changed, or the template store did: collectionTypesInUse may differ.
    void collectionTypesInUseChanged();

private:
    // --- file operations with undo (internals) ---
    using Registration = std::optional<UndoManager::Origin>;
    static Registration registration(bool registerUndo);
    QCoro::Task<> moveSamplesImpl(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library,
                                  Registration undo);
    QCoro::Task<> moveFolderImpl(QString folderURL, QString destinationURL, SampleLibraryPtr library,
                                 Registration undo);
    QCoro::Task<> createFolderImpl(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                                   Registration undo);
    QCoro::Task<> deleteFolderImpl(QString folderURL, SampleLibraryPtr library, Registration undo);
    QCoro::Task<> renameItemImpl(QString oldURL, QString newURL, SampleLibraryPtr library, Registration undo);
    // Records an inverse that the undo manager later starts as a main-thread task.
    using Inverse = std::function<QCoro::Task<>(LibraryManager& manager, UndoManager::Origin origin)>;
    void registerInverse(Inverse inverse, UndoManager::Origin origin);
    // Carries a file's (or every file's below a folder) analysis-cache, pitch and metadata
    // entries over to its new path.
    static QCoro::Task<> moveStoredEntries(QString from, QString to);
    static QCoro::Task<> moveStoredEntriesUnderFolder(QString from, QString to);
    // Under the folder node at parentURL, or at the top level for the library's own folder.
    void placeTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item, const QString& parentURL);
    // The library other than `library` that holds the folder, when `library` does not.
    SampleLibraryPtr libraryHolding(const QString& folder, const SampleLibraryPtr& library) const;
    SamplePtr makeReplacement(const SamplePtr& old, const QString& newURL, const SampleLibraryPtr& library) const;

    void watchLibrary(const SampleLibraryPtr& library);

    // --- scan, analysis scheduling, pre-caching (private) ----------------------------------------
    QCoro::Task<> runBackgroundAnalysis(SampleLibraryPtr library, TaskHandlePtr handle);
    QCoro::Task<> runWaveformPrecache(QString libraryURL, QList<SamplePtr> samples, TaskHandlePtr handle);
    // The type each queued priority sample was requested with, by sample id.
    QHash<QUuid, CollectionType> priorityTypes_;

    QList<SampleLibraryPtr> libraries_;
    SampleLibraryPtr selectedLibrary_;
    bool isPrecachingWaveforms_ = false;
    QString precachingLibraryName_;
    double precachingProgress_ = 0;
    std::unique_ptr<UndoManager> undoManager_;
    bool canUndo_ = false;
    bool canRedo_ = false;
    QString undoActionName_;
    QString redoActionName_;
    std::shared_ptr<AudioConverter> converter_;
    Collaborators collaborators_;
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<LibraryScanner> scanner_;
    TaskHandlePtr backgroundAnalysisTask_;
    QList<SamplePtr> prioritySamples_;
    TaskHandlePtr waveformPrecacheTask_;
};
