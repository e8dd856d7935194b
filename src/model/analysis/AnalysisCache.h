#pragma once

#include "model/analysis/CachedAnalysis.h"
#include "model/analysis/DelayedTaskRunner.h"
#include "platform/BackgroundPool.h"
#include "platform/ChunkedList.h"
#include "platform/TextPlaces.h"

#include <QFuture>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

// Every measurement the analyser made, keyed by file path, in memory and in "index.json".
// Thread-safe: every operation may be called from any thread. The index is loaded lazily by
// the first operation that needs it (one load, however many callers wait) and saved 0.5 s
// after the last change, or kLongestSaveWait after the first unsaved one when changes never
// pause (a long analysis), and by saveNow().
class AnalysisCache {
public:
    struct Options {
        // Empty: "AnalysisCache" in the bundle's application-support folder.
        QString cacheDirectory;
        // Absent: a runner thread of the cache's own.
        std::shared_ptr<DelayedTaskRunner> saveRunner;
        // Absent: the index file is read from disk. Tests use it to hold a load open.
        std::function<std::optional<QByteArray>(const QString& path)> readIndex;
    };

    static constexpr std::chrono::milliseconds kSaveDelay{500};
    static constexpr std::chrono::milliseconds kLongestSaveWait{5000};

    AnalysisCache();
    explicit AnalysisCache(Options options);
    ~AnalysisCache();
    AnalysisCache(const AnalysisCache&) = delete;
    AnalysisCache& operator=(const AnalysisCache&) = delete;

    QString cacheDirectory() const { return cacheDirectory_; }
    QString indexFile() const { return indexFile_; }

    void ensureLoaded();
    // Starts the load on another thread unless one has begun; returns at once.
    void loadInBackground();
    // Returns once a load started by loadInBackground() has ended.
    void waitForBackgroundLoad();
    // The entry while it describes the file as it is now (CachedAnalysis::describes).
    std::optional<CachedAnalysis> cachedAnalysis(const QString& path);
    // The stored entries of those paths that have one; file dates are not looked at.
    AnalysisMap cachedAnalyses(const QStringList& paths);
    // Calls visit(index, entry) for every path with a stored entry, in the given order: for a
    // whole library at once, without copying entries. Lookups from several threads run side by
    // side; visit must not call back into the cache, and the entry lives only during the call.
    void visitCachedAnalyses(const QStringList& paths,
                             const std::function<void(qsizetype index, const CachedAnalysis& entry)>& visit);
    // The same for count paths given by pathAt(index), which must stay valid during the call: a
    // caller that holds its paths in records of its own need not copy them into a list first.
    void visitCachedAnalyses(qsizetype count, const std::function<const QString&(qsizetype index)>& pathAt,
                             const std::function<void(qsizetype index, const CachedAnalysis& entry)>& visit);
    void store(const CachedAnalysis& entry);
    // Forgets the entry of a file that was rewritten; false when there was none.
    bool remove(const QString& path);
    bool moveEntry(const QString& oldPath, const QString& newPath);
    void moveEntries(const QString& oldFolder, const QString& newFolder);
    // Forgets everything and the loaded state; the index file is left alone.
    void clear();
    // Writes the index at once when a save is pending (the application quitting).
    void saveNow();

    // The same, off the calling thread (for callers on the main thread).
    QFuture<bool> moveEntryAsync(const QString& oldPath, const QString& newPath);
    QFuture<void> moveEntriesAsync(const QString& oldFolder, const QString& newFolder);

private:
    // The entries in a list of records by the place of their path. A table whose values are the
    // records themselves keeps spare room for dozens of them in each of its blocks.
    struct Entries {
        TextPlaces places;
        // By place, in chunks: the first store after each save of a long analysis would copy
        // one list of every record, over and over.
        ChunkedList<AnalysisRecord> records;
        // By place, for the records that have cue points.
        QHash<quint32, QList<CachedAnalysis::CachedCuePoint>> cuePoints;
        QHash<QString, QString> otherFilePaths;

        CachedAnalysis entry(quint32 place) const;
        std::optional<CachedAnalysis> find(const QString& key) const;
        void put(const QString& key, const CachedAnalysis& entry) { put(key, TextPlaces::hashOf(key), entry); }
        void put(const QString& key, quint32 hash, const CachedAnalysis& entry)
        {
            put(QString(key), hash, CachedAnalysis(entry));
        }
        // Takes the key's and the entry's texts and lists rather than sharing them: a load
        // would touch every one of them again to let its own copy go.
        void put(QString&& key, quint32 hash, CachedAnalysis&& entry);
        // The same for an entry already made a record, with its cue points, and its path where it
        // is not the key.
        void put(QString&& key, quint32 hash, const AnalysisRecord& record,
                 QList<CachedAnalysis::CachedCuePoint>&& cues, std::optional<QString>&& otherFilePath);
        std::optional<CachedAnalysis> take(const QString& key);
        // Whether no copy made for a save shares the data.
        bool isDetached() const;
    };

    // What a save writes, taken from the entries in a moment under the lock: their texts and
    // records shared in chunks, and not the table that finds the texts, so that the first change
    // after it copies a chunk or two rather than the whole table of paths.
    struct Saved {
        TextPlaces::Texts keys;
        ChunkedList<AnalysisRecord> records;
        QHash<quint32, QList<CachedAnalysis::CachedCuePoint>> cuePoints;
        QHash<QString, QString> otherFilePaths;

        explicit Saved(const Entries& entries);
        CachedAnalysis entry(quint32 place) const;
    };

    void loadIndex(quint64 generation);
    void migrateFromUserDefaults(quint64 generation);
    void scheduleSaveLocked();
    void cancelSavesLocked();
    void saveIndex();

    QString cacheDirectory_;
    QString indexFile_;
    std::function<std::optional<QByteArray>(const QString&)> readIndex_;

    // Shared by lookups, exclusive for everything else.
    std::shared_mutex mutex_;
    std::condition_variable_any loadFinished_;
    Entries memoryCache_;
    // Bumped by every change that can move the map's entries.
    quint64 changes_ = 0;
    bool isLoaded_ = false;
    bool isLoading_ = false;
    // Bumped by clear(): a load that began before it must not refill what was just reset.
    quint64 generation_ = 0;
    // A thread of the cache's own for loadInBackground(): a load takes tens of milliseconds,
    // which would hold one of the few shared pool threads a start's folder walk runs on.
    BackgroundPool loadThread_;
    QFuture<void> backgroundLoad_;
    std::optional<DelayedTaskRunner::Token> saveTask_;
    // Set at the first change after a save; never pushed back by later changes.
    std::optional<DelayedTaskRunner::Token> deadlineTask_;

    // Keeps two saves from writing at once (an older snapshot must not land last).
    std::mutex saveMutex_;
    // Last member: destroyed first, so a save still running finishes while the rest exists.
    std::shared_ptr<DelayedTaskRunner> saveRunner_;
};
