#pragma once

#include "audio/convert/AudioConverter.h"
#include "model/library/CopyConfig.h"
#include "model/library/CopyResult.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "platform/TaskHandle.h"
#include "platform/UndoManager.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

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

    static inline const QString bookmarksKey = QStringLiteral("LibraryBookmarks");
    static inline const QString moduleTypesKey = QStringLiteral("LibraryModuleTypes");
    static inline const QString masterLibraryKey = QStringLiteral("MasterLibraryPath");
    static inline const QString sampleLibraryPathsKey = QStringLiteral("SampleLibraryPaths");
    static inline const QString ignoredSamplesKey = QStringLiteral("IgnoredSamples");
    static inline const QString customColorsKey = QStringLiteral("LibraryCustomColors");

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
    SamplePtr makeReplacement(const SamplePtr& old, const QString& newURL, const SampleLibraryPtr& library) const;

    void watchLibrary(const SampleLibraryPtr& library);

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
    std::unique_ptr<AudioConverter> converter_;
    const QSet<QString> supportedExtensions_{"wav", "aif", "aiff", "mp3", "m4a", "flac", "ogg", "raw"};
    TaskHandlePtr backgroundAnalysisTask_;
    QList<SamplePtr> prioritySamples_;
    TaskHandlePtr waveformPrecacheTask_;
};
