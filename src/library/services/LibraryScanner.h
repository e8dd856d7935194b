#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "platform/BackgroundPool.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AudioAnalyzer;
class LibraryStore;
class MetadataStore;

// Builds a library's tree and samples from disk and brings them to the analysed state a scan
// promises: a collection's samples all analysed, a sample library's served from the analysis
// cache. Main thread; the folders are listed and the items made off it.
class LibraryScanner {
public:
    // Called when a sample library's cached results are in: the rest is background work.
    using HandOver = std::function<void(const SampleLibraryPtr& library)>;
    // The metadata store is asked for on a worker thread, so that it opens off the main one.
    LibraryScanner(AudioAnalyzer& analyzer, std::function<MetadataStore&()> metadataStore, LibraryStore& store,
                   HandOver handOver);

    // The walk: hidden entries and symbolic links skipped, each level in file-browser order,
    // depth first. New samples are appended to `samples`. A folder that cannot be listed gives {}.
    QList<FileSystemItemPtr> scanDirectory(const QString& directoryURL, const QString& libraryURL,
                                           QList<SamplePtr>& samples) const;
    // The same walk with the folders listed and the items made off the main thread, which
    // stays free meanwhile; the items arrive belonging to it.
    struct ScannedFolder {
        QList<FileSystemItemPtr> items;
        QList<SamplePtr> samples;
        // A whole library's scan only: its counts, taken where the items were made.
        FolderCounts counts;
    };
    static QCoro::Task<ScannedFolder> scanDirectoryInBackground(QString directoryURL, QString libraryURL);
    // Files and folders just placed in a library, made into items off the main thread: one item
    // for each, in their order, a folder's with everything in it as the walk lists it.
    static QCoro::Task<ScannedFolder> scanPlacedInBackground(QList<QString> urls, QString libraryURL);

    // Rebuilds the library's tree and samples, judges its structure, optionally detects and
    // stores its type, then analyses (collection) or loads cached results and hands the library
    // over (sample library). Whoever owns the scanner may go while this runs.
    QCoro::Task<> scanLibrary(SampleLibraryPtr library, bool detectType);
    // Re-reads the folder of the given node in place: only its samples are replaced.
    QCoro::Task<> rescanFolder(FileSystemItemPtr folder, SampleLibraryPtr library);
    // Judges the library's structure again from its tree as it stands. Edits made in place
    // (moves, imports, new, deleted and renamed items) call it: the verdict's counts and
    // issues would otherwise hold until the next scan.
    static void revalidateStructure(const SampleLibraryPtr& library);

private:
    AudioAnalyzer& analyzer_;
    std::function<MetadataStore&()> metadataStore_;
    LibraryStore& store_;
    HandOver handOver_;
    // Expires with the scanner: a scan resumed after its listing then touches none of it.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
    // The metadata store is made here at a start, off the main thread and off the shared pool:
    // making it takes tens of milliseconds, which would hold one of the few pool threads the
    // folder walk runs on. Last member: a store still being made is waited for first.
    BackgroundPool storeLoading_;
};
