#pragma once

#include "audio/convert/AudioConverter.h"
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

// The one main-thread controller of the application's libraries: the list, the selection,
// scanning, background analysis, waveform pre-caching and the file operations with undo.
// Observable properties notify only on a real change (libraries and samples by id).
class CollectionSpec;

class LibraryManager : public QObject {
    Q_OBJECT

public:
    LibraryManager();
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
    const QSet<QString>& supportedExtensions() const { return supportedExtensions_; }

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

    // --- persistence -------------------------------------------------------------------------
    // The library list's stored values, keyed by paths. Each change loads the value, edits it
    // and writes it back whole; an absent or undecodable value reads as empty.
    void saveBookmark(const QString& url);
    QMap<QString, QByteArray> loadBookmarks() const;
    // Also forgets the stored collection type of the same path.
    void removeBookmark(const QString& url);
    void saveModuleType(const QString& url, const CollectionType& type);
    // Path to the stored text: a CollectionType's JSON, or (older values) a module's raw value.
    QMap<QString, QString> loadModuleTypes() const;
    // "SampleLibraryPaths" once it exists, even empty; before that the older single path.
    QSet<QString> loadSampleLibraryPaths() const;
    void addSampleLibraryPath(const QString& path);
    void removeSampleLibraryPath(const QString& path);
    void toggleIgnored(const SamplePtr& sample);
    // Sets the flag of the samples whose paths are stored as ignored; never clears one.
    void applyIgnoredFlags(const QList<SamplePtr>& samples);
    void addIgnoredPath(const QString& url);
    void removeIgnoredPath(const QString& url);
    QSet<QString> loadIgnoredPaths() const;
    // Only stores; setting the library's customColorOverride is the caller's job.
    void saveCustomColor(const std::optional<QString>& color, const SampleLibraryPtr& library);
    QMap<QString, QString> loadCustomColors() const;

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

    // --- tree --------------------------------------------------------------------------------
    // Edits of a library's folder tree in place. A list edited below the top is set back on
    // its folder node (whose observers hear of it); the caller sets an edited top level back on
    // the library, or uses the overloads taking the library.
    FileSystemItemPtr findFolderItem(const QString& url, const QList<FileSystemItemPtr>& items) const;
    // Depth first, each node's own sample before its children's.
    QList<SamplePtr> collectSamples(const QList<FileSystemItemPtr>& items) const;
    // Adds under the folder node at parentURL, anywhere in the tree, keeping its children in
    // file-browser order; never adds to the top level of `items`.
    void insertTreeItem(QList<FileSystemItemPtr>& items, const FileSystemItemPtr& item, const QString& parentURL);
    void insertTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item, const QString& parentURL);
    void removeTreeItem(QList<FileSystemItemPtr>& items, const QString& url);
    void removeTreeItem(const SampleLibraryPtr& library, const QString& url);
    void replaceTreeItem(QList<FileSystemItemPtr>& items, const QString& url, const FileSystemItemPtr& item);
    void replaceTreeItem(const SampleLibraryPtr& library, const QString& url, const FileSystemItemPtr& item);
    bool containsFolder(const FileSystemItemPtr& item, const QString& url) const;
    // After a folder moved from oldPrefix to newPrefix on disk: nodes below it are rebuilt at
    // their new locations, file nodes around the replacement samples of samplesByPath.
    void rebaseTreeItems(QList<FileSystemItemPtr>& items, const QString& oldPrefix, const QString& newPrefix,
                         const QHash<QString, SamplePtr>& samplesByPath);
    void rebaseTreeItems(const SampleLibraryPtr& library, const QString& oldPrefix, const QString& newPrefix,
                         const QHash<QString, SamplePtr>& samplesByPath);
    // Stable, by name in file-browser order: the order a scan lists each folder in.
    static void sortTreeItems(QList<FileSystemItemPtr>& items);
    // Adds files now on disk to the library (and to its tree when their folder has a node) and
    // analyses them one at a time, in order.
    QCoro::Task<> addImportedFiles(QList<QString> urls, SampleLibraryPtr library);

    // --- scan ----------------------------------------------------------------------------------
    // Rebuilds the library's tree and samples from disk, judges its structure, optionally detects
    // and stores its type, then analyses (collection) or loads cached results and hands the rest
    // to the background analysis (sample library). Ends by starting waveform pre-caching.
    QCoro::Task<> scanLibrary(SampleLibraryPtr library, bool detectType);
    // The walk: hidden entries and symbolic links skipped, each level in file-browser order,
    // depth first. New samples are appended to `samples`. A folder that cannot be listed gives {}.
    QList<FileSystemItemPtr> scanDirectory(const QString& directoryURL, const QString& libraryURL,
                                           QList<SamplePtr>& samples) const;
    // Re-reads one folder in place; a folder that has no node falls back to a full scan.
    QCoro::Task<> rescanFolder(QString folderURL, SampleLibraryPtr library);
    // Judges the library's structure again from its tree as it stands. Edits made in place
    // (moves, imports, new, deleted and renamed items) call it: the verdict's counts and
    // issues would otherwise hold until the next scan.
    void revalidateStructure(const SampleLibraryPtr& library);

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
    const QSet<QString> supportedExtensions_{"wav", "aif", "aiff", "mp3", "m4a", "flac", "ogg", "raw"};
    TaskHandlePtr backgroundAnalysisTask_;
    QList<SamplePtr> prioritySamples_;
    TaskHandlePtr waveformPrecacheTask_;
};
