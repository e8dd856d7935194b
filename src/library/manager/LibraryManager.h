#pragma once

#include "audio/convert/AudioConverter.h"
#include "library/services/AnalysisScheduler.h"
#include "library/services/LibraryFileOperations.h"
#include "library/services/LibraryScanner.h"
#include "library/services/LibraryStore.h"
#include "library/services/LibraryTree.h"
#include "library/services/SampleFileRefresher.h"
#include "library/services/WaveformPrecacher.h"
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
class AudioPlayer;
class CollectionSpec;
class EditWork;
class MetadataStore;
class WaveformGenerator;

// The one main-thread controller of the application's libraries, the object the views watch:
// the list, the selection, scanning, background analysis, waveform pre-caching and the file
// operations with undo. The work is done by services it owns, each usable alone: the stored
// list (LibraryStore), the walk and scan (LibraryScanner), the tree edits (LibraryTree), the
// file operations (LibraryFileOperations), the analysis scheduler and the waveform pre-cacher.
// This class holds and publishes their observable state and ties them together; it forwards
// only what the views and the app ask of it, the rest is asked of the services. Observable
// properties notify only on a real change (libraries and samples by id).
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

    // The pre-cacher's state.
    bool isPrecachingWaveforms() const { return precacher_->isPrecachingWaveforms(); }
    const QString& precachingLibraryName() const { return precacher_->precachingLibraryName(); }
    double precachingProgress() const { return precacher_->precachingProgress(); }

    UndoManager* undoManager() const { return undoManager_.get(); }
    bool canUndo() const { return canUndo_; }
    void setCanUndo(bool value);
    bool canRedo() const { return canRedo_; }
    void setCanRedo(bool value);
    const QString& undoActionName() const { return undoActionName_; }
    void setUndoActionName(const QString& value);
    const QString& redoActionName() const { return redoActionName_; }
    void setRedoActionName(const QString& value);

    LibraryStore& store() const { return *store_; }
    LibraryScanner& scanner() const { return *scanner_; }
    LibraryFileOperations& fileOperations() const { return *fileOperations_; }
    AnalysisScheduler& analysisScheduler() const { return *scheduler_; }
    WaveformPrecacher& waveformPrecacher() const { return *precacher_; }

    // Collections' types for the sidebar: built-in modules in declaration order, then custom
    // templates in the store's order; never Generic, never a template that no longer exists.
    QList<CollectionType> collectionTypesInUse() const;

    // Copies the undo manager's state into the four mirrors.
    void updateUndoState();


    // --- file operations with undo (the file operations') ---------------------------------------
    QCoro::Task<> moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library,
                              bool registerUndo)
    {
        return fileOperations_->moveSamples(std::move(samples), std::move(destinationURL), std::move(library),
                                            registerUndo);
    }
    QCoro::Task<> moveFolder(QString folderURL, QString destinationURL, SampleLibraryPtr library, bool registerUndo)
    {
        return fileOperations_->moveFolder(std::move(folderURL), std::move(destinationURL), std::move(library),
                                           registerUndo);
    }
    QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                               bool registerUndo)
    {
        return fileOperations_->createFolder(std::move(parentURL), std::move(name), std::move(library), registerUndo);
    }
    QCoro::Task<> renameItem(QString oldURL, QString newURL, SampleLibraryPtr library, bool registerUndo)
    {
        return fileOperations_->renameItem(std::move(oldURL), std::move(newURL), std::move(library), registerUndo);
    }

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
    void saveModuleType(const QString& url, const CollectionType& type) { store_->saveModuleType(url, type); }
    void toggleIgnored(const SamplePtr& sample) { store_->toggleIgnored(sample); }
    void saveCustomColor(const std::optional<QString>& color, const SampleLibraryPtr& library)
    {
        store_->saveCustomColor(color, library);
    }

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

    // --- files an import added ---------------------------------------------------------------------
    // Adds files now on disk to the library (and to its tree when their folder has a node) and
    // analyses them one at a time, in order.
    QCoro::Task<> addImportedFiles(QList<QString> urls, SampleLibraryPtr library);

    // --- scan (the scanner's, then the analysis and pre-caching it leads to) ---------------------
    // Ends by starting waveform pre-caching; a sample library's unanalysed samples go to the
    // background analysis.
    QCoro::Task<> scanLibrary(SampleLibraryPtr library, bool detectType);
    // Re-reads one folder in place; a folder that has no node falls back to a full scan.
    QCoro::Task<> rescanFolder(QString folderURL, SampleLibraryPtr library);

    // --- analysis scheduling (the scheduler's) --------------------------------------------------
    QCoro::Task<> analyzeSamples(SamplePtr sample, CollectionType collectionType)
    {
        return scheduler_->analyzeSamples(std::move(sample), std::move(collectionType));
    }

    // --- a file rewritten in place (the editor's saves) -----------------------------------------
    // The sample, its cached analysis and its waveforms follow the file as it is now, judged by
    // the rules of the library the sample belongs to.
    QCoro::Task<> refreshSampleFile(SamplePtr sample, SampleFileRefresher::Change change);

    // --- the editor's work on files ----------------------------------------------------------------
    // A sample editor's file work, tied to this manager: a save has the sample follow its file,
    // and the files an edit writes beside the sample join its library as imported files do.
    std::unique_ptr<EditWork> openEditWork(AudioPlayer* audioPlayer);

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
    void watchLibrary(const SampleLibraryPtr& library);
    void addEditedFiles(const SamplePtr& sample, const QStringList& files);

    // --- main thread only: the observable state ------------------------------------------------
    QList<SampleLibraryPtr> libraries_;
    SampleLibraryPtr selectedLibrary_;
    std::unique_ptr<UndoManager> undoManager_;
    bool canUndo_ = false;
    bool canRedo_ = false;
    QString undoActionName_;
    QString redoActionName_;

    // --- main thread only: the services (their state is published through this object) --------
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<LibraryScanner> scanner_;
    std::unique_ptr<AnalysisScheduler> scheduler_;
    std::unique_ptr<WaveformPrecacher> precacher_;
    std::unique_ptr<LibraryFileOperations> fileOperations_;
    std::unique_ptr<SampleFileRefresher> refresher_;

    // --- thread-safe, also used by work running off the main thread ---------------------------
    std::shared_ptr<AudioConverter> converter_;
    Collaborators collaborators_;
};
