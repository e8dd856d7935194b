#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "platform/UndoManager.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AudioAnalyzer;
class MetadataStore;

// Moving, creating, deleting and renaming files and folders of a library on disk, carrying the
// analysis cache, the pitch index, the metadata, the samples and the tree along, and recording
// each change's inverse with the undo manager. Each failure is one line on standard output.
// Main thread; the stores' rekeying runs off it.
class LibraryFileOperations : public QObject {
    Q_OBJECT

public:
    // What the operations need of the libraries around the one they edit.
    struct Libraries {
        // Rebuilds a library after a change too wide to follow in place (a folder moved).
        std::function<QCoro::Task<>(SampleLibraryPtr library)> rescan;
        // Re-reads one folder of a library.
        std::function<QCoro::Task<>(QString folderURL, SampleLibraryPtr library)> rescanFolder;
        // Every library open, to find the one a moved folder came from.
        std::function<QList<SampleLibraryPtr>()> all;
    };
    LibraryFileOperations(AudioAnalyzer& analyzer, std::function<MetadataStore&()> metadataStore,
                          UndoManager& undoManager, Libraries libraries);

    // The library other than `library` that holds the folder, when `library` does not; the
    // innermost one, should a library lie inside another.
    static SampleLibraryPtr libraryHolding(const QString& folder, const SampleLibraryPtr& library,
                                           const QList<SampleLibraryPtr>& libraries);

    // With registerUndo the inverse is recorded.
    QCoro::Task<> moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library,
                              bool registerUndo);
    QCoro::Task<> moveFolder(QString folderURL, QString destinationURL, SampleLibraryPtr library, bool registerUndo);
    // Points every sample below the former folder at the same place below the new one.
    static void rewriteMovedPaths(const QList<SamplePtr>& samples, const QString& oldFolderURL,
                                  const QString& newFolderURL);
    // No parent: the library's own folder.
    QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library,
                               bool registerUndo);
    QCoro::Task<> deleteFolder(QString folderURL, SampleLibraryPtr library, bool registerUndo);
    // Moves a file or folder of the library to the Trash, off the main thread, and re-reads the
    // folder that held it. True once it is gone; no undo.
    QCoro::Task<bool> trashItem(QString itemURL, SampleLibraryPtr library);
    QCoro::Task<> renameItem(QString oldURL, QString newURL, SampleLibraryPtr library, bool registerUndo);
    // Carries a rename already made on disk into the caches and the model; the replacement
    // sample, or none for a folder or a file without a sample.
    QCoro::Task<SamplePtr> handleFileRename(SampleLibraryPtr library, QString oldURL, QString newURL);
    QCoro::Task<> handleFolderRename(SampleLibraryPtr library, QString oldURL, QString newURL);

    // Samples made anew for files at a new path: each former one with the one that stands for its
    // file now.
    using Replacements = QList<std::pair<SamplePtr, SamplePtr>>;

signals:
    // An inverse was recorded: the undo manager's state changed.
    void undoRegistered();
    // A file or folder of the library now lies at `to` (empty: it is gone), whether the user
    // asked for it or an undo or redo did; `replaced` are the samples that stood for its files.
    // Whoever shows one of them follows it there.
    void relocated(const SampleLibraryPtr& library, const QString& from, const QString& to,
                   const LibraryFileOperations::Replacements& replaced);

private:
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
    using Inverse = std::function<QCoro::Task<>(LibraryFileOperations& operations, UndoManager::Origin origin)>;
    void registerInverse(Inverse inverse, UndoManager::Origin origin);
    // Carries a file's (or every file's below a folder) analysis-cache, pitch and metadata
    // entries over to its new path.
    QCoro::Task<> moveStoredEntries(QString from, QString to);
    QCoro::Task<> moveStoredEntriesUnderFolder(QString from, QString to);
    static SamplePtr makeReplacement(const SamplePtr& old, const QString& newURL, const SampleLibraryPtr& library);

    AudioAnalyzer& analyzer_;
    std::function<MetadataStore&()> metadataStore_;
    UndoManager& undoManager_;
    Libraries libraries_;
};
