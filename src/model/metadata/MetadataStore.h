#pragma once

#include "model/library/SampleMetadata.h"

#include "platform/InternedText.h"
#include "platform/TextPlaces.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The user's metadata per sample file and the detected pitch note per file, both keyed by full
// path and kept in the user defaults as JSON (serialised when the
// defaults next need them, not at every change). Thread-safe: every operation holds the lock from
// start to end, so no caller sees a change half done. Folder operations take the paths that
// begin with the folder's path followed by "/".
class MetadataStore {
public:
    // Loads both maps from the user defaults. Of a damaged metadata value every record that can
    // be read is loaded, and stored again once the damaged value is kept aside
    // (UserDefaults::keepDamaged); an unreadable pitch index, which analysis makes again, starts
    // empty.
    MetadataStore();
    ~MetadataStore();
    MetadataStore(const MetadataStore&) = delete;
    MetadataStore& operator=(const MetadataStore&) = delete;

    static MetadataStore& shared();

    std::optional<SampleMetadata> metadata(const QString& path) const;
    // Empties memory without writing: the caller has already removed the stored values.
    void clearAll();
    // Empty metadata removes the path's entry.
    void updateMetadata(const SampleMetadata& metadata, const QString& path);
    // Edits the path's record (a new empty one when it has none) and stores the result as
    // updateMetadata does, in one hold of the lock: a writer that read the record earlier
    // cannot undo a change made since (a derivation recorded meanwhile). Returns the record as
    // edited. `change` must not call the store.
    SampleMetadata modifyMetadata(const QString& path, const std::function<void(SampleMetadata&)>& change);
    // False (and nothing written) when the old path has no entry.
    bool moveMetadata(const QString& from, const QString& to);
    void moveMetadataUnderFolder(const QString& fromFolder, const QString& toFolder);

    QList<QString> allTags();
    QList<QString> pathsWithTag(const QString& tag) const;
    QList<QString> pathsWithRating(qint64 rating) const;
    // Distinct ratings, highest first.
    QList<qint64> allRatings() const;
    // For each given tag, the number of entries whose tag list holds exactly that text (case
    // counts); for each given rating, the number of entries with that rating.
    QHash<QString, int> entryCountsWithTags(const QList<QString>& tags) const;
    QHash<qint64, int> entryCountsWithRatings(const QList<qint64>& ratings) const;

    void recordDerivation(const QString& source, const QString& derived);
    // Each derived path of the entry, in stored order, with whether a file exists there now.
    QList<std::pair<QString, bool>> derivedSampleStatus(const QString& path) const;
    // Points every sourceURL and derivedURLs entry naming from at to instead; saves.
    void updateReferences(const QString& from, const QString& to);

    // An absent or empty note removes the path's note. Always saves.
    void setPitchNote(const std::optional<QString>& note, const QString& path);
    // Many (note, path) pairs at once, saved once when any changed: a library's cached notes.
    void setPitchNotes(const QList<std::pair<QString, QString>>& notes);
    QHash<QString, int> pitchCounts();
    QList<QString> pathsWithPitch(const QString& note);
    void movePitch(const QString& from, const QString& to);
    void movePitchesUnderFolder(const QString& fromFolder, const QString& toFolder);
    void removePitchesUnderFolder(const QString& folder);

    void buildReversePitchIndex();
    void saveCache();
    void savePitchIndex();
    // Called by the records' write-out after each slice of them it has copied (or once, after
    // copying those changed since the texts it keeps), with the store released, and so once
    // more before it turns them into text (tests hold the write-out there).
    void setRecordsCopiedForWriting(std::function<void()> copied);

    // Each path's note, held by the path's place. A restart sets every cached note again in the
    // library's order, nearly the path order the index was read in: the places that order
    // suggests are looked at first.
    struct PitchNotes {
        TextPlaces paths;
        QList<InternedText> notes;
        TextPlaces::Guesses guesses;

        qsizetype size() const { return paths.size(); }
        std::optional<quint32> find(const QString& path);
        const InternedText* note(const QString& path);
        void set(const QString& path, const InternedText& note) { set(path, TextPlaces::hashOf(path), note); }
        void set(const QString& path, quint32 hash, const InternedText& note) { set(QString(path), hash, note); }
        // Takes the path's text when it is added, rather than sharing it.
        void set(QString&& path, quint32 hash, const InternedText& note);
        void remove(const QString& path);
        // Calls visit(path, note) for every entry.
        template <typename Visit>
        void forEach(Visit&& visit) const
        {
            for (quint32 place = 0; place < paths.placeCount(); ++place)
                if (paths.isUsed(place))
                    visit(paths.textAt(place), notes.at(place));
        }
        QList<QString> pathsUnder(const QString& folder) const;
    };

private:
    void buildReversePitchIndexLocked();
    void saveCacheLocked();
    // The stored text of every record as of one moment; none when `save` is no longer the
    // latest or a record cannot be encoded.
    std::optional<QByteArray> writeOutRecords(quint64 save);
    void savePitchIndexLocked();
    void rewriteReferencesLocked(const QString& from, const QString& to);
    // Every change of a record goes through these two, which keep the tag counts in step.
    void putEntryLocked(const QString& path, SampleMetadata entry);
    SampleMetadata takeEntryLocked(const QString& path);
    void countTagsLocked(const SampleMetadata& entry, int change);
    void countRatingLocked(const SampleMetadata& entry, int change) const;
    const std::map<qint64, int>& ratingEntryCountsLocked() const;
    // Whether the index changed.
    bool setPitchNoteLocked(const std::optional<QString>& note, const QString& path);
    // Every change of the pitch index goes through these two, which keep the reverse index and
    // the paths changed since the kept order in step.
    void putNoteLocked(const QString& path, const InternedText& note);
    void forgetNoteLocked(const QString& path);
    std::optional<QByteArray> writeOutPitchIndex();

    mutable std::mutex mutex_;
    QMap<QString, SampleMetadata> cache_;
    // A note is one of a dozen names: each held once for the process rather than per file.
    PitchNotes pitchIndex_;
    QHash<QString, QSet<QString>> reversePitchIndex_;
    bool reversePitchIndexBuilt_ = false;
    // Entries holding each tag (exact text), made at the first tag query and then kept up to
    // date: the editor asks for every tag after each edit, and a recount walks every record.
    std::optional<QHash<QString, int>> tagEntryCounts_;
    std::optional<QList<QString>> cachedAllTags_;
    std::optional<QHash<QString, int>> cachedPitchCounts_;
    // Entries holding each rating, made at the first rating query and then kept up to date: a
    // filter recount asks for the ratings and their counts, two walks of every record otherwise.
    mutable std::optional<std::map<qint64, int>> ratingEntryCounts_;
    std::function<void()> recordsCopiedForWriting_;
    // Each non-empty record's member of the stored text ("path":{...}) in path order, as the
    // last write-out made it, so that the next one encodes only the records changed since
    // rather than walking and encoding every record again. A write-out takes the texts out of
    // the store and puts its own back; only the latest to start (keptTextsOwner_) may.
    struct KeptTexts {
        std::vector<QString> paths;
        std::vector<QByteArray> texts;
    };
    void keptTextChangedLocked(const QString& path);
    std::optional<KeptTexts> keptTexts_;
    // The write-out whose texts are, or are about to be, kept; 0 when none is (nothing then
    // tracked: the next write-out walks every record).
    quint64 keptTextsOwner_ = 0;
    quint64 keptTextsWriteOuts_ = 0;
    // Records changed since the owner's copy.
    QSet<QString> changedSinceKept_;
    quint64 clears_ = 0;
    // Counted under the lock: saves (each registers a newer write-out), and changes of the
    // records, whether saved or not. The write-out copies in slices and checks them between.
    quint64 cacheSaves_ = 0;
    quint64 recordChanges_ = 0;
    // The pitch index in path order as the last write-out of it left it, and the paths changed
    // since that write-out took its copy: the next one sorts only those and merges them in.
    // Sorting every path again at each write-out of a long analysis grows faster than the
    // library. A write-out takes the order out and puts its own back; only the latest to start
    // (sortedNotesOwner_; 0 after a clear: nothing tracked) may.
    using PathNotes = std::vector<std::pair<QString, InternedText>>;
    std::optional<PathNotes> sortedNotes_;
    quint64 sortedNotesOwner_ = 0;
    quint64 notesWriteOuts_ = 0;
    QSet<QString> notesChangedSinceSorted_;
};
