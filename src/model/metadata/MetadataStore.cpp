#include "model/metadata/MetadataStore.h"

#include "platform/JsonSalvage.h"
#include "platform/Preferences.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

#include <QSet>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

namespace {

// Ascending in code-point order of the composed texts, as the records sort their own lists.
QList<QString> sortedText(QList<QString> texts) { return sortedInCodePointOrder(std::move(texts)); }

QString folderPrefix(const QString& folder) { return folder + QLatin1Char('/'); }

template <typename Value>
QList<QString> keysUnder(const QMap<QString, Value>& map, const QString& folder)
{
    const QString prefix = folderPrefix(folder);
    QList<QString> keys;
    for (auto it = map.lowerBound(prefix); it != map.end() && it.key().startsWith(prefix); ++it)
        keys.append(it.key());
    return keys;
}


std::optional<nlohmann::json> parseStored(const QString& key)
{
    const std::optional<QByteArray> data = UserDefaults::standard().data(key);
    if (!data)
        return std::nullopt;
    nlohmann::json json = nlohmann::json::parse(data->constBegin(), data->constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// The records as stored, and whether the stored value was read whole (a missing one is).
struct StoredRecords {
    QMap<QString, SampleMetadata> records;
    bool whole = true;
};

// Every record that can still be read: a damaged value (cut, overwritten in places, a record of
// another form) loses only the records the damage touched.
StoredRecords loadMetadata()
{
    StoredRecords stored;
    const std::optional<UserDefaults::ReadableData> data =
        UserDefaults::standard().readableData(Preferences::sampleMetadataCache);
    if (!data)
        return stored;
    const auto add = [&](const std::string& path, const nlohmann::json& value) {
        if (auto metadata = SampleMetadata::fromJson(value))
            stored.records.insert(QString::fromStdString(path), std::move(*metadata));
        else
            stored.whole = false;
    };
    if (data->whole) {
        const nlohmann::json json =
            nlohmann::json::parse(data->bytes.constBegin(), data->bytes.constEnd(), nullptr, false);
        if (!json.is_discarded() && json.is_object()) {
            for (const auto& [path, value] : json.items())
                add(path, value);
            return stored;
        }
    }
    stored.whole = false;
    for (const auto& [path, value] : JsonSalvage::objectMembers(data->bytes))
        add(path, value);
    return stored;
}

// The stored pitch index is one flat object of plain strings, as this program writes it: read
// straight from the text when it has exactly that form (no escapes), which a restart with a
// large library waits for, and through the general parser, which decides every other case.
std::optional<MetadataStore::PitchNotes> readPlainStringMap(QByteArrayView text)
{
    if (!text.isValidUtf8())
        return std::nullopt;
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skipSpace = [&] {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    };
    const auto readString = [&]() -> std::optional<QByteArrayView> {
        if (p == end || *p != '"')
            return std::nullopt;
        const char* const start = ++p;
        while (p < end && *p != '"') {
            if (*p == '\\' || uchar(*p) < 0x20)
                return std::nullopt;
            ++p;
        }
        if (p == end)
            return std::nullopt;
        return QByteArrayView(start, p++ - start);
    };
    const auto consume = [&](char c) {
        skipSpace();
        if (p == end || *p != c)
            return false;
        ++p;
        skipSpace();
        return true;
    };

    // One entry per comma, near enough; memchr finds them far faster than a general count.
    qsizetype commas = 0;
    for (const char* comma = p; (comma = static_cast<const char*>(std::memchr(comma, ',', size_t(end - comma))));
         ++comma)
        ++commas;
    std::vector<std::pair<QString, InternedText>> entries;
    entries.reserve(size_t(commas + 1));
    // A dozen notes among thousands of files: each interned once, found again by its bytes.
    std::unordered_map<std::string, InternedText> notes;
    if (!consume('{'))
        return std::nullopt;
    if (!consume('}')) {
        for (;;) {
            const auto path = readString();
            if (!path || !consume(':'))
                return std::nullopt;
            const auto note = readString();
            if (!note)
                return std::nullopt;
            auto known = notes.find(std::string(note->data(), size_t(note->size())));
            if (known == notes.end())
                known = notes.emplace(std::string(note->data(), size_t(note->size())),
                                      InternedText(QString::fromUtf8(*note))).first;
            entries.emplace_back(QString::fromUtf8(*path), known->second);
            if (consume(','))
                continue;
            if (consume('}'))
                break;
            return std::nullopt;
        }
    }
    if (p != end)
        return std::nullopt;
    // The places' table is beyond a core's cache for a large index: each path's slot is read a
    // few paths ahead of its insertion rather than waited for.
    MetadataStore::PitchNotes map;
    map.paths.reserve(qsizetype(entries.size()));
    map.notes.reserve(qsizetype(entries.size()));
    std::vector<quint32> hashes;
    hashes.reserve(entries.size());
    for (const auto& [path, note] : entries)
        hashes.push_back(TextPlaces::hashOf(path));
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size())
            map.paths.prefetch(hashes[i + kAhead]);
        // Moved: letting go of a copy would touch every path once more, out of cache by then.
        map.set(std::move(entries[i].first), hashes[i], entries[i].second);
    }
    return map;
}

MetadataStore::PitchNotes loadPitchIndex()
{
    const std::optional<QByteArray> stored = UserDefaults::standard().data(Preferences::samplePitchIndex);
    if (!stored)
        return {};
    if (auto plain = readPlainStringMap(*stored))
        return std::move(*plain);
    MetadataStore::PitchNotes map;
    const auto json = parseStored(Preferences::samplePitchIndex);
    if (!json)
        return map;
    for (const auto& [path, note] : json->items()) {
        if (!note.is_string())
            return {};
        map.set(QString::fromStdString(path), QString::fromStdString(note.get<std::string>()));
    }
    return map;
}

std::optional<QByteArray> encoded(const nlohmann::ordered_json& json)
{
    try {
        return QByteArray::fromStdString(json.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // leaves the stored value as it was
    }
}

// A string as the JSON library dumps it: printable ASCII with nothing to escape as it is,
// anything else through the library. False where the library would not write it.
bool appendJsonString(QByteArray& out, const QByteArray& utf8)
{
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            const std::optional<QByteArray> dumped = encoded(nlohmann::ordered_json(utf8.toStdString()));
            if (!dumped)
                return false;
            out.append(*dumped);
            return true;
        }
    }
    out.append('"');
    out.append(utf8);
    out.append('"');
    return true;
}

} // namespace

std::optional<quint32> MetadataStore::PitchNotes::find(const QString& path)
{
    return paths.find(path, guesses);
}

const InternedText* MetadataStore::PitchNotes::note(const QString& path)
{
    const std::optional<quint32> place = find(path);
    return place ? &notes.at(*place) : nullptr;
}

void MetadataStore::PitchNotes::set(QString&& path, quint32 hash, const InternedText& note)
{
    const quint32 place = paths.insert(std::move(path), hash).first;
    if (place == quint32(notes.size()))
        notes.append(note);
    else
        notes[place] = note;
    guesses.next = place + 1;
}

void MetadataStore::PitchNotes::remove(const QString& path)
{
    if (const std::optional<quint32> place = paths.remove(path))
        notes[*place] = InternedText();
}

QList<QString> MetadataStore::PitchNotes::pathsUnder(const QString& folder) const
{
    const QString prefix = folderPrefix(folder);
    QList<QString> under;
    forEach([&](const QString& path, const InternedText&) {
        if (path.startsWith(prefix))
            under.append(path);
    });
    std::sort(under.begin(), under.end());
    return under;
}

MetadataStore::MetadataStore()
    : pitchIndex_(loadPitchIndex())
{
    StoredRecords stored = loadMetadata();
    cache_ = std::move(stored.records);
    if (!stored.whole) {
        // Kept aside before the records that could be read are stored in its place.
        UserDefaults::standard().keepDamaged(Preferences::nameForUser(Preferences::sampleMetadataCache));
        std::lock_guard lock(mutex_);
        saveCacheLocked();
    }
}

MetadataStore::~MetadataStore()
{
    UserDefaults::withdrawStandardDeferred(this);
}

MetadataStore& MetadataStore::shared()
{
    // Never destroyed: the settings may still ask it for its values while the process ends.
    static MetadataStore* const instance = new MetadataStore;
    return *instance;
}

std::optional<SampleMetadata> MetadataStore::metadata(const QString& path) const
{
    std::lock_guard lock(mutex_);
    auto it = cache_.constFind(path);
    if (it == cache_.cend())
        return std::nullopt;
    return *it;
}

void MetadataStore::clearAll()
{
    std::lock_guard lock(mutex_);
    cache_.clear();
    keptTexts_.reset();
    keptTextsOwner_ = 0;
    changedSinceKept_.clear();
    ++clears_;
    ++recordChanges_;
    pitchIndex_ = PitchNotes{};
    sortedNotes_.reset();
    sortedNotesOwner_ = 0;
    notesChangedSinceSorted_.clear();
    reversePitchIndex_.clear();
    reversePitchIndexBuilt_ = false;
    tagEntryCounts_.reset();
    ratingEntryCounts_.reset();
    cachedAllTags_.reset();
    cachedPitchCounts_.reset();
}

void MetadataStore::putEntryLocked(const QString& path, SampleMetadata entry)
{
    keptTextChangedLocked(path);
    const auto old = cache_.find(path);
    if (old != cache_.end()) {
        countTagsLocked(*old, -1);
        countRatingLocked(*old, -1);
        *old = std::move(entry);
        countTagsLocked(*old, 1);
        countRatingLocked(*old, 1);
    } else {
        const auto added = cache_.insert(path, std::move(entry));
        countTagsLocked(*added, 1);
        countRatingLocked(*added, 1);
    }
}

SampleMetadata MetadataStore::takeEntryLocked(const QString& path)
{
    const auto it = cache_.find(path);
    if (it == cache_.end())
        return SampleMetadata();
    keptTextChangedLocked(path);
    countTagsLocked(*it, -1);
    countRatingLocked(*it, -1);
    SampleMetadata entry = std::move(*it);
    cache_.erase(it);
    return entry;
}

void MetadataStore::keptTextChangedLocked(const QString& path)
{
    if (keptTextsOwner_ == 0)
        return;
    // Past a share of the records (a folder moved, every record tagged) a walk of them all
    // costs less than keeping track.
    if (changedSinceKept_.size() > 4096 + cache_.size() / 8) {
        keptTexts_.reset();
        keptTextsOwner_ = 0;
        changedSinceKept_.clear();
        return;
    }
    changedSinceKept_.insert(path);
}

void MetadataStore::countTagsLocked(const SampleMetadata& entry, int change)
{
    if (!tagEntryCounts_)
        return;
    // An entry whose list names a tag twice still counts once for it.
    for (auto tag = entry.tags.begin(); tag != entry.tags.end(); ++tag) {
        if (std::find(entry.tags.begin(), tag, *tag) != tag)
            continue;
        int& count = (*tagEntryCounts_)[*tag];
        // Only a tag appearing or going changes the sorted list.
        if (count == 0 || count + change == 0)
            cachedAllTags_.reset();
        count += change;
        if (count == 0)
            tagEntryCounts_->remove(*tag);
    }
}

void MetadataStore::countRatingLocked(const SampleMetadata& entry, int change) const
{
    if (!ratingEntryCounts_ || !entry.rating)
        return;
    const auto count = ratingEntryCounts_->try_emplace(*entry.rating, 0).first;
    count->second += change;
    if (count->second == 0)
        ratingEntryCounts_->erase(count);
}

const std::map<qint64, int>& MetadataStore::ratingEntryCountsLocked() const
{
    if (!ratingEntryCounts_) {
        ratingEntryCounts_.emplace();
        for (const SampleMetadata& entry : cache_)
            countRatingLocked(entry, 1);
    }
    return *ratingEntryCounts_;
}

void MetadataStore::updateMetadata(const SampleMetadata& metadata, const QString& path)
{
    std::lock_guard lock(mutex_);
    if (metadata.isEmpty())
        takeEntryLocked(path);
    else
        putEntryLocked(path, metadata);
    saveCacheLocked();
}

SampleMetadata MetadataStore::modifyMetadata(const QString& path,
                                            const std::function<void(SampleMetadata&)>& change)
{
    std::lock_guard lock(mutex_);
    SampleMetadata record = cache_.value(path, SampleMetadata());
    change(record);
    if (record.isEmpty())
        takeEntryLocked(path);
    else
        putEntryLocked(path, record);
    saveCacheLocked();
    return record;
}

bool MetadataStore::moveMetadata(const QString& from, const QString& to)
{
    std::lock_guard lock(mutex_);
    if (!cache_.contains(from))
        return false;
    putEntryLocked(to, takeEntryLocked(from));
    rewriteReferencesLocked(from, to);
    saveCacheLocked();
    return true;
}

void MetadataStore::moveMetadataUnderFolder(const QString& fromFolder, const QString& toFolder)
{
    std::lock_guard lock(mutex_);
    const QList<QString> paths = keysUnder(cache_, fromFolder);
    if (paths.isEmpty())
        return;
    // Take every entry out before putting any back, so that a destination that is itself
    // one of the moved paths cannot overwrite an entry not yet moved.
    QList<std::pair<QString, SampleMetadata>> moved;
    moved.reserve(paths.size());
    for (const QString& path : paths)
        moved.append({toFolder + path.mid(fromFolder.size()), takeEntryLocked(path)});
    for (auto& [to, entry] : moved)
        putEntryLocked(to, std::move(entry));
    for (qsizetype i = 0; i < paths.size(); ++i)
        rewriteReferencesLocked(paths[i], moved[i].first);
    saveCacheLocked();
}

QList<QString> MetadataStore::allTags()
{
    std::lock_guard lock(mutex_);
    if (!tagEntryCounts_) {
        tagEntryCounts_.emplace();
        for (const SampleMetadata& entry : std::as_const(cache_))
            countTagsLocked(entry, 1);
    }
    if (!cachedAllTags_)
        cachedAllTags_ = sortedText(tagEntryCounts_->keys());
    return *cachedAllTags_;
}

QList<QString> MetadataStore::pathsWithTag(const QString& tag) const
{
    const QString wanted = tag.toLower();
    std::lock_guard lock(mutex_);
    QList<QString> paths;
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it)
        if (it->tags.contains(wanted))
            paths.append(it.key());
    return sortedText(std::move(paths));
}

QList<QString> MetadataStore::pathsWithRating(qint64 rating) const
{
    std::lock_guard lock(mutex_);
    QList<QString> paths;
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it)
        if (it->rating == rating)
            paths.append(it.key());
    return sortedText(std::move(paths));
}

QList<qint64> MetadataStore::allRatings() const
{
    std::lock_guard lock(mutex_);
    const std::map<qint64, int>& counts = ratingEntryCountsLocked();
    QList<qint64> out;
    out.reserve(qsizetype(counts.size()));
    for (auto it = counts.crbegin(); it != counts.crend(); ++it)
        out.append(it->first);
    return out;
}

QHash<QString, int> MetadataStore::entryCountsWithTags(const QList<QString>& tags) const
{
    QHash<QString, int> counts;
    std::lock_guard lock(mutex_);
    // The kept counts, once a tag query has made them, answer without a walk of every record.
    if (tagEntryCounts_) {
        for (const QString& tag : tags)
            counts.insert(tag, tagEntryCounts_->value(tag, 0));
        return counts;
    }
    for (const QString& tag : tags)
        counts.insert(tag, 0);
    for (const SampleMetadata& entry : cache_) {
        // An entry whose list names a tag twice still counts once for it.
        for (auto tag = entry.tags.begin(); tag != entry.tags.end(); ++tag) {
            const auto count = counts.find(*tag);
            if (count != counts.end() && std::find(entry.tags.begin(), tag, *tag) == tag)
                ++*count;
        }
    }
    return counts;
}

QHash<qint64, int> MetadataStore::entryCountsWithRatings(const QList<qint64>& ratings) const
{
    QHash<qint64, int> counts;
    std::lock_guard lock(mutex_);
    const std::map<qint64, int>& kept = ratingEntryCountsLocked();
    for (const qint64 rating : ratings) {
        const auto count = kept.find(rating);
        counts.insert(rating, count == kept.end() ? 0 : count->second);
    }
    return counts;
}

void MetadataStore::recordDerivation(const QString& source, const QString& derived)
{
    std::lock_guard lock(mutex_);
    SampleMetadata sourceEntry = cache_.value(source, SampleMetadata());
    if (!sourceEntry.derivedURLs.contains(derived)) {
        sourceEntry.derivedURLs.append(derived);
        sourceEntry.derivedURLs = sortedText(std::move(sourceEntry.derivedURLs));
        putEntryLocked(source, std::move(sourceEntry));
    }
    SampleMetadata derivedEntry = cache_.value(derived, SampleMetadata());
    derivedEntry.sourceURL = source;
    putEntryLocked(derived, std::move(derivedEntry));
    saveCacheLocked();
}

QList<std::pair<QString, bool>> MetadataStore::derivedSampleStatus(const QString& path) const
{
    QList<QString> derived;
    {
        std::lock_guard lock(mutex_);
        auto it = cache_.constFind(path);
        if (it == cache_.cend())
            return {};
        derived = it->derivedURLs;
    }
    // The file system is asked outside the lock: it may be slow (network volumes).
    QList<std::pair<QString, bool>> status;
    status.reserve(derived.size());
    for (const QString& url : derived)
        status.append({url, QFileInfo::exists(url)});
    return status;
}

void MetadataStore::updateReferences(const QString& from, const QString& to)
{
    std::lock_guard lock(mutex_);
    rewriteReferencesLocked(from, to);
    saveCacheLocked();
}

void MetadataStore::rewriteReferencesLocked(const QString& from, const QString& to)
{
    for (auto entry = cache_.begin(); entry != cache_.end(); ++entry) {
        if (entry->sourceURL == from) {
            entry->sourceURL = to;
            keptTextChangedLocked(entry.key());
        }
    }
    for (auto entry = cache_.begin(); entry != cache_.end(); ++entry) {
        const qsizetype at = entry->derivedURLs.indexOf(from);
        if (at < 0)
            continue;
        entry->derivedURLs[at] = to;
        entry->derivedURLs = sortedText(std::move(entry->derivedURLs));
        keptTextChangedLocked(entry.key());
    }
}

void MetadataStore::saveCache()
{
    std::lock_guard lock(mutex_);
    saveCacheLocked();
}

void MetadataStore::saveCacheLocked()
{
    cachedPitchCounts_.reset();
    // Every change of a record is followed by a save under the same lock.
    ++recordChanges_;
    const quint64 save = ++cacheSaves_;
    // Serialising the whole map at every change would make bulk edits quadratic.
    UserDefaults::standard().setDataDeferred(
        Preferences::sampleMetadataCache,
        [this, save] { return writeOutRecords(save); },
        this);
}

std::optional<QByteArray> MetadataStore::writeOutRecords(quint64 save)
{
    // As the whole object's dump writes a member: the key is escaped as a string value is.
    const auto memberText = [](const QString& path, const SampleMetadata& record) {
        std::string text = nlohmann::ordered_json(path.toStdString()).dump();
        text += ':';
        text += record.toJson().dump();
        return QByteArray::fromStdString(text);
    };
    for (;;) {
        quint64 owner = 0;
        quint64 clears = 0;
        KeptTexts texts;
        std::optional<KeptTexts> base;
        std::vector<std::pair<QString, std::optional<SampleMetadata>>> changed;
        std::function<void()> copied;
        {
            std::lock_guard lock(mutex_);
            // A later save's write-out is registered already and replaces this one's text.
            if (cacheSaves_ != save)
                return std::nullopt;
            if (keptTexts_) {
                // Only the records changed since the kept texts: a few lookups under the lock.
                base = std::move(keptTexts_);
                keptTexts_.reset();
                owner = keptTextsOwner_ = ++keptTextsWriteOuts_;
                clears = clears_;
                changed.reserve(size_t(changedSinceKept_.size()));
                for (const QString& path : std::as_const(changedSinceKept_)) {
                    const auto it = cache_.constFind(path);
                    changed.emplace_back(path, it == cache_.cend() || it->isEmpty()
                                                   ? std::nullopt
                                                   : std::optional<SampleMetadata>(*it));
                }
                changedSinceKept_.clear();
                copied = recordsCopiedForWriting_;
            }
        }
        if (base) {
            if (copied)
                copied();
            std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            texts.paths.reserve(base->paths.size() + changed.size());
            texts.texts.reserve(base->paths.size() + changed.size());
            size_t kept = 0;
            const auto keepUntil = [&](size_t end) {
                for (; kept < end; ++kept) {
                    texts.paths.push_back(std::move(base->paths[kept]));
                    texts.texts.push_back(std::move(base->texts[kept]));
                }
            };
            try {
                for (const auto& [path, record] : changed) {
                    const auto at = std::lower_bound(base->paths.begin() + qsizetype(kept), base->paths.end(), path);
                    keepUntil(size_t(at - base->paths.begin()));
                    if (kept < base->paths.size() && base->paths[kept] == path)
                        ++kept; // replaced or gone
                    if (record) {
                        texts.paths.push_back(path);
                        texts.texts.push_back(memberText(path, *record));
                    }
                }
            } catch (const nlohmann::json::exception&) {
                std::lock_guard lock(mutex_);
                if (keptTextsOwner_ == owner)
                    keptTextsOwner_ = 0;
                return std::nullopt; // leaves the stored value as it was
            }
            keepUntil(base->paths.size());
        } else {
            // Every record, copied in slices: only the copy holds the store (a few shared
            // references per record), and only a slice of it at a time, or the editor's next
            // read would wait out the walk over every record. A change made while the copy is
            // written out saves again, and the settings keep only the later value.
            std::vector<std::pair<QString, SampleMetadata>> entries;
            std::optional<QString> last; // the last key copied; none before the first slice
            quint64 changes = 0;
            for (bool done = false; !done;) {
                {
                    std::lock_guard lock(mutex_);
                    if (cacheSaves_ != save)
                        return std::nullopt;
                    auto it = cache_.cbegin();
                    if (!last || recordChanges_ != changes) {
                        // Changed without a save (all cleared): the copy starts over.
                        entries.clear();
                        entries.reserve(size_t(cache_.size()));
                        changes = recordChanges_;
                    } else {
                        it = cache_.upperBound(*last);
                    }
                    constexpr int kSlice = 2048;
                    for (int n = 0; n < kSlice && it != cache_.cend(); ++n, ++it) {
                        if (!it->isEmpty())
                            entries.emplace_back(it.key(), *it);
                        last = it.key();
                    }
                    done = it == cache_.cend();
                    if (done) {
                        // Changes from here on are tracked for the texts this write-out keeps.
                        owner = keptTextsOwner_ = ++keptTextsWriteOuts_;
                        clears = clears_;
                        keptTexts_.reset();
                        changedSinceKept_.clear();
                    }
                    copied = recordsCopiedForWriting_;
                }
                if (copied)
                    copied();
            }
            texts.paths.reserve(entries.size());
            texts.texts.reserve(entries.size());
            try {
                for (const auto& [path, entry] : entries) {
                    texts.paths.push_back(path);
                    texts.texts.push_back(memberText(path, entry));
                }
            } catch (const nlohmann::json::exception&) {
                std::lock_guard lock(mutex_);
                if (keptTextsOwner_ == owner)
                    keptTextsOwner_ = 0;
                return std::nullopt; // leaves the stored value as it was
            }
        }

        qsizetype size = 2 + qsizetype(texts.texts.size());
        for (const QByteArray& text : texts.texts)
            size += text.size();
        QByteArray json;
        json.reserve(size);
        json += '{';
        for (size_t i = 0; i < texts.texts.size(); ++i) {
            if (i > 0)
                json += ',';
            json += texts.texts[i];
        }
        json += '}';

        std::lock_guard lock(mutex_);
        // Cleared since the copy (which saves nothing): the text would bring the records back.
        if (clears_ != clears)
            continue;
        if (keptTextsOwner_ == owner)
            keptTexts_ = std::move(texts);
        return json;
    }
}

void MetadataStore::setRecordsCopiedForWriting(std::function<void()> copied)
{
    std::lock_guard lock(mutex_);
    recordsCopiedForWriting_ = std::move(copied);
}

void MetadataStore::savePitchIndex()
{
    std::lock_guard lock(mutex_);
    savePitchIndexLocked();
}

void MetadataStore::savePitchIndexLocked()
{
    cachedPitchCounts_.reset();
    // Every analysed file sets a note: serialising the whole index each time would make a
    // first scan quadratic.
    UserDefaults::standard().setDataDeferred(
        Preferences::samplePitchIndex, [this] { return writeOutPitchIndex(); }, this);
}

std::optional<QByteArray> MetadataStore::writeOutPitchIndex()
{
    // Only the copy holds the store: the window reads it for every sample it shows and would
    // wait out the sort and the text of a hundred thousand entries.
    quint64 owner = 0;
    std::optional<PathNotes> base;
    PathNotes changed; // no note: gone
    PathNotes entries;
    {
        std::lock_guard lock(mutex_);
        owner = sortedNotesOwner_ = ++notesWriteOuts_;
        if (sortedNotes_) {
            base = std::move(sortedNotes_);
            sortedNotes_.reset();
            changed.reserve(size_t(notesChangedSinceSorted_.size()));
            for (const QString& path : std::as_const(notesChangedSinceSorted_)) {
                const std::optional<quint32> place = pitchIndex_.paths.find(path);
                changed.emplace_back(path, place ? pitchIndex_.notes.at(*place) : InternedText());
            }
        } else {
            entries.reserve(size_t(pitchIndex_.size()));
            pitchIndex_.forEach(
                [&](const QString& path, const InternedText& note) { entries.emplace_back(path, note); });
        }
        notesChangedSinceSorted_.clear();
    }
    // In path order.
    const auto byPath = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (base) {
        std::sort(changed.begin(), changed.end(), byPath);
        entries.reserve(base->size() + changed.size());
        auto kept = base->begin();
        for (auto& [path, note] : changed) {
            // Found by halving rather than walked: the kept paths' texts stay unread.
            const auto at = std::lower_bound(kept, base->end(), path,
                                             [](const auto& entry, const QString& p) { return entry.first < p; });
            std::move(kept, at, std::back_inserter(entries));
            kept = at != base->end() && at->first == path ? at + 1 : at; // replaced or gone
            if (note)
                entries.emplace_back(std::move(path), note);
        }
        std::move(kept, base->end(), std::back_inserter(entries));
        base.reset();
    } else {
        std::sort(entries.begin(), entries.end(), byPath);
    }
    // Written as the JSON library dumps an object of these members (one tree of them cost more
    // than the rest of the save).
    const auto write = [&entries](QByteArray& text) {
        text.reserve(qsizetype(entries.size()) * 80 + 2);
        text.append('{');
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i > 0)
                text.append(',');
            if (!appendJsonString(text, entries[i].first.toUtf8()))
                return false;
            text.append(':');
            if (!appendJsonString(text, entries[i].second->toUtf8()))
                return false;
        }
        text.append('}');
        return true;
    };
    QByteArray text;
    const bool written = write(text);
    {
        // The order holds whether or not the text could be made.
        std::lock_guard lock(mutex_);
        if (sortedNotesOwner_ == owner)
            sortedNotes_ = std::move(entries);
    }
    return written ? std::optional<QByteArray>(std::move(text)) : std::nullopt;
}

void MetadataStore::buildReversePitchIndex()
{
    std::lock_guard lock(mutex_);
    buildReversePitchIndexLocked();
}

void MetadataStore::buildReversePitchIndexLocked()
{
    if (reversePitchIndexBuilt_)
        return;
    reversePitchIndex_.clear();
    pitchIndex_.forEach(
        [&](const QString& path, const InternedText& note) { reversePitchIndex_[*note].insert(path); });
    reversePitchIndexBuilt_ = true;
}

void MetadataStore::putNoteLocked(const QString& path, const InternedText& note)
{
    pitchIndex_.set(path, note);
    reversePitchIndex_[*note].insert(path);
    if (sortedNotesOwner_ != 0)
        notesChangedSinceSorted_.insert(path);
}

void MetadataStore::forgetNoteLocked(const QString& path)
{
    const InternedText* note = pitchIndex_.note(path);
    if (!note)
        return;
    if (sortedNotesOwner_ != 0)
        notesChangedSinceSorted_.insert(path);
    auto set = reversePitchIndex_.find(**note);
    if (set != reversePitchIndex_.end()) {
        set->remove(path);
        if (set->isEmpty())
            reversePitchIndex_.erase(set);
    }
    pitchIndex_.remove(path);
}

void MetadataStore::setPitchNote(const std::optional<QString>& note, const QString& path)
{
    std::lock_guard lock(mutex_);
    setPitchNoteLocked(note, path);
    savePitchIndexLocked();
}

void MetadataStore::setPitchNotes(const QList<std::pair<QString, QString>>& notes)
{
    if (notes.isEmpty())
        return;
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (const auto& [note, path] : notes)
        changed = setPitchNoteLocked(note, path) || changed;
    // At every start all cached notes arrive again, nearly always unchanged: no rewrite then.
    if (changed)
        savePitchIndexLocked();
}

bool MetadataStore::setPitchNoteLocked(const std::optional<QString>& note, const QString& path)
{
    // Every start sets each cached file's note again, nearly always to what it already is. The
    // entry then takes the caller's path text (the sample's own), so the loaded copy goes.
    if (note && !note->isEmpty()) {
        const std::optional<quint32> known = pitchIndex_.find(path);
        if (known && pitchIndex_.notes.at(*known) == *note) {
            pitchIndex_.paths.shareText(*known, path);
            return false;
        }
    }
    buildReversePitchIndexLocked();
    const bool had = pitchIndex_.find(path).has_value();
    forgetNoteLocked(path);
    if (note && !note->isEmpty()) {
        putNoteLocked(path, InternedText(*note));
        return true;
    }
    return had;
}

QHash<QString, int> MetadataStore::pitchCounts()
{
    std::lock_guard lock(mutex_);
    if (!cachedPitchCounts_) {
        QHash<QString, int> counts;
        pitchIndex_.forEach([&](const QString&, const InternedText& note) { ++counts[*note]; });
        cachedPitchCounts_ = std::move(counts);
    }
    return *cachedPitchCounts_;
}

QList<QString> MetadataStore::pathsWithPitch(const QString& note)
{
    std::lock_guard lock(mutex_);
    buildReversePitchIndexLocked();
    return sortedText(reversePitchIndex_.value(note).values());
}

void MetadataStore::movePitch(const QString& from, const QString& to)
{
    std::lock_guard lock(mutex_);
    buildReversePitchIndexLocked();
    const InternedText* note = pitchIndex_.note(from);
    if (!note)
        return;
    const QString moved = **note;
    forgetNoteLocked(from);
    forgetNoteLocked(to);
    putNoteLocked(to, InternedText(moved));
    savePitchIndexLocked();
}

void MetadataStore::movePitchesUnderFolder(const QString& fromFolder, const QString& toFolder)
{
    std::lock_guard lock(mutex_);
    const QList<QString> paths = pitchIndex_.pathsUnder(fromFolder);
    if (paths.isEmpty())
        return;
    buildReversePitchIndexLocked();
    QList<std::pair<QString, QString>> moved;
    moved.reserve(paths.size());
    for (const QString& path : paths) {
        moved.append({toFolder + path.mid(fromFolder.size()), **pitchIndex_.note(path)});
        forgetNoteLocked(path);
    }
    for (const auto& [to, note] : moved) {
        forgetNoteLocked(to);
        putNoteLocked(to, InternedText(note));
    }
    savePitchIndexLocked();
}

void MetadataStore::removePitchesUnderFolder(const QString& folder)
{
    std::lock_guard lock(mutex_);
    buildReversePitchIndexLocked();
    const QList<QString> paths = pitchIndex_.pathsUnder(folder);
    if (paths.isEmpty())
        return;
    for (const QString& path : paths)
        forgetNoteLocked(path);
    savePitchIndexLocked();
}
