/*
 * Exercises the metadata store's two persisted parts, the sample records and the pitch notes by
 * path, through queries, edits, moves, clears and reloads. Many tests run a seeded random sequence
 * of changes beside a plain map or a fresh recount and require the store to agree. Others hold a
 * write-out at a hook to show what other threads may do meanwhile. Stored values are read through
 * the shared UserDefaults, and several tests compare them byte for byte with text built here in
 * path order. A hook that captures locals must be removed before those locals go.
 */
#include "model/metadata/MetadataStore.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <type_traits>

namespace {

SampleMetadata tagged(QList<QString> tags, std::optional<qint64> rating = std::nullopt)
{
    SampleMetadata m;
    m.tags = std::move(tags);
    m.rating = rating;
    return m;
}

// The tests read right after a change and expect to see it, so asking for the value must bring in
// changes the store has not yet written out. The calling thread may therefore run a write-out and
// its hook.
std::optional<QByteArray> stored(const QString& key) { return UserDefaults::standard().data(key); }

// Without a stored value this gives JSON null, in which no path is contained. Malformed text
// throws and so fails the test.
nlohmann::json storedJson(const QString& key)
{
    const auto data = stored(key);
    return data ? nlohmann::json::parse(data->toStdString()) : nlohmann::json();
}

// GoogleTest builds a new fixture for each test, so each gets its own sandbox.
class MetadataStoreTest : public ::testing::Test {
protected:
    TestSandbox sandbox;
};

// A record with every kind of field set at random, texts that need escaping among them.
SampleMetadata randomRecord(QRandomGenerator& random, bool withSource = true)
{
    const QList<QString> tags{"kick", QStringLiteral("k\u00f6lsch \"2\"")};
    // Draws 0, 1 or 2 and drops that many tags from the front: both, only the one with an umlaut
    // and quotes, or none.
    SampleMetadata record = tagged(tags.mid(random.bounded(3)));
    if (random.bounded(2))
        record.rating = random.bounded(6);
    if (random.bounded(2))
        record.notes = QStringLiteral("line\nbreak\t\\ %1").arg(random.bounded(100));
    // With sources switched off, the && skips the draw as well, so the same seed then gives a
    // different sequence of records.
    if (withSource && random.bounded(3) == 0)
        record.source = QStringLiteral("field recording");
    // Dividing by 7 mostly gives values with no short decimal form, which tests how numbers are
    // written: a draw of 100 gives about 74.2857.
    if (random.bounded(3) == 0)
        record.bpm = 60 + random.bounded(1200) / 7.0;
    if (random.bounded(3) == 0)
        record.musicalKey = QStringLiteral("F#m");
    // The date is set on each record, even when all the optional fields are left out.
    record.modifiedDate = QDateTime::fromMSecsSinceEpoch(1700000000000 + random.bounded(1000000000), Qt::UTC);
    return record;
}

} // namespace

// A record replaced by an empty one must disappear from the stored text, not remain as an empty
// member. The inner scope ends the first store, so the second one can know only what was stored.
// The pitch note is kept under its own key.
TEST_F(MetadataStoreTest, PersistsAcrossInstancesAndDropsEmptyEntries)
{
    {
        MetadataStore store;
        SampleMetadata kick = tagged({"drum", "kick"}, 4);
        kick.notes = QStringLiteral("808");
        store.updateMetadata(kick, "/Lib/kick.wav");
        store.updateMetadata(tagged({"pad"}), "/Lib/pad.wav");
        store.setPitchNote(QStringLiteral("A"), "/Lib/kick.wav");
        store.updateMetadata(SampleMetadata(), "/Lib/pad.wav");
        EXPECT_FALSE(storedJson(Preferences::sampleMetadataCache).contains("/Lib/pad.wav"));
    }
    MetadataStore reloaded;
    const auto kick = reloaded.metadata("/Lib/kick.wav");
    ASSERT_TRUE(kick);
    EXPECT_EQ(kick->tags, (QList<QString>{"drum", "kick"}));
    EXPECT_EQ(kick->notes, "808");
    EXPECT_EQ(kick->rating, 4);
    EXPECT_FALSE(reloaded.metadata("/Lib/pad.wav"));
    EXPECT_EQ(reloaded.pathsWithPitch("A"), (QList<QString>{"/Lib/kick.wav"}));
    EXPECT_EQ(storedJson(Preferences::samplePitchIndex), nlohmann::json({{"/Lib/kick.wav", "A"}}));
}

// The two stored values fail independently: a broken pitch index must not cost the metadata, nor
// the other way round.
TEST_F(MetadataStoreTest, UnreadableStoredValuesStartEmptyOneAtATime)
{
    // Set before any store exists, because the store reads its stored values when it starts.
    UserDefaults::standard().setData(Preferences::samplePitchIndex, "{not json");
    {
        MetadataStore store;
        store.updateMetadata(tagged({"x"}), "/a.wav");
    }
    MetadataStore store;
    EXPECT_TRUE(store.metadata("/a.wav"));
    EXPECT_TRUE(store.pitchCounts().isEmpty());

    // A metadata value that does not decode leaves that map empty, the pitch index loaded.
    store.setPitchNote(QStringLiteral("C"), "/a.wav");
    UserDefaults::standard().setData(Preferences::sampleMetadataCache, R"({"/a.wav": {"tags": []}})");
    MetadataStore again;
    EXPECT_FALSE(again.metadata("/a.wav"));
    EXPECT_EQ(again.pitchCounts().value("C"), 1);
}

TEST_F(MetadataStoreTest, TagAndRatingQueries)
{
    MetadataStore store;
    store.updateMetadata(tagged({"kick"}, 3), "/b.wav");
    store.updateMetadata(tagged({"Kick", "snare"}, 5), "/a.wav");
    store.updateMetadata(tagged({"kick"}, 3), "/c.wav");
    store.updateMetadata(tagged({"hat"}), "/d.wav");

    // The query matches as its lower-case form: "KICK" finds "kick" in b and c, but not the "Kick"
    // stored with a.
    EXPECT_EQ(store.pathsWithTag("KICK"), (QList<QString>{"/b.wav", "/c.wav"}));
    EXPECT_EQ(store.pathsWithRating(3), (QList<QString>{"/b.wav", "/c.wav"}));
    // Ratings come highest first, each listed once although two records have a 3.
    EXPECT_EQ(store.allRatings(), (QList<qint64>{5, 3}));
    // Spellings that differ in case are separate tags, and the order is by code point, so "Kick"
    // comes before "hat".
    EXPECT_EQ(store.allTags(), (QList<QString>{"Kick", "hat", "kick", "snare"}));
    // Replaces the only record tagged "hat", so that tag must leave the list.
    store.updateMetadata(tagged({"zap"}), "/d.wav");
    EXPECT_EQ(store.allTags(), (QList<QString>{"Kick", "kick", "snare", "zap"}));
}

// Compares the store's running tag and rating counts with a full recount after each of 400 random
// changes. The seed is fixed, so a failing step can be repeated.
TEST_F(MetadataStoreTest, TagAndRatingListsFollowEveryKindOfChangeAsAFreshCountWould)
{
    MetadataStore store;
    const QList<QString> tagTexts{"kick", "Kick", "snare", "hat", "pad"};
    QList<QString> paths;
    for (const char* folder : {"/L/a/", "/L/b/", "/L/a/deep/"})
        for (int i = 0; i < 5; ++i)
            paths.append(folder + QString::number(i) + ".wav");
    // Every path a record can reach: the folder moves swap /L/a and /L/b.
    QList<QString> reachable = paths;
    // Moving /L/a to /L/b carries /L/a/deep along, so five more paths can hold records: 20 in all,
    // against the 15 from which changes are drawn.
    for (int i = 0; i < 5; ++i)
        reachable.append("/L/b/deep/" + QString::number(i) + ".wav");
    // Every record read anew, as against the counts the store keeps between changes.
    const auto recounted = [&] {
        // Starts each tag at zero because the store's answer is expected to have an entry for each
        // tag asked about, also when no record has it.
        QHash<QString, int> counts;
        for (const QString& tag : tagTexts)
            counts.insert(tag, 0);
        for (const QString& path : reachable)
            if (const std::optional<SampleMetadata> record = store.metadata(path))
                for (const QString& tag : QSet<QString>(record->tags.cbegin(), record->tags.cend()))
                    ++counts[tag];
        return counts;
    };
    const QList<qint64> ratingValues{0, 1, 3, 5};
    const auto ratingsRecounted = [&] {
        // Zeros are entered here too, so a rating that no record has is still part of the
        // comparison.
        QHash<qint64, int> counts;
        for (const qint64 rating : ratingValues)
            counts.insert(rating, 0);
        for (const QString& path : reachable)
            if (const std::optional<SampleMetadata> record = store.metadata(path); record && record->rating)
                ++counts[*record->rating];
        return counts;
    };
    // Reduces counts to the keys that occur at least once. This turns a recount into what the
    // lists of tags and ratings should show, as those leave out anything with a count of zero.
    const auto counted = [](const auto& counts) {
        QList<typename std::decay_t<decltype(counts)>::key_type> keys;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (*it > 0)
                keys.append(it.key());
        return keys;
    };
    const auto ratingsPresent = [&](const QHash<qint64, int>& counts) {
        QList<qint64> ratings = counted(counts);
        std::sort(ratings.begin(), ratings.end(), std::greater<>());
        return ratings;
    };
    const auto present = [&](const QHash<QString, int>& counts) { return sortedInCodePointOrder(counted(counts)); };
    QRandomGenerator random(39);
    const auto anyPath = [&] { return paths[random.bounded(int(paths.size()))]; };
    const auto someTags = [&] {
        QList<QString> tags;
        for (int n = random.bounded(4); n > 0; --n) // now and then none, or one named twice
            tags.append(tagTexts[random.bounded(int(tagTexts.size()))]);
        return tags;
    };
    const auto someRating = [&] {
        // Draws one number more than there are ratings: 0 to 3 pick a value, and 4 means no
        // rating.
        const int pick = random.bounded(int(ratingValues.size()) + 1);
        return pick < ratingValues.size() ? std::optional<qint64>(ratingValues[pick]) : std::nullopt;
    };
    // Asked once while the store is empty, so that the lists have already been answered when the
    // changes begin and must follow them.
    store.allTags();
    store.allRatings();
    for (int step = 0; step < 400; ++step) {
        // Out of 100: 40 replacements, 15 edits in place, 15 moves, 10 folder moves, 12
        // derivations, 2 clears and 8 minus 2 removals, so clears are rare enough for records to
        // build up between them.
        const int kind = random.bounded(100);
        if (kind < 40) {
            store.updateMetadata(tagged(someTags(), someRating()), anyPath());
        } else if (kind < 55) {
            const QList<QString> tags = someTags();
            const std::optional<qint64> rating = someRating();
            const bool rerate = random.bounded(2);
            // Appending may repeat a tag the record already has, which must not raise that tag's
            // count. The rating may be changed, dropped or left alone in the same edit.
            store.modifyMetadata(anyPath(), [&](SampleMetadata& record) {
                if (tags.isEmpty())
                    record.tags.clear();
                else
                    record.tags.append(tags.first());
                if (rerate)
                    record.rating = rating;
            });
        } else if (kind < 70) {
            store.moveMetadata(anyPath(), anyPath()); // onto a record or a free path
        } else if (kind < 80) {
            const bool down = random.bounded(2);
            store.moveMetadataUnderFolder(down ? "/L/a" : "/L/b", down ? "/L/b" : "/L/a");
        } else if (kind < 92) {
            store.recordDerivation(anyPath(), anyPath());
        } else if (kind < 94) {
            store.clearAll();
        } else {
            store.updateMetadata(SampleMetadata(), anyPath());
        }
        // After a clear the counts are first answered by a walk, and kept again from the tag list on.
        const QHash<QString, int> counts = recounted();
        // Asked before the tag list on purpose: after a clear this answer has to be right before
        // the list has been asked for again.
        ASSERT_EQ(store.entryCountsWithTags(tagTexts), counts) << "after step " << step << ", a change of kind " << kind;
        ASSERT_EQ(store.allTags(), present(counts)) << "after step " << step << ", a change of kind " << kind;
        // The rating counts are made again at the first query after a clear, by either query.
        const QHash<qint64, int> ratingCounts = ratingsRecounted();
        // Odd and even steps ask in opposite order, so either rating query can be the first one
        // after a clear.
        if (step % 2) {
            ASSERT_EQ(store.entryCountsWithRatings(ratingValues), ratingCounts) << "after step " << step << ", kind " << kind;
            ASSERT_EQ(store.allRatings(), ratingsPresent(ratingCounts)) << "after step " << step << ", kind " << kind;
        } else {
            ASSERT_EQ(store.allRatings(), ratingsPresent(ratingCounts)) << "after step " << step << ", kind " << kind;
            ASSERT_EQ(store.entryCountsWithRatings(ratingValues), ratingCounts) << "after step " << step << ", kind " << kind;
        }
    }
}

// Holds a write-out after its copy is taken and requires the store to answer both a change and a
// read from another thread in the meantime.
TEST_F(MetadataStoreTest, RecordsAreReadAndChangedWhileTheirWriteOutIsTurnedIntoText)
{
    using namespace std::chrono_literals;
    MetadataStore store;
    for (int i = 0; i < 3000; ++i)
        store.updateMetadata(tagged({"kit"}, i % 5 + 1), QStringLiteral("/Lib/%1.wav").arg(i));
    std::promise<void> copied;
    std::promise<void> release;
    // Shared, since more than one thread may be waiting in the hook at once.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held = false;
    store.setRecordsCopiedForWriting([&] {
        // Only the first call reports, because setting a promise twice throws. Later calls still
        // wait for the release.
        if (!held.exchange(true)) // the flush thread may write them out again meanwhile
            copied.set_value();
        released.wait();
    });
    // The write-out runs on a thread of its own and is held once it has its copy.
    std::future<void> writing = std::async(std::launch::async, [] { stored(Preferences::sampleMetadataCache); });
    ASSERT_EQ(copied.get_future().wait_for(20s), std::future_status::ready);
    // Runs on its own thread so that a store which blocks shows up as a timeout here instead of
    // hanging the test.
    std::future<std::optional<SampleMetadata>> meanwhile = std::async(std::launch::async, [&] {
        store.updateMetadata(tagged({"late"}), "/Lib/7.wav");
        return store.metadata("/Lib/8.wav");
    });
    // The result is only noted here and asserted after the release. Returning earlier would leave
    // the held thread waiting for good, as the future from std::async waits for it when destroyed.
    const bool answered = meanwhile.wait_for(20s) == std::future_status::ready;
    release.set_value();
    writing.get();
    // The hook refers to locals that are destroyed before the store, which was declared first, so
    // it must be taken out.
    store.setRecordsCopiedForWriting({});
    ASSERT_TRUE(answered) << "the store waited for its records' write-out";
    // Record 8 was given rating 8 % 5 + 1 = 4 and was not changed.
    EXPECT_EQ(meanwhile.get()->rating, 4);

    // The change made meanwhile is not lost to the older copy's text.
    const nlohmann::json json = storedJson(Preferences::sampleMetadataCache);
    // Path 7 was replaced, not added, so the number of records stays at 3000.
    EXPECT_EQ(json.size(), 3000u);
    EXPECT_EQ(json["/Lib/7.wav"]["tags"], nlohmann::json({"late"}));
}

// The write-out lets the store go between slices of its copy: the text still holds every
// record once, and a clear between slices (which saves nothing itself) is not half taken.
TEST_F(MetadataStoreTest, AWriteOutCopiedInSlicesHoldsEveryRecordOnceAndStartsOverAfterAClear)
{
    MetadataStore store;
    // The flush thread may write the records out too: the hooks count and act on any thread.
    std::atomic<int> slices = 0;
    // The hook runs once for each slice copied, so its calls show that the copy was really taken
    // in parts.
    store.setRecordsCopiedForWriting([&] { ++slices; });
    std::map<QString, SampleMetadata> records;
    for (int i = 0; i < 5000; ++i) {
        SampleMetadata record = tagged({"kit"}, i % 5 + 1);
        if (i % 7 == 0)
            record.notes = QStringLiteral("take %1").arg(i);
        const QString path = QStringLiteral("/Lib/%1/%2.wav").arg(i % 13).arg(i);
        store.updateMetadata(record, path);
        records.emplace(path, record);
    }
    // The ordered form keeps members as inserted, here in the map's QString order; the plain JSON
    // type would sort them itself.
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    for (const auto& [path, record] : records)
        expected[path.toStdString()] = record.toJson();
    const std::optional<QByteArray> text = stored(Preferences::sampleMetadataCache);
    // Compared inside EXPECT_TRUE so that a failure reports the number of records and not two
    // texts of 5000 records each.
    EXPECT_TRUE(text == QByteArray::fromStdString(expected.dump()))
        << nlohmann::json::parse(text.value_or("{}").toStdString()).size() << " records written";
    EXPECT_GT(slices, 2);

    std::atomic<bool> cleared = false;
    // Clears from inside the write-out, at its first slice. This works only if the store is not
    // locked while the hook runs.
    store.setRecordsCopiedForWriting([&] {
        if (!cleared.exchange(true))
            store.clearAll();
    });
    // Gives the store something to write, so that the next read starts a write-out for the clear
    // to interrupt.
    store.updateMetadata(tagged({"late"}), "/Lib/late.wav");
    const nlohmann::json afterClear = storedJson(Preferences::sampleMetadataCache);
    store.setRecordsCopiedForWriting({});
    EXPECT_TRUE(cleared);
    // The result must be an empty object, not an absent value, and "/Lib/late.wav" must be gone
    // with the rest.
    EXPECT_TRUE(afterClear.is_object() && afterClear.empty()) << afterClear.size() << " records written after the clear";
}

// Changes records at random while another thread writes them out, then compares the settings file
// with the text of the final records.
TEST_F(MetadataStoreTest, TheStoredTextAfterARunOfChangesIsTheTextOfTheRecordsInPathOrder)
{
    MetadataStore store;
    QList<QString> paths;
    for (const char* folder : {"/L/a/", "/L/b/", "/L/a/deep/", "/L/\u00e9t\u00e9/"})
        for (int i = 0; i < 8; ++i)
            paths.append(QString::fromUtf8(folder) + QString::number(i) + ".wav");
    // The seed fixes the sequence of changes, but not how the other thread's write-outs fall
    // between them.
    QRandomGenerator random(51);
    const auto anyPath = [&] { return paths[random.bounded(int(paths.size()))]; };
    const auto someRecord = [&] { return randomRecord(random); };
    // The records' text written out over and over while they change.
    std::atomic<bool> done = false;
    std::thread writer([&] {
        while (!done)
            UserDefaults::writeStandardDeferred();
    });
    for (int step = 0; step < 300; ++step) {
        const int kind = random.bounded(100);
        if (kind < 50)
            store.updateMetadata(someRecord(), anyPath());
        else if (kind < 60)
            store.updateMetadata(SampleMetadata(), anyPath());
        else if (kind < 70)
            store.modifyMetadata(anyPath(), [](SampleMetadata& record) { record.tags.append("edited"); });
        else if (kind < 80)
            store.moveMetadata(anyPath(), anyPath());
        else if (kind < 88)
            store.moveMetadataUnderFolder(random.bounded(2) ? "/L/a" : "/L/b", "/L/c");
        else
            store.recordDerivation(anyPath(), anyPath());
    }
    // The writer is stopped and joined before the final sync, so the file is compared only after
    // the last change has been written and no other write is running.
    done = true;
    writer.join();
    UserDefaults::standard().sync();

    // The text as written before the write-out let go of the store: every record in path order.
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    std::map<QString, SampleMetadata> records;
    // The two /L/c folders are added because folder moves carry records there, although no change
    // picks those paths directly.
    for (const char* folder : {"/L/a/", "/L/b/", "/L/a/deep/", "/L/\u00e9t\u00e9/", "/L/c/", "/L/c/deep/"})
        for (int i = 0; i < 8; ++i) {
            const QString path = QString::fromUtf8(folder) + QString::number(i) + ".wav";
            if (const std::optional<SampleMetadata> record = store.metadata(path))
                records.emplace(path, *record);
        }
    // Guards against a comparison of nearly nothing, which would prove little.
    ASSERT_GT(records.size(), 10u);
    for (const auto& [path, record] : records)
        expected[path.toStdString()] = record.toJson();
    // Read back from the file, as the next start reads it.
    UserDefaults file(UserDefaults::standard().filePath());
    EXPECT_EQ(file.data(Preferences::sampleMetadataCache), QByteArray::fromStdString(expected.dump()));
}

// Each record's text is kept from one write-out to the next: after every kind of change, the
// stored value is still, byte for byte, the text of every record in path order made afresh.
TEST_F(MetadataStoreTest, KeptRecordTextsFollowEveryKindOfChange)
{
    MetadataStore store;
    // Seven folders with six files each. Folder moves go only between a, b and c, which all have a
    // "deep" folder, so a moved record always lands on a listed path and the recount misses none.
    QList<QString> folders{"/K/a/", "/K/b/", "/K/c/", QString::fromUtf8("/K/\u00e9t\u00e9/")};
    for (const char* deep : {"/K/a/deep/", "/K/b/deep/", "/K/c/deep/"})
        folders.append(deep);
    QList<QString> paths;
    for (const QString& folder : folders)
        for (int i = 0; i < 6; ++i)
            paths.append(folder + QString::number(i) + ".wav");
    QRandomGenerator random(52);
    const auto anyPath = [&] { return paths[random.bounded(int(paths.size()))]; };
    // Source and target are drawn separately, so a folder can also be moved onto itself.
    const auto anyFolder = [&] { return QStringLiteral("/K/%1").arg(QChar(u'a' + random.bounded(3))); };
    const auto someRecord = [&] { return randomRecord(random, false); };
    // Builds the expected text from the records as the store returns them, using no text kept from
    // an earlier write-out.
    const auto afresh = [&] {
        std::map<QString, SampleMetadata> records;
        for (const QString& path : paths)
            if (const std::optional<SampleMetadata> record = store.metadata(path))
                records.emplace(path, *record);
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [path, record] : records)
            json[path.toStdString()] = record.toJson();
        return QByteArray::fromStdString(json.dump());
    };
    const char* const kinds[] = {"update", "removal", "modify", "move", "folder move",
                                 "derivation", "references", "clear"};
    for (int step = 0; step < 400; ++step) {
        const int kind = random.bounded(100);
        int named = 0;
        // The label for a failure message is set with a comma operator in the same statement as
        // the change; 0, "update", is the default.
        if (kind < 35)
            store.updateMetadata(someRecord(), anyPath());
        else if (kind < 43)
            named = 1, store.updateMetadata(SampleMetadata(), anyPath());
        else if (kind < 53)
            named = 2, store.modifyMetadata(anyPath(), [](SampleMetadata& record) { record.tags.append("edited"); });
        else if (kind < 63)
            named = 3, store.moveMetadata(anyPath(), anyPath());
        else if (kind < 71)
            named = 4, store.moveMetadataUnderFolder(anyFolder(), anyFolder());
        else if (kind < 87)
            named = 5, store.recordDerivation(anyPath(), anyPath());
        else if (kind < 98)
            named = 6, store.updateReferences(anyPath(), anyPath());
        else
            named = 7, store.clearAll();
        // Written out after every step, so the next one starts from the texts kept by this one.
        store.saveCache();
        ASSERT_EQ(stored(Preferences::sampleMetadataCache), afresh()) << "step " << step << ", " << kinds[named];
    }
}

// Two write-outs of the records overlap when the settings move to another file: the old
// file's last one runs while the new file's first does. A record's text made from a copy
// taken before the record changed must not be kept for the write-outs after.
TEST_F(MetadataStoreTest, ARecordsTextMadeBeforeItChangedIsNotKept)
{
    using namespace std::chrono_literals;
    MetadataStore store;
    std::promise<void> copied;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holdNext = true;
    store.setRecordsCopiedForWriting([&] {
        // Only the first write-out is held. The one for the new file must get through while the
        // old one waits, or the read below would block.
        if (holdNext.exchange(false)) {
            copied.set_value();
            released.wait();
        }
    });
    store.updateMetadata(tagged({"before"}), "/Lib/a.wav");
    store.updateMetadata(tagged({"other"}), "/Lib/b.wav");
    // The old file's last write-out (on its flush thread or at its close) is held after its copy.
    std::future<void> moving =
        std::async(std::launch::async, [&] { UserDefaults::setStoragePath(sandbox.path("moved.ini")); });
    ASSERT_EQ(copied.get_future().wait_for(20s), std::future_status::ready);
    // The held copy already has "before" in it, so from here on a text made from that copy is out
    // of date.
    store.updateMetadata(tagged({"after"}), "/Lib/a.wav");
    const nlohmann::json first = storedJson(Preferences::sampleMetadataCache);
    release.set_value();
    moving.get();
    store.setRecordsCopiedForWriting({});
    EXPECT_EQ(first["/Lib/a.wav"]["tags"], nlohmann::json({"after"}));

    // Changes a different record, so a.wav is written again without having changed. If the text
    // from the held copy had been kept, "before" would come back here.
    store.updateMetadata(tagged({"third"}), "/Lib/c.wav");
    const nlohmann::json next = storedJson(Preferences::sampleMetadataCache);
    EXPECT_EQ(next.size(), 3u);
    EXPECT_EQ(next["/Lib/a.wav"]["tags"], nlohmann::json({"after"}));
}

TEST_F(MetadataStoreTest, DerivationsLinkBothEntries)
{
    MetadataStore store;
    SampleMetadata source = tagged({"loop"});
    // A date well in the past, so an update of it by recording a derivation would show.
    source.modifiedDate = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
    store.updateMetadata(source, "/src.wav");

    store.recordDerivation("/src.wav", "/z.wav");
    store.recordDerivation("/src.wav", "/a.wav");
    // Recorded twice, and z before a: the list must come out sorted and without a repeat.
    store.recordDerivation("/src.wav", "/a.wav");
    const auto after = store.metadata("/src.wav");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->derivedURLs, (QList<QString>{"/a.wav", "/z.wav"}));
    EXPECT_EQ(after->modifiedDate, source.modifiedDate);
    EXPECT_EQ(store.metadata("/a.wav")->sourceURL, "/src.wav");

    // Only this derived file really exists on disk, so its status alone must be true; the other
    // two are just paths.
    QFile existing(sandbox.path("made.wav"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    store.recordDerivation("/src.wav", existing.fileName());
    const auto status = store.derivedSampleStatus("/src.wav");
    ASSERT_EQ(status.size(), 3);
    for (const auto& [path, exists] : status)
        EXPECT_EQ(exists, path == existing.fileName()) << path.toStdString();
    EXPECT_TRUE(store.derivedSampleStatus("/nothing.wav").isEmpty());
}

TEST_F(MetadataStoreTest, MovingAFileRewritesReferencesToIt)
{
    MetadataStore store;
    // With no record at the source, the move reports false and must not cause a write, so the key
    // stays absent.
    EXPECT_FALSE(store.moveMetadata("/none.wav", "/b.wav"));
    EXPECT_FALSE(stored(Preferences::sampleMetadataCache)) << "a move of nothing writes nothing";

    // Builds a chain from src to mid and from mid to x and k. Moving mid then has to change three
    // places: its own entry, the list in src, and the source named by x and k.
    store.recordDerivation("/src.wav", "/mid.wav");
    store.recordDerivation("/mid.wav", "/x.wav");
    store.recordDerivation("/mid.wav", "/k.wav");
    ASSERT_TRUE(store.moveMetadata("/mid.wav", "/z.wav"));

    EXPECT_FALSE(store.metadata("/mid.wav"));
    const auto moved = store.metadata("/z.wav");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->sourceURL, "/src.wav");
    EXPECT_EQ(moved->derivedURLs, (QList<QString>{"/k.wav", "/x.wav"}));
    EXPECT_EQ(store.metadata("/src.wav")->derivedURLs, (QList<QString>{"/z.wav"}));
    EXPECT_EQ(store.metadata("/x.wav")->sourceURL, "/z.wav");
    EXPECT_TRUE(storedJson(Preferences::sampleMetadataCache).contains("/z.wav"));
}

TEST_F(MetadataStoreTest, FolderOperationsTakeOnlyPathsInsideTheFolder)
{
    MetadataStore store;
    // Two of these paths are near misses: "/Lib/Kicks" only begins with the same letters, and
    // "/Lib/Kick" is the folder's own path, not one inside it. Both must stay where they are.
    for (const char* path : {"/Lib/Kick/a.wav", "/Lib/Kick/deep/c.wav", "/Lib/Kicks/b.wav", "/Lib/Kick"}) {
        store.updateMetadata(tagged({"t"}), path);
        store.setPitchNote(QStringLiteral("D"), path);
    }
    // Links a path inside the folder with one outside, so the move must also rewrite a reference
    // in an entry that does not move.
    store.recordDerivation("/Lib/Kick/a.wav", "/Lib/Kicks/b.wav");

    store.moveMetadataUnderFolder("/Lib/Kick", "/Lib/Drums");
    store.movePitchesUnderFolder("/Lib/Kick", "/Lib/Drums");
    const QList<QString> expected{"/Lib/Drums/a.wav", "/Lib/Drums/deep/c.wav", "/Lib/Kick", "/Lib/Kicks/b.wav"};
    EXPECT_EQ(store.pathsWithTag("t"), expected);
    EXPECT_EQ(store.pathsWithPitch("D"), expected);
    EXPECT_EQ(store.metadata("/Lib/Kicks/b.wav")->sourceURL, "/Lib/Drums/a.wav");

    // Takes the two moved notes away and leaves the two near misses.
    store.removePitchesUnderFolder("/Lib/Drums");
    EXPECT_EQ(store.pathsWithPitch("D"), (QList<QString>{"/Lib/Kick", "/Lib/Kicks/b.wav"}));
    EXPECT_EQ(store.pitchCounts().value("D"), 2);
    EXPECT_EQ(store.pathsWithTag("t").size(), 4) << "deleting a folder keeps its metadata";

    // Moving a folder into a subfolder of itself must not let one entry overwrite another.
    store.updateMetadata(tagged({"outer"}), "/P/x.wav");
    // Here /P/P/x.wav is both the target of /P/x.wav and itself to be moved to /P/P/P/x.wav.
    // Moving entries one by one in place could lose the inner record.
    store.updateMetadata(tagged({"inner"}), "/P/P/x.wav");
    store.moveMetadataUnderFolder("/P", "/P/P");
    EXPECT_EQ(store.metadata("/P/P/x.wav")->tags, QList<QString>{"outer"});
    EXPECT_EQ(store.metadata("/P/P/P/x.wav")->tags, QList<QString>{"inner"});
}

TEST_F(MetadataStoreTest, PitchNotesAndCounts)
{
    MetadataStore store;
    store.setPitchNote(QStringLiteral("A"), "/1.wav");
    store.setPitchNote(QStringLiteral("A"), "/2.wav");
    store.setPitchNote(QStringLiteral("C#"), "/3.wav");
    EXPECT_EQ(store.pitchCounts(), (QHash<QString, int>{{"A", 2}, {"C#", 1}}));

    // A null string and an absent note both remove the path, and a note left without paths drops
    // out of the counts.
    store.setPitchNote(QString(), "/3.wav");
    store.setPitchNote(std::nullopt, "/2.wav");
    EXPECT_EQ(store.pitchCounts(), (QHash<QString, int>{{"A", 1}}));
    EXPECT_TRUE(store.pathsWithPitch("C#").isEmpty());

    // Re-setting a path's note moves it between notes; the same note still writes.
    store.setPitchNote(QStringLiteral("G"), "/1.wav");
    EXPECT_TRUE(store.pathsWithPitch("A").isEmpty());
    // Deletes the stored value behind the store's back. If setting the same note were skipped as
    // no change, the value would stay missing.
    UserDefaults::standard().remove(Preferences::samplePitchIndex);
    store.setPitchNote(QStringLiteral("G"), "/1.wav");
    EXPECT_EQ(storedJson(Preferences::samplePitchIndex), nlohmann::json({{"/1.wav", "G"}}));

    // Moving onto a path that had another note leaves that path under the moved note only.
    store.setPitchNote(QStringLiteral("E"), "/4.wav");
    store.movePitch("/1.wav", "/4.wav");
    EXPECT_EQ(store.pathsWithPitch("G"), QList<QString>{"/4.wav"});
    EXPECT_TRUE(store.pathsWithPitch("E").isEmpty());
    // Moving a path that has no note must not create one at the target.
    store.movePitch("/none.wav", "/5.wav");
    EXPECT_EQ(store.pitchCounts(), (QHash<QString, int>{{"G", 1}}));
}

TEST_F(MetadataStoreTest, ClearAllEmptiesWithoutWriting)
{
    MetadataStore store;
    store.updateMetadata(tagged({"a"}, 1), "/a.wav");
    store.setPitchNote(QStringLiteral("A"), "/a.wav");
    // Asked for before the clear, so that a list of paths remembered from this call would show up
    // afterwards.
    store.pathsWithPitch("A");
    // Empties the settings first, so that any value found later must have been written by the
    // clear.
    UserDefaults::standard().removeAll();

    store.clearAll();
    EXPECT_TRUE(store.allTags().isEmpty());
    EXPECT_TRUE(store.allRatings().isEmpty());
    EXPECT_TRUE(store.pitchCounts().isEmpty());
    EXPECT_TRUE(store.pathsWithPitch("A").isEmpty());
    EXPECT_FALSE(store.metadata("/a.wav"));
    EXPECT_FALSE(stored(Preferences::sampleMetadataCache));
    EXPECT_FALSE(stored(Preferences::samplePitchIndex));

    // The first note after a clear is stored alone; the earlier one for a.wav must not return.
    store.setPitchNote(QStringLiteral("B"), "/b.wav");
    EXPECT_EQ(storedJson(Preferences::samplePitchIndex), nlohmann::json({{"/b.wav", "B"}}));
}

// Four threads set, move and query at the same time. The worker number is part of the path, so no
// two threads touch the same entry and the final totals are fixed.
TEST_F(MetadataStoreTest, ConcurrentCallersKeepTheIndexesInStep)
{
    MetadataStore store;
    const QStringList notes{"A", "B", "C"};
    QList<int> workers{0, 1, 2, 3};
    QtConcurrent::blockingMap(workers, [&](int worker) {
        for (int i = 0; i < 12; ++i) {
            const QString path = QStringLiteral("/w%1/%2.wav").arg(worker).arg(i);
            store.setPitchNote(notes[i % 3], path);
            store.updateMetadata(tagged({notes[i % 3].toLower()}), path);
            store.pathsWithPitch(notes[(i + 1) % 3]);
            store.allTags();
            // Moves a note at i = 0, 5 and 10. The note only changes its path, so the totals are
            // not affected, and the metadata stays at the old path.
            if (i % 5 == 0)
                store.movePitch(path, path + QStringLiteral(".moved"));
        }
    });
    int total = 0;
    for (const QString& note : notes) {
        EXPECT_EQ(store.pathsWithPitch(note).size(), store.pitchCounts().value(note));
        total += store.pitchCounts().value(note);
    }
    // Four workers with 12 paths each make 48, or 16 for each of the three notes.
    EXPECT_EQ(total, 48);
    EXPECT_EQ(store.pathsWithTag("a").size() + store.pathsWithTag("b").size() + store.pathsWithTag("c").size(), 48);
}

TEST_F(MetadataStoreTest, ManyPitchNotesAtOnceEndAsOneByOneWould)
{
    MetadataStore store;
    store.setPitchNote(QStringLiteral("E"), "/a.wav");
    // The pairs are note first, then path. The batch moves /a.wav from "E" to "A", and "E" must
    // then have no paths left.
    store.setPitchNotes({{"A", "/a.wav"}, {"C#", "/b.wav"}, {"A", "/c.wav"}});
    EXPECT_EQ(store.pitchCounts(), (QHash<QString, int>{{"A", 2}, {"C#", 1}}));
    EXPECT_EQ(store.pathsWithPitch("A"), (QList<QString>{"/a.wav", "/c.wav"}));
    EXPECT_TRUE(store.pathsWithPitch("E").isEmpty());
    EXPECT_EQ(storedJson(Preferences::samplePitchIndex),
              nlohmann::json({{"/a.wav", "A"}, {"/b.wav", "C#"}, {"/c.wav", "A"}}));
}

TEST_F(MetadataStoreTest, StoredPitchIndexIsWhatTheJsonLibraryDumpsForItsMembersInPathOrder)
{
    // Paths whose UTF-16 and UTF-8 orders differ, and ones the text must escape.
    const QList<std::pair<QString, QString>> notes = {
        {QStringLiteral("/plain.wav"), QStringLiteral("A")},
        {QString::fromUtf16(u"/\uFF21.wav"), QStringLiteral("C#")},
        {QString::fromUtf16(u"/\U0001F941.wav"), QStringLiteral("B")},
        {QStringLiteral("/q\"uote.wav"), QStringLiteral("D")},
        {QStringLiteral("/back\\slash.wav"), QStringLiteral("E")},
        {QStringLiteral("/tab\t\x01.wav"), QStringLiteral("F")},
        {QStringLiteral("/\u00e9t\u00e9.wav"), QStringLiteral("G#")},
        {QStringLiteral("/lone") + QChar(0xDC00) + QStringLiteral(".wav"), QStringLiteral("A#")},
    };
    MetadataStore store;
    for (const auto& [path, note] : notes)
        store.setPitchNote(note, path);
    QList<std::pair<QString, QString>> sorted = notes;
    // Sorts by path in QString order, that is by UTF-16 units. The drum's surrogates (from 0xD83E)
    // then come before U+FF21, while in UTF-8 they would come after it.
    std::sort(sorted.begin(), sorted.end());
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    for (const auto& [path, note] : sorted)
        expected[path.toStdString()] = note.toStdString();
    EXPECT_EQ(stored(Preferences::samplePitchIndex), QByteArray::fromStdString(expected.dump()));
}

TEST_F(MetadataStoreTest, AWriteOutAfterEveryKindOfChangeWritesWhatAFullSortWould)
{
    // Each write-out keeps its order and merges the next one's changes into it: the text after
    // each must be the one sorting every path afresh gives.
    std::map<QString, QString> expected;
    // Compares the stored bytes with text built from the plain map, which each change below also
    // updates. Reading the value makes the write-out whose order is being tested.
    const auto expectSorted = [&](const char* when) {
        QList<std::pair<QString, QString>> sorted(expected.cbegin(), expected.cend());
        std::sort(sorted.begin(), sorted.end());
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [path, note] : sorted)
            json[path.toStdString()] = note.toStdString();
        EXPECT_EQ(stored(Preferences::samplePitchIndex), QByteArray::fromStdString(json.dump())) << when;
    };
    const QStringList notes{"A", "C#", "E", "G"};
    QRandomGenerator random(62);
    const auto randomPath = [&] {
        return QStringLiteral("/Lib/%1/%2.wav").arg(random.bounded(6)).arg(random.bounded(1000));
    };
    MetadataStore store;
    for (int i = 0; i < 300; ++i) {
        const QString path = randomPath();
        store.setPitchNote(notes.at(i % 4), path);
        expected[path] = notes.at(i % 4);
    }
    expectSorted("first write-out");
    for (int round = 0; round < 6; ++round) {
        // New paths before, between and after the kept ones; new notes for kept paths; paths
        // removed and set again before the next write-out.
        for (int i = 0; i < 40; ++i) {
            // Every tenth path is a number directly under the root and sorts before "/Lib", as
            // digits come before letters. The random ones fall among the kept paths.
            const QString path = i % 10 == 0 ? QStringLiteral("/%1").arg(round * 100 + i) : randomPath();
            const QString& note = notes.at(random.bounded(4));
            if (i % 7 == 3) {
                store.setPitchNote(std::nullopt, path);
                expected.erase(path);
            } else {
                store.setPitchNote(note, path);
                expected[path] = note;
            }
            // Removes and sets a path between two write-outs. For i = 31 both conditions hold, so
            // the path is removed, removed again and then set to "B", and must appear once with
            // that note.
            if (i % 13 == 5) {
                store.setPitchNote(std::nullopt, path);
                store.setPitchNote(QStringLiteral("B"), path);
                expected[path] = "B";
            }
        }
        // One path moved onto another; a folder moved; a folder removed (none left of them).
        const auto moved = std::next(expected.begin(), qsizetype(random.bounded(int(expected.size()))));
        const QString from = moved->first;
        const QString to = std::next(expected.begin(), qsizetype(random.bounded(int(expected.size()))))->first;
        store.movePitch(from, to);
        // The note is copied before its entry is erased. If both draws gave the same path, erasing
        // and setting it again leaves the map as it was, just as a move onto itself should.
        const QString note = moved->second;
        expected.erase(from);
        expected[to] = note;
        const QString folder = QStringLiteral("/Lib/%1").arg(round % 6);
        std::map<QString, QString> kept;
        // Even rounds move the folder below "/Moved" and odd rounds drop it. Each round takes
        // another folder, so moved paths do not collide.
        for (const auto& [path, its] : expected) {
            if (!path.startsWith(folder + QLatin1Char('/')))
                kept[path] = its;
            else if (round % 2 == 0)
                kept[QStringLiteral("/Moved") + path] = its;
        }
        if (round % 2 == 0)
            store.movePitchesUnderFolder(folder, QStringLiteral("/Moved") + folder);
        else
            store.removePitchesUnderFolder(folder);
        expected = std::move(kept);
        expectSorted(QStringLiteral("round %1").arg(round).toUtf8().constData());
    }
    // Changes made while a write-out runs go out with the next one.
    std::atomic<bool> done = false;
    // Reads the value in a loop, which keeps write-outs running while the notes change.
    auto writer = std::async(std::launch::async, [&] {
        while (!done)
            stored(Preferences::samplePitchIndex);
    });
    for (int i = 0; i < 200; ++i) {
        // Uses 50 paths four times over, so the same path is set, changed and removed across
        // overlapping write-outs.
        const QString path = QStringLiteral("/During/%1.wav").arg(i % 50);
        if (i % 3 == 2) {
            store.setPitchNote(std::nullopt, path);
            expected.erase(path);
        } else {
            store.setPitchNote(notes.at(i % 4), path);
            expected[path] = notes.at(i % 4);
        }
        std::this_thread::yield();
    }
    done = true;
    // Waits for the reader to end before comparing, so the last check sees a settled store.
    writer.get();
    expectSorted("after changes during write-outs");

    // A clear forgets the kept order with the notes.
    store.clearAll();
    store.setPitchNote(QStringLiteral("D"), "/after.wav");
    expected = {{"/after.wav", "D"}};
    expectSorted("after a clear");
}

// Loads each text into a new store and compares the notes it finds. A text with any fault gives no
// notes at all: with "/b.wav":3 in it, the valid "/a.wav" is dropped too.
TEST_F(MetadataStoreTest, StoredPitchIndexLoadsAlikeInEveryForm)
{
    // The plain form is read straight from the text; anything else goes through the general
    // parser. Both must agree on what a stored value holds.
    using Notes = QHash<QString, QString>;
    const struct {
        const char* what;
        QByteArray stored;
        Notes notes;
    } cases[] = {
        {"plain", R"({"/a.wav":"C","/b.wav":"D#"})", {{"/a.wav", "C"}, {"/b.wav", "D#"}}},
        {"spaced", " {\n \"/a.wav\" : \"C\" ,\t\"/b.wav\":\"D#\" }\n", {{"/a.wav", "C"}, {"/b.wav", "D#"}}},
        {"empty object", "{}", {}},
        {"raw UTF-8", "{\"/b\xc3\xa9.wav\":\"E\"}", {{QString::fromUtf8("/b\xc3\xa9.wav"), "E"}}},
        {"escapes", R"({"/a \"q\".wav":"C","/b\u00e9.wav":"D"})",
         {{"/a \"q\".wav", "C"}, {QString::fromUtf8("/b\xc3\xa9.wav"), "D"}}},
        {"repeated path: the last wins", R"({"/a.wav":"C","/a.wav":"D"})", {{"/a.wav", "D"}}},
        {"a value that is no text", R"({"/a.wav":"C","/b.wav":3})", {}},
        {"not an object", R"(["/a.wav","C"])", {}},
        {"trailing text", R"({"/a.wav":"C"} x)", {}},
        {"cut short", R"({"/a.wav":"C","/b.w)", {}},
        {"invalid UTF-8", "{\"/b\xc3.wav\":\"E\"}", {}},
    };
    for (const auto& c : cases) {
        UserDefaults::standard().setData(Preferences::samplePitchIndex, c.stored);
        MetadataStore store;
        // The notes are gathered back through the counts and the lists by note, so a wrong count
        // or list fails as well as a wrong load.
        Notes loaded;
        for (const QString& note : store.pitchCounts().keys())
            for (const QString& path : store.pathsWithPitch(note))
                loaded.insert(path, note);
        EXPECT_EQ(loaded, c.notes) << c.what;
    }
}

TEST_F(MetadataStoreTest, CachedNotesArrivingUnchangedRewriteNothing)
{
    // The extra spaces act as a marker: any rewrite would produce compact text without them.
    const QByteArray spaced = " {\"/a.wav\": \"A\", \"/b.wav\": \"C#\"} ";
    UserDefaults::standard().setData(Preferences::samplePitchIndex, spaced);
    MetadataStore store;
    store.setPitchNotes({{"A", "/a.wav"}, {"C#", "/b.wav"}});
    EXPECT_EQ(stored(Preferences::samplePitchIndex), spaced);
    // One note that differs is enough to write the index again.
    store.setPitchNotes({{"A", "/a.wav"}, {"D", "/b.wav"}});
    EXPECT_EQ(storedJson(Preferences::samplePitchIndex), nlohmann::json({{"/a.wav", "A"}, {"/b.wav", "D"}}));
}

TEST_F(MetadataStoreTest, ANoteIndexReadBackAndChangedInAnyOrderMatchesAPlainMap)
{
    // Notes are found by place, looked for first after the last one found: a restart's walk in
    // order, out of order, past paths it never had, with places freed and taken again.
    const QStringList notes{"A", "C#", "E", "G"};
    std::map<QString, QString> expected;
    QStringList paths;
    // Thirty files in each of ten folders. The padded numbers make the list's order the same as
    // the stored path order.
    for (int i = 0; i < 300; ++i) {
        paths.append(QStringLiteral("/Lib/%1/%2.wav").arg(i / 30).arg(i, 3, 10, QLatin1Char('0')));
        expected[paths.last()] = notes.at(i % 4);
    }
    nlohmann::json index = nlohmann::json::object();
    for (const auto& [path, note] : expected)
        index[path.toStdString()] = note.toStdString();
    UserDefaults::standard().setData(Preferences::samplePitchIndex, QByteArray::fromStdString(index.dump()));
    MetadataStore store;

    // Checks the counts, the paths by note and the saved text against the plain map. "B" and "F"
    // are asked for as well because later steps bring them in, and before that they must give
    // empty lists.
    const auto expectSame = [&](const char* when) {
        QHash<QString, int> counts;
        for (const auto& [path, note] : expected)
            ++counts[note];
        EXPECT_EQ(store.pitchCounts(), counts) << when;
        for (const QString& note : notes + QStringList{"B", "F"}) {
            QList<QString> with;
            for (const auto& [path, its] : expected)
                if (its == note)
                    with.append(path);
            EXPECT_EQ(store.pathsWithPitch(note), with) << when << " " << note.toStdString();
        }
        nlohmann::json json = nlohmann::json::object();
        for (const auto& [path, note] : expected)
            json[path.toStdString()] = note.toStdString();
        // Saves explicitly, so the stored text is compared even if nothing had been waiting to be
        // written.
        store.savePitchIndex();
        EXPECT_EQ(storedJson(Preferences::samplePitchIndex), json) << when;
    };

    QList<std::pair<QString, QString>> walk;
    // The map is updated in the same order as the walk, since a path may be named twice and the
    // later note wins.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Every fifth note changed, every seventh path looked for again out of order, and some
        // paths the index never had.
        const QString note = i % 5 == 0 ? notes.at((i + 1) % 4) : expected[paths.at(i)];
        walk.append({note, paths.at(i)});
        expected[paths.at(i)] = note;
        // Jumps to the far end and works backwards: i = 0 names path 299. From i = 203 on it names
        // paths the walk has already passed, such as 194 for i = 210.
        if (i % 7 == 0)
            walk.append({note, paths.at(paths.size() - 1 - i / 2)});
        if (i % 11 == 0) {
            walk.append({"B", paths.at(i) + QStringLiteral(".new")});
            expected[paths.at(i) + QStringLiteral(".new")] = "B";
        }
        if (i % 7 == 0)
            expected[paths.at(paths.size() - 1 - i / 2)] = note;
    }
    store.setPitchNotes(walk);
    expectSame("after the walk");

    // Removed, moved and set again: freed places taken by other paths.
    for (qsizetype i = 0; i < paths.size(); i += 3) {
        store.setPitchNote(std::nullopt, paths.at(i));
        expected.erase(paths.at(i));
    }
    // Empties folder 2 and then moves folder 4 into it, so paths that were just removed by prefix
    // make room for others with the same prefix.
    store.removePitchesUnderFolder(QStringLiteral("/Lib/2"));
    store.movePitchesUnderFolder(QStringLiteral("/Lib/4"), QStringLiteral("/Lib/2"));
    for (auto it = expected.begin(); it != expected.end();) {
        if (it->first.startsWith(QStringLiteral("/Lib/2/")))
            it = expected.erase(it);
        else
            ++it;
    }
    std::map<QString, QString> moved;
    for (auto it = expected.begin(); it != expected.end();) {
        if (it->first.startsWith(QStringLiteral("/Lib/4/"))) {
            // Cuts off the 7 characters of "/Lib/4/", so "/Lib/4/121.wav" becomes
            // "/Lib/2/121.wav".
            moved[QStringLiteral("/Lib/2/") + it->first.mid(7)] = it->second;
            it = expected.erase(it);
        } else {
            ++it;
        }
    }
    // Merging skips keys that already exist, but folder 2 was emptied above, so all the moved
    // notes go in.
    expected.merge(moved);
    // Path 1 still has its note, as only multiples of 3 were removed and it lies in folder 0.
    store.movePitch(paths.at(1), QStringLiteral("/Elsewhere/1.wav"));
    expected[QStringLiteral("/Elsewhere/1.wav")] = expected[paths.at(1)];
    expected.erase(paths.at(1));
    // Adds 150 paths from last to first, against the stored order, after places have been freed by
    // the removals.
    for (qsizetype i = paths.size() - 1; i >= 0; i -= 2) {
        store.setPitchNote(QStringLiteral("F"), paths.at(i) + QStringLiteral(".again"));
        expected[paths.at(i) + QStringLiteral(".again")] = "F";
    }
    expectSame("after removals and moves");
}
