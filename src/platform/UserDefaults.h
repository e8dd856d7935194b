#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The application's user defaults: one settings file with typed values under the keys the
// rest of the program names. Thread-safe. Reads and writes work on memory at once; the file
// follows a moment after the last change (and at close), because writing it is a full
// rewrite with a disk flush, far too slow to do for every stored pitch or metadata change.
// Reads are served from a copy of the values in front of the settings object, so that they do
// not wait while the file is being written.
//
// Nothing of the user's is written over: a file that cannot be read whole is copied aside
// before anything writes to it (what can be read of it stays in use), and a write that fails is
// told to the user once (UserMessages and standard output) while the values stay in memory for
// a later write. A path that is no regular file (a pipe, a link to a device, a folder) is
// neither read nor written, and told so once; the values stay in memory the same way.
class UserDefaults {
public:
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide defaults, on the file at storagePath().
    static UserDefaults& standard();
    // Points standard() at another file (tests); takes effect immediately.
    static void setStoragePath(const QString& filePath);
    static QString storagePath();

    QString filePath() const;

    bool contains(const QString& key) const;
    void remove(const QString& key);
    // Removes every key: the whole defaults domain.
    void removeAll();

    std::optional<QString> string(const QString& key) const;
    void setString(const QString& key, const QString& value);

    std::optional<double> number(const QString& key) const;
    void setNumber(const QString& key, double value);

    std::optional<qint64> integer(const QString& key) const;
    void setInteger(const QString& key, qint64 value);

    std::optional<bool> boolean(const QString& key) const;
    void setBoolean(const QString& key, bool value);

    // Absent when the key is missing; an empty stored list reads back as an empty list.
    std::optional<QStringList> stringArray(const QString& key) const;
    void setStringArray(const QString& key, const QStringList& value);

    // Opaque bytes (the stores keep UTF-8 JSON here). A damaged value reads as absent.
    std::optional<QByteArray> data(const QString& key) const;
    void setData(const QString& key, const QByteArray& value);

    // A data value as far as its stored form can still be read: `whole` is false when that form
    // is damaged (the file was cut, say) or is another (edited by hand), and `bytes` then holds
    // what could be recovered of it.
    struct ReadableData {
        QByteArray bytes;
        bool whole = true;
    };
    std::optional<ReadableData> readableData(const QString& key) const;

    // Said by the reader of a value that it found damaged (not whole, or not of its form), before
    // it stores what it could read in its place: a copy of the file as it is now is kept beside
    // it, and the user is told where. One copy serves this instance: it holds every value not
    // written since. `what` names the value for the user ("the list of libraries"). Until a
    // copy is kept nothing is written to the file; the values stay in memory.
    void keepDamaged(const QString& what);

    // For a value that changes often and costs a full serialisation each time: `produce` runs
    // once when the value is next needed (the key read, the file written, close()), not at
    // every change. It runs without this object's lock held and must not call back into it;
    // nullopt leaves the stored value as it was. A later write or removal of the key drops it;
    // a later producer does not drop what this one made meanwhile, but runs after it.
    // `owner` names the object whose state the producer reads (see withdrawDeferred).
    using Producer = std::function<std::optional<QByteArray>()>;
    void setDataDeferred(const QString& key, Producer produce, const void* owner = nullptr);
    // Runs the owner's pending producers now and forgets them: once this returns, none of them
    // runs again or is still running on the flush thread. An owner calls it before it goes.
    void withdrawDeferred(const void* owner);
    // The same on standard(), if it is open; opens nothing.
    static void withdrawStandardDeferred(const void* owner);
    // Runs the pending producers of standard() now, if it is open; opens nothing.
    static void writeStandardDeferred();

    // Writes pending changes to the file now.
    void sync();
    // A quit's last write: writes pending changes now, and says which values it still could not
    // write (each key once; an empty key for the removal of every key) and why (a sentence
    // without its full stop). No keys when the file holds them all.
    struct Unwritten {
        QStringList keys;
        QString reason;
    };
    Unwritten writeHeld();
    // Runs every pending producer, writes the file and stops the flush thread. Later changes
    // stay in memory until sync(). The destructor closes an instance still open.
    void close();
    // Closes standard(), if it is open: the application's last step before it quits, so that
    // nothing is left to run while the process tears down its static objects. Any process that
    // has a QCoreApplication does it when that object goes.
    static void closeStandard();

private:
    QVariant raw(const QString& key) const;
    // The value under a settings key as it reads now, written to the file or not; invalid when
    // absent. Keys as the settings name them (a data value's section key included).
    QVariant stored(const QString& key) const;
    void write(const QString& key, const QVariant& value);
    // mutex_ held: the copy and the queue for the file.
    void setStoredLocked(const QString& key, const QVariant& value) const;
    void removeStoredLocked(const QString& key) const;
    // Hands what is queued to the settings object and writes the file.
    void writeFile() const;
    // file_ held.
    void keepDamagedLocked(const QString& what) const;
    // file_ held: the path is no file the settings can use; told once for each reason.
    void refuseLocked(const QString& unusable) const;
    QString writeFailure() const;
    static std::unique_ptr<QSettings> openSettings(const QString& path);
    // Stops the flush thread without running producers or writing: at the process's end their
    // owners, and the settings' own machinery, may be gone.
    void abandon();
    // The tagged (and, when large, compressed) form an opaque value is kept in.
    static QVariant storedForm(const QByteArray& value);
    // mutex_ held.
    void storeData(const QString& key, const QVariant& stored) const;
    void changed();
    void flushLoop();
    // Runs the pending producers (of `key` only, or of `owner` only, when given) and stores
    // what they made.
    void materialize(const QString* key, const void* owner = nullptr) const;
    void materializeLocked(const QString* key, const void* owner) const;

    struct Deferred {
        Producer produce;
        const void* owner = nullptr;
        quint64 generation = 0;
        // When the oldest change not yet stored was made: the file is due kLongestDelay after.
        std::chrono::steady_clock::time_point pendingSince;
    };

    // A change not yet handed to the settings object.
    struct FileChange {
        enum Kind { Set, Remove, Clear } kind;
        QString key;
        QVariant value;
    };
    // Whether a removal among the changes covers the key.
    static bool removalCovers(const std::vector<FileChange>& changes, const QString& key);
    // What identifies one writing of the file: another writer's shows as a change of it.
    struct FileStamp {
        qint64 inode = -1;
        qint64 size = -1;
        qint64 modified = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);

    // Held while producers run: an owner withdrawing its producers waits for one in progress.
    // Taken before file_ and mutex_, never while holding either.
    mutable std::mutex producing_;
    // Held while the settings object is used, the file written among others. Taken before
    // mutex_, never while holding it: readers of values already known never wait for the disk.
    mutable std::mutex file_;
    mutable std::mutex mutex_;
    QString path_; // set once, before the flush thread starts
    // file_; replaced after an error, none while the path was never usable.
    mutable std::unique_ptr<QSettings> settings_;
    // file_: why the path cannot be used, as told; empty while it can.
    mutable QString unusable_;
    mutable FileStamp written_;           // file_: the file as this object last left it
    // file_: changes handed to a write that failed, for the next one.
    mutable std::vector<FileChange> unwritten_;
    mutable bool writeFailed_ = false;    // file_: the last write failed (and that was told)
    // file_: the copy of the damaged file, once kept; while none could be kept, nothing is
    // written, and heldFor_ names what was found damaged.
    mutable QString damagedCopy_;
    mutable bool holdWrites_ = false;
    mutable QString heldFor_;
    // file_: the file is to be written whole at the next write (it was read from a cut one).
    mutable bool rewriteWhole_ = false;
    // file_: the settings object reported an error, and keeps reporting it: the next write
    // starts on a fresh one.
    mutable bool reopen_ = false;
    // mutex_: every key read or written so far, an invalid value where absent.
    mutable std::map<QString, QVariant> values_;
    // mutex_: changes for the settings object, in order (a later one replaces or drops earlier
    // ones it overrides), and where each queued Set is.
    mutable std::vector<FileChange> queued_;
    mutable std::map<QString, size_t> queuedSets_;
    mutable std::map<QString, Deferred> deferred_;
    quint64 deferredGeneration_ = 0;
    std::condition_variable wake_;
    bool dirty_ = false;
    // mutex_: when the latest change was made, and whether the flush thread is waiting for the
    // changes to pause (it then reads lastChange_ when its wait ends, and is not woken).
    std::chrono::steady_clock::time_point lastChange_;
    bool settling_ = false;
    bool stopping_ = false;
    bool closed_ = false;
    std::thread flusher_;
};
