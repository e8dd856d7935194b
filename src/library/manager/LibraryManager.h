#pragma once

#include "audio/convert/AudioConverter.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "platform/TaskHandle.h"
#include "platform/UndoManager.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

// The one main-thread controller of the application's libraries: the list, the selection,
// scanning, background analysis, waveform pre-caching and the file operations with undo.
// Observable properties notify only on a real change (libraries and samples by id).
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
