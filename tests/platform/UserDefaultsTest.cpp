#include "platform/StoredJson.h"
#include "platform/UserDefaults.h"
#include "platform/UserMessages.h"
#include "support/AudioFixtures.h"
#include "support/FileContents.h"
#include "support/LimitedSpace.h"
#include "support/PeakMemory.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

TEST(UserDefaults, ValuesSurviveANewInstanceOnTheSameFile)
{
    TestSandbox sandbox;
    {
        UserDefaults d(sandbox.settingsFile());
        d.setString("name", "Kick 01");
        d.setNumber("rate", 44100.5);
        d.setInteger("count", 7);
        d.setBoolean("autoAnalyze", false);
        d.setStringArray("empty", {});
        d.setStringArray("one", {"/Samples"});
        d.setStringArray("two", {"/a", "/b,c"});
        d.setData("json", QByteArray("{\"a\":1}"));
    }
    UserDefaults d(sandbox.settingsFile());
    EXPECT_EQ(d.string("name"), QString("Kick 01"));
    EXPECT_EQ(d.number("rate"), 44100.5);
    EXPECT_EQ(d.integer("count"), 7);
    EXPECT_EQ(d.boolean("autoAnalyze"), false);
    // The INI backend alone would lose these two shapes.
    ASSERT_TRUE(d.stringArray("empty").has_value());
    EXPECT_TRUE(d.stringArray("empty")->isEmpty());
    EXPECT_EQ(d.stringArray("one"), QStringList{"/Samples"});
    EXPECT_EQ(d.stringArray("two"), (QStringList{"/a", "/b,c"}));
    EXPECT_EQ(d.data("json"), QByteArray("{\"a\":1}"));
}

TEST(UserDefaults, DataValuesHaveSectionsOfTheirOwnAndTheOlderFormStillReads)
{
    TestSandbox sandbox;
    {
        // The older form: an opaque value among the general ones.
        QSettings older(sandbox.settingsFile(), QSettings::IniFormat);
        older.setValue("SamplePitchIndex", QVariantList{QString("d"), QByteArray("{\"/a.wav\":\"C\"}")});
        older.setValue("name", QVariantList{QString("s"), QString("Kick 01")});
    }
    {
        UserDefaults d(sandbox.settingsFile());
        EXPECT_TRUE(d.contains("SamplePitchIndex"));
        EXPECT_EQ(d.data("SamplePitchIndex"), QByteArray("{\"/a.wav\":\"C\"}"));
        d.setData("SamplePitchIndex", QByteArray("{}"));
        d.setData("SampleMetadataCache", QByteArray("[]"));
        d.setDataDeferred("LibraryBookmarks", [] { return QByteArray("{\"b\":1}"); });
    }
    QFile file(sandbox.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* section : {"[SamplePitchIndex]", "[SampleMetadataCache]", "[LibraryBookmarks]"})
        EXPECT_TRUE(text.contains(section)) << section << " in\n" << text.toStdString();
    EXPECT_FALSE(text.contains("\nSamplePitchIndex=")) << "the older copy is gone";

    UserDefaults d(sandbox.settingsFile());
    EXPECT_EQ(d.data("SamplePitchIndex"), QByteArray("{}"));
    EXPECT_EQ(d.data("SampleMetadataCache"), QByteArray("[]"));
    EXPECT_EQ(d.data("LibraryBookmarks"), QByteArray("{\"b\":1}"));
    EXPECT_EQ(d.string("name"), QString("Kick 01"));
    d.remove("SamplePitchIndex");
    EXPECT_FALSE(d.contains("SamplePitchIndex"));
    EXPECT_FALSE(d.data("SamplePitchIndex"));
}

TEST(UserDefaults, LargeDataValuesAreStoredCompressedAndADamagedOneReadsAsAbsent)
{
    TestSandbox sandbox;
    QByteArray index = "{";
    for (int i = 0; i < 5000; ++i)
        index += "\"/Samples/Pack/Kit/Hit " + QByteArray::number(i) + ".wav\":\"C#\",";
    index += "\"\":\"\"}";
    {
        UserDefaults d(sandbox.settingsFile());
        d.setData("SamplePitchIndex", index);
        d.setDataDeferred("SampleMetadataCache", [&] { return index; });
        d.setData("small", QByteArray("{}"));
    }
    EXPECT_LT(QFileInfo(sandbox.settingsFile()).size(), index.size() / 4);
    {
        UserDefaults d(sandbox.settingsFile());
        EXPECT_EQ(d.data("SamplePitchIndex"), index);
        EXPECT_EQ(d.data("SampleMetadataCache"), index);
        EXPECT_EQ(d.data("small"), QByteArray("{}"));
    }
    {
        QSettings file(sandbox.settingsFile(), QSettings::IniFormat);
        file.setValue("SamplePitchIndex/value", QVariantList{QString("z"), QByteArray("bm90IHppcA==")});
    }
    UserDefaults d(sandbox.settingsFile());
    EXPECT_FALSE(d.data("SamplePitchIndex"));
    EXPECT_EQ(d.data("SampleMetadataCache"), index);
}

TEST(UserDefaults, MissingAndMistypedValuesReadAsAbsent)
{
    TestSandbox sandbox;
    UserDefaults d(sandbox.settingsFile());
    EXPECT_FALSE(d.string("missing"));
    d.setString("text", "x");
    EXPECT_FALSE(d.boolean("text"));
    EXPECT_FALSE(d.stringArray("text"));
    EXPECT_FALSE(d.data("text"));
    d.remove("text");
    EXPECT_FALSE(d.contains("text"));
}

TEST(UserDefaults, RemoveAllClearsTheDomainAndStandardFollowsTheSandbox)
{
    TestSandbox sandbox;
    UserDefaults::standard().setString("a", "1");
    UserDefaults::standard().setBoolean("b", true);
    EXPECT_EQ(UserDefaults::standard().filePath(), sandbox.settingsFile());
    UserDefaults::standard().removeAll();
    EXPECT_FALSE(UserDefaults::standard().contains("a"));
    EXPECT_FALSE(UserDefaults::standard().contains("b"));
}

TEST(UserDefaults, SyncWritesPendingChangesForOtherReadersOfTheFile)
{
    TestSandbox sandbox;
    UserDefaults writer(sandbox.settingsFile());
    for (int i = 0; i < 200; ++i)
        writer.setInteger(QString("k%1").arg(i), i);
    writer.sync();
    UserDefaults reader(sandbox.settingsFile());
    EXPECT_EQ(reader.integer("k0"), 0);
    EXPECT_EQ(reader.integer("k199"), 199);
}

TEST(UserDefaults, DeferredValuesAreProducedOnceWhenNeededAndYieldToLaterWrites)
{
    TestSandbox sandbox;
    int runs = 0;
    QByteArray current = "v1";
    auto producer = [&] {
        ++runs;
        return std::optional<QByteArray>(current);
    };
    {
        UserDefaults d(sandbox.settingsFile());
        for (int i = 0; i < 50; ++i)
            d.setDataDeferred("index", producer);
        current = "v2";
        EXPECT_EQ(d.data("index"), QByteArray("v2")); // the state when read, not when set
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(d.data("index"), QByteArray("v2"));
        EXPECT_EQ(runs, 1);

        d.setDataDeferred("index", producer);
        d.setData("index", "direct");
        EXPECT_EQ(d.data("index"), QByteArray("direct"));
        d.setDataDeferred("index", producer);
        d.remove("index");
        EXPECT_FALSE(d.contains("index"));
        EXPECT_EQ(runs, 1);

        // A producer that cannot serialise leaves the stored value alone.
        d.setData("kept", "old");
        d.setDataDeferred("kept", [] { return std::optional<QByteArray>(); });
        EXPECT_EQ(d.data("kept"), QByteArray("old"));

        current = "v3";
        d.setDataDeferred("index", producer);
    }
    // Going away writes what is still pending.
    UserDefaults reader(sandbox.settingsFile());
    EXPECT_EQ(reader.data("index"), QByteArray("v3"));
}

// A string set stored later reads back as the same text as one stored at once, escapes and
// all; the set handed over is the one taken, whatever the caller's copy becomes meanwhile.
TEST(UserDefaults, AStringSetStoredLaterReadsAsOneStoredAtOnce)
{
    TestSandbox sandbox;
    UserDefaults& defaults = UserDefaults::standard();
    QSet<QString> set{"/a \"quoted\"/b", "/back\\slash", "/tab\there", QString::fromUtf8("/caf\xc3\xa9/\xe2\x99\xaa"),
                      QString(QChar(0x1f)), ""};
    StoredJson::storeStringSet(defaults, "now", set);
    StoredJson::storeStringSetDeferred("later", set);
    set.insert("/added after");
    EXPECT_EQ(defaults.data("later"), defaults.data("now"));
    EXPECT_EQ(StoredJson::stringSet("later")->size(), 6);
}

TEST(UserDefaults, AProducerOnTheFlushThreadHoldsUpItsOwnerGoingAwayButNotReadersOfOtherKeys)
{
    TestSandbox sandbox;
    UserDefaults d(sandbox.settingsFile());
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    int runs = 0;
    const int owner = 0;
    d.setDataDeferred(
        "index",
        [&] {
            std::unique_lock lock(mutex);
            ++runs;
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            return std::optional<QByteArray>("produced");
        },
        &owner);
    {
        // The flush thread takes the producer up a moment after the change.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
    }
    // A key with nothing pending reads at once, however long another key's producer runs.
    d.setString("plain", "here");
    auto reading = std::async(std::launch::async, [&] { return d.string("plain"); });
    EXPECT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The owner may go only once its state is no longer being read.
    auto withdrawing = std::async(std::launch::async, [&] { d.withdrawDeferred(&owner); });
    EXPECT_EQ(withdrawing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    withdrawing.get();
    EXPECT_EQ(reading.get(), QString("here"));
    EXPECT_EQ(d.data("index"), QByteArray("produced"));
    EXPECT_EQ(runs, 1);
}

namespace {

// Changes of "index" every 10 ms on defaults of a sandbox, each counted in `current`; each
// producer run is counted in `runs`.
struct ChangeStream {
    TestSandbox sandbox;
    UserDefaults defaults{sandbox.settingsFile()};
    std::atomic<int> runs = 0;
    std::atomic<int> current = 0;

    // For `length`, each value taking `making` to make. Returns when the stream began.
    std::chrono::steady_clock::time_point stream(std::chrono::milliseconds length,
                                                 std::chrono::milliseconds making = {},
                                                 const std::function<void()>& afterEach = {})
    {
        const auto producer = [this, making] {
            ++runs;
            const QByteArray value = QByteArray::number(current.load());
            std::this_thread::sleep_for(making);
            return std::optional<QByteArray>(value);
        };
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < length) {
            ++current;
            defaults.setDataDeferred("index", producer);
            if (afterEach)
                afterEach();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return start;
    }
    // As another reader of the file sees it.
    std::optional<QByteArray> written() const { return UserDefaults(sandbox.settingsFile()).data("index"); }
};

} // namespace

// While changes stream, a value is made again once per longest delay, not as soon as its last
// write is done (each making of a large value is the text of all of it), and what a producer
// made reaches the file though a newer change came in while it ran.
TEST(UserDefaults, StreamingChangesAreWrittenOncePerLongestDelayAndNoneWaitsLonger)
{
    using namespace std::chrono_literals;
    ChangeStream changes;
    // For 3.5 s, each value taking a while to make (a large one): written about 2 s after the
    // first change, next due at ~4 s.
    int madeByOneSecond = 0;
    const auto start = std::chrono::steady_clock::now();
    changes.stream(3500ms, 30ms, [&] {
        if (std::chrono::steady_clock::now() - start < 1s)
            madeByOneSecond = changes.current;
    });
    EXPECT_LE(changes.runs, 2);
    const std::optional<QByteArray> written = changes.written();
    ASSERT_TRUE(written) << "changes held back beyond the longest delay";
    EXPECT_GT(written->toInt(), madeByOneSecond);
    changes.defaults.close();
    EXPECT_EQ(changes.written(), QByteArray::number(changes.current));
}

// The flush thread is not woken for each change while it waits for them to pause: it must
// still wait for the last one, and then write without being told again.
TEST(UserDefaults, ChangesBelowTheLongestDelayAreWrittenOnceTheyPause)
{
    using namespace std::chrono_literals;
    ChangeStream changes;
    const auto start = changes.stream(800ms);
    EXPECT_EQ(changes.runs, 0) << "written before the changes paused";
    std::optional<QByteArray> written;
    while (!written && std::chrono::steady_clock::now() - start < 5s) {
        std::this_thread::sleep_for(20ms);
        written = changes.written();
    }
    EXPECT_EQ(written, QByteArray::number(changes.current));
    EXPECT_EQ(changes.runs, 1);
    changes.defaults.close();
}

TEST(UserDefaults, CloseProducesWhatIsPendingAndWritesTheFile)
{
    TestSandbox sandbox;
    UserDefaults d(sandbox.settingsFile());
    int runs = 0;
    const int owner = 0;
    d.setString("plain", "value");
    d.setDataDeferred("index", [&] { return ++runs, std::optional<QByteArray>("v1"); }, &owner);
    d.close();
    EXPECT_EQ(runs, 1);
    UserDefaults reader(sandbox.settingsFile());
    EXPECT_EQ(reader.data("index"), QByteArray("v1"));
    EXPECT_EQ(reader.string("plain"), QString("value"));
    // Withdrawing after the close finds nothing left to run.
    d.withdrawDeferred(&owner);
    EXPECT_EQ(runs, 1);
}

TEST(UserDefaults, PointingStandardElsewhereRunsTheOldFilesProducersWithoutHoldingItsLock)
{
    // A producer's owner may itself be waiting for standard() on another thread; a producer
    // run while the global lock is held would wait on it forever. Here the producer asks for
    // the path itself, which would never return.
    TestSandbox sandbox;
    std::optional<QString> seen;
    UserDefaults::standard().setDataDeferred(
        "index",
        [&] {
            seen = UserDefaults::storagePath();
            return std::optional<QByteArray>("v1");
        },
        &seen);
    UserDefaults::setStoragePath(sandbox.path("other.ini"));
    EXPECT_TRUE(seen);
    UserDefaults reader(sandbox.settingsFile());
    EXPECT_EQ(reader.data("index"), QByteArray("v1"));
}

TEST(UserDefaults, ARelativeStoragePathKeepsOneStandardInstance)
{
    TestSandbox sandbox;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(sandbox.root()));
    UserDefaults::setStoragePath("relative.ini");
    UserDefaults& first = UserDefaults::standard();
    first.setString("key", "kept");
    EXPECT_EQ(&UserDefaults::standard(), &first);
    EXPECT_EQ(UserDefaults::standard().string("key"), QString("kept"));
    QDir::setCurrent(previous);
}

// Values read from memory while the file is written: every read, on any thread, finds the last
// change made before it began or a newer one, whether the key was read before or only lies in
// the file, set or removed with the group above it; and the file after close() holds the last
// of every change.
TEST(UserDefaults, ReadsDuringWritesOfTheFileAreNeverOlderThanTheLastChangeAndCloseWritesEveryOne)
{
    using namespace std::chrono_literals;
    TestSandbox sandbox;
    constexpr int kWriters = 3;
    const auto keyOf = [](int writer) { return QString("w%1/v").arg(writer); };
    const auto blobOf = [](int value) { return QByteArray::number(value) + ':' + QByteArray(20000, 'x'); };
    {
        // Read from the file at first, not yet from memory.
        UserDefaults earlier(sandbox.settingsFile());
        for (int writer = 0; writer < kWriters - 1; ++writer)
            earlier.setInteger(keyOf(writer), 0);
        earlier.setData("blob", blobOf(0));
    }
    UserDefaults d(sandbox.settingsFile());
    // Writer t's change i sets its value to i, and every 7th removes it: the integers' with the
    // group above them, the large data value (kept compressed, in its own section) by its key.
    const auto changeCount = [](int writer) { return 2000 + writer; };
    const auto read = [&](int writer) -> std::optional<qint64> {
        if (writer < kWriters - 1)
            return d.integer(keyOf(writer));
        const std::optional<QByteArray> blob = d.data("blob");
        return blob ? std::optional<qint64>(blob->left(blob->indexOf(':')).toLongLong()) : std::nullopt;
    };
    std::atomic<int> done[kWriters] = {};
    std::atomic<bool> writing = true;
    std::mutex failureMutex;
    QStringList failures;
    const auto fail = [&](const QString& what) {
        std::lock_guard lock(failureMutex);
        if (failures.size() < 5)
            failures << what;
    };
    // Absent is right only when a removal lies between the last change done before the read
    // and the one that may have been in progress after it.
    const auto check = [&](int writer, int before, const std::optional<qint64>& value, int after) {
        bool removal = false;
        for (int i = std::max(before, 1); i <= after + 1; ++i)
            removal = removal || i % 7 == 0;
        if (value ? *value < before || *value > after + 1 : !removal)
            fail(QString("writer %1 read %2 between changes %3 and %4")
                     .arg(writer)
                     .arg(value ? QString::number(*value) : QString("nothing"))
                     .arg(before)
                     .arg(after));
    };

    std::vector<std::thread> threads;
    for (int writer = 0; writer < kWriters; ++writer) {
        threads.emplace_back([&, writer] {
            for (int i = 1; i <= changeCount(writer); ++i) {
                if (i % 7 != 0)
                    writer < kWriters - 1 ? d.setInteger(keyOf(writer), i) : d.setData("blob", blobOf(i));
                else
                    d.remove(writer < kWriters - 1 ? QString("w%1").arg(writer) : QString("blob"));
                done[writer] = i;
                check(writer, i, read(writer), i); // its own change, at once
            }
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            while (writing) {
                for (int writer = 0; writer < kWriters; ++writer) {
                    const int before = done[writer];
                    const std::optional<qint64> value = read(writer);
                    check(writer, before, value, done[writer]);
                }
            }
        });
    }
    // The file written again and again meanwhile, besides the flush thread's writes.
    threads.emplace_back([&] {
        while (writing) {
            d.sync();
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int writer = 0; writer < kWriters; ++writer)
        threads[writer].join();
    writing = false;
    for (size_t i = kWriters; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

    d.close();
    UserDefaults reader(sandbox.settingsFile());
    EXPECT_EQ(reader.integer(keyOf(0)), 2000);
    EXPECT_EQ(reader.integer(keyOf(1)), 2001);
    EXPECT_FALSE(reader.contains("blob")) << "the last change removed it";
}

// Changes not yet in the file decide what reads find, also for keys never read before; and
// what another writer put in the file is read once this instance writes it again.
TEST(UserDefaults, ReadsFollowChangesNotYetWrittenAndTakeInAnotherWritersValues)
{
    TestSandbox sandbox;
    {
        UserDefaults earlier(sandbox.settingsFile());
        earlier.setInteger("group/a", 1);
        earlier.setInteger("group/inner/b", 2);
        earlier.setInteger("groupie", 3);
        earlier.setData("data", "on file");
        earlier.setInteger("kept", 4);
    }
    UserDefaults d(sandbox.settingsFile());
    d.remove("group");
    d.remove("data");
    EXPECT_FALSE(d.integer("group/a"));
    EXPECT_FALSE(d.integer("//group/inner/b/")) << "as the settings spell it: group/inner/b";
    EXPECT_EQ(d.integer("groupie"), 3) << "a longer name is not under the group";
    EXPECT_FALSE(d.contains("data"));
    d.setInteger("group/a", 5);
    EXPECT_EQ(d.integer("group/a"), 5);
    d.sync();
    EXPECT_EQ(d.integer("group/a"), 5);
    EXPECT_FALSE(d.integer("group/inner/b"));
    EXPECT_EQ(UserDefaults(sandbox.settingsFile()).integer("group/a"), 5);

    EXPECT_EQ(d.integer("kept"), 4);
    {
        UserDefaults other(sandbox.settingsFile());
        other.setInteger("kept", 6);
    }
    d.setInteger("mine", 7);
    d.sync();
    EXPECT_EQ(d.integer("kept"), 6) << "another writer's value, taken in by this write";
    EXPECT_EQ(d.integer("mine"), 7);

    d.removeAll();
    EXPECT_FALSE(d.integer("groupie"));
    EXPECT_FALSE(d.integer("mine"));
    d.setInteger("after", 8);
    d.close();
    UserDefaults reader(sandbox.settingsFile());
    EXPECT_FALSE(reader.contains("groupie"));
    EXPECT_FALSE(reader.contains("kept"));
    EXPECT_EQ(reader.integer("after"), 8);
}

namespace {

// Incompressible bytes: stored, they take about as much room as they hold.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        byte = char(state);
    }
    return bytes;
}

} // namespace

TEST(UserDefaults, AFileThatCannotBeReadWholeIsCopiedAsideAndWhatCanBeReadStaysInUse)
{
    const QByteArray index = "{\"" + noise(30000).toBase64() + "\":\"C\"}";
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
    };
    const Case cases[] = {
        {"cut inside a line", [](const QByteArray& file) { return file.left(file.size() - 40); }},
        {"a line of garbage",
         [](const QByteArray& file) {
             QByteArray damaged = file;
             return damaged.insert(damaged.indexOf('\n') + 1, "\x01\xfe garbage without a value\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSandbox sandbox;
        const QString path = sandbox.settingsFile();
        {
            UserDefaults d(path);
            d.setString("name", "Kick 01");
            d.setInteger("count", 7);
            d.setData("SamplePitchIndex", index); // compressed, the file's last line
        }
        const QByteArray damaged = c.damage(fileContents(path));
        ASSERT_TRUE(AudioFixtures::writeBytes(path, damaged));
        UserMessages::shared().take();

        testing::internal::CaptureStdout();
        auto d = std::make_unique<UserDefaults>(path);
        const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
        const QStringList copies = damagedCopies(path);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(fileContents(copies[0]), damaged) << "kept before anything was written";
        const QList<UserMessages::Message> told = UserMessages::shared().take();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].text, "The settings file could not be read whole.");
        EXPECT_TRUE(told[0].details.contains(copies[0])) << told[0].details.toStdString();
        EXPECT_EQ(printed, "Failed to read settings: the settings file could not be read whole; the file as it was "
                           "is kept at " + copies[0] + "\n");

        EXPECT_EQ(d->string("name"), QString("Kick 01"));
        EXPECT_EQ(d->integer("count"), 7);
        const std::optional<UserDefaults::ReadableData> read = d->readableData("SamplePitchIndex");
        ASSERT_TRUE(read);
        if (!read->whole) {
            // Cut inside the compressed value: what inflates of it is the text's start.
            EXPECT_FALSE(d->data("SamplePitchIndex"));
            EXPECT_GT(read->bytes.size(), 1000);
            EXPECT_TRUE(index.startsWith(read->bytes));
        } else {
            EXPECT_EQ(read->bytes, index);
        }
        d->setString("later", "x");
        d.reset();

        // Written whole again: the next start finds nothing to keep or tell.
        EXPECT_TRUE(fileContents(path).endsWith('\n'));
        UserDefaults again(path);
        EXPECT_EQ(again.string("name"), QString("Kick 01"));
        EXPECT_EQ(again.string("later"), QString("x"));
        EXPECT_EQ(damagedCopies(path).size(), 1);
        EXPECT_TRUE(UserMessages::shared().take().isEmpty());
    }
}

TEST(UserDefaults, AWriteThatFailsIsToldOnceAndItsValuesWaitForTheNextWrite)
{
    struct Case {
        const char* name;
        // Makes writes of the settings file fail until the returned object goes.
        std::function<std::shared_ptr<void>(const QString& file, UserDefaults& defaults)> block;
        QString told;
    };
    const Case cases[] = {
        {"read-only file",
         [](const QString& file, UserDefaults&) { return std::make_shared<ReadOnlyFolder>(file); }, "is read-only"},
        {"read-only folder",
         [](const QString& file, UserDefaults&) {
             return std::make_shared<ReadOnlyFolder>(QFileInfo(file).absolutePath());
         },
         "is read-only"},
        {"full disk",
         [](const QString&, UserDefaults& defaults) {
             // The value does not fit; removing it again frees the room.
             defaults.setData("big", noise(256 * 1024));
             return std::shared_ptr<void>(nullptr, [&defaults](void*) { defaults.remove("big"); });
         },
         "full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSandbox sandbox;
        const QString folder = sandbox.path("settings");
        QDir().mkpath(folder);
        QString toldFailure = c.told;
        std::optional<LimitedSpace> space;
        if (std::string(c.name) == "full disk") {
            space.emplace(folder, 64 * 1024);
            if (!space->active())
                GTEST_SKIP() << space->reason().toStdString();
            // Where only the file size is limited, the disk is not full.
            if (!space->mounted())
                toldFailure = "could not be written";
        }
        const QString path = folder + "/settings.ini";
        UserDefaults d(path);
        d.setString("a", "1");
        d.sync();
        const QByteArray before = fileContents(path);
        UserMessages::shared().take();

        std::shared_ptr<void> blocked = c.block(path, d);
        d.setString("b", "2");
        testing::internal::CaptureStdout();
        d.sync();
        d.setString("c", "3");
        d.sync();
        const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_EQ(fileContents(path), before) << "nothing written";
        EXPECT_EQ(d.string("b"), QString("2")) << "the values stay in memory";
        EXPECT_EQ(d.string("c"), QString("3"));
        blocked.reset();
        const QList<UserMessages::Message> told = UserMessages::shared().take();
        ASSERT_EQ(told.size(), 1) << "told once";
        EXPECT_EQ(told[0].text, "Cratewright could not save its settings.");
        EXPECT_TRUE(told[0].details.contains(toldFailure)) << told[0].details.toStdString();
        EXPECT_EQ(printed.count("Failed to save settings: "), 1) << printed.toStdString();
        EXPECT_TRUE(printed.contains(toldFailure)) << printed.toStdString();

        // Writable again, the next write takes every value still unwritten.
        d.setString("d", "4");
        d.sync();
        {
            UserDefaults reader(path);
            for (const char* key : {"a", "b", "c", "d"})
                EXPECT_TRUE(reader.string(key)) << key;
            EXPECT_FALSE(reader.contains("big"));
        }
        // A failure after a success is told again.
        const std::shared_ptr<void> blockedAgain = c.block(path, d);
        d.setString("e", "5");
        d.sync();
        EXPECT_EQ(UserMessages::shared().take().size(), 1);
    }
}

TEST(UserDefaults, ADamagedFileThatCannotBeCopiedIsNotWrittenUntilACopyIsKept)
{
    TestSandbox sandbox;
    const QString folder = sandbox.path("settings");
    QDir().mkpath(folder);
    const QString path = folder + "/settings.ini";
    {
        UserDefaults d(path);
        d.setString("name", "Kick 01");
        d.setString("other", "value");
    }
    const QByteArray damaged = fileContents(path).chopped(3);
    ASSERT_TRUE(AudioFixtures::writeBytes(path, damaged));
    UserMessages::shared().take();
    {
        std::optional<ReadOnlyFolder> locked(std::in_place, folder);
        ASSERT_TRUE(locked->active()) << locked->reason().toStdString();
        UserDefaults d(path);
        EXPECT_EQ(d.string("name"), QString("Kick 01"));
        const QList<UserMessages::Message> told = UserMessages::shared().take();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].text, "The settings file could not be read whole, and Cratewright could not keep a copy "
                                "of the settings file.");
        d.setString("later", "x");
        d.sync();
        EXPECT_EQ(fileContents(path), damaged);
        EXPECT_TRUE(UserMessages::shared().take().isEmpty()) << "told once";
        // The folder comes back while the values wait in memory.
        locked.reset();
        d.sync();
        const QStringList copies = damagedCopies(path);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(fileContents(copies[0]), damaged);
        EXPECT_EQ(UserMessages::shared().take().size(), 1) << "where the copy is";
    }
    UserDefaults reader(path);
    EXPECT_EQ(reader.string("later"), QString("x"));
    EXPECT_EQ(reader.string("name"), QString("Kick 01"));
}

// A damaged value that no file holds (none was written yet) leaves nothing to keep or hold back.
TEST(UserDefaults, AValueFoundDamagedBeforeThereIsAFileHoldsNoWriteBack)
{
    TestSandbox sandbox;
    UserMessages::shared().take();
    UserDefaults d(sandbox.settingsFile());
    d.keepDamaged("the list of libraries");
    d.setString("a", "1");
    d.sync();
    EXPECT_EQ(UserDefaults(sandbox.settingsFile()).string("a"), QString("1"));
    EXPECT_TRUE(damagedCopies(sandbox.settingsFile()).isEmpty());
    EXPECT_TRUE(UserMessages::shared().take().isEmpty());
}

TEST(UserDefaults, AProducerThatThrowsLeavesItsValueAsItWas)
{
    TestSandbox sandbox;
    UserDefaults d(sandbox.settingsFile());
    d.setData("index", "v1");
    d.setDataDeferred("index", []() -> std::optional<QByteArray> { throw std::length_error("too long"); });
    testing::internal::CaptureStdout();
    bool threw = false;
    try {
        d.close();
    } catch (...) {
        threw = true;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to save settings: index: too long\n");
    EXPECT_FALSE(threw);
    EXPECT_EQ(UserDefaults(sandbox.settingsFile()).data("index"), QByteArray("v1"));
}

// A settings path that is no regular file is neither read nor written: opened, a pipe waits for
// a writer for ever and a link to a device reads without end. What changes is held in memory,
// said as unwritten at a quit, and written once a regular file may stand there.
TEST(UserDefaults, ASettingsPathThatIsNoRegularFileIsRefusedOnceAndItsValuesHeldInMemory)
{
    const auto socketAt = [](const QString& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        ASSERT_LT(size_t(name.size()), sizeof(address.sun_path)) << "a socket's path is short";
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    };
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        QString told;
    } cases[] = {
        {"link to a device", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         " is a link to /dev/zero, which is a device,"},
        {"named pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         " is a named pipe,"},
        {"socket", socketAt, " is a socket,"},
        {"folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, " is a folder,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSandbox sandbox;
        const QString path = sandbox.path("s.ini");
        c.make(path);
        if (testing::Test::HasFatalFailure())
            return;
        const auto kind = [&] {
            struct stat info {};
            return ::lstat(QFile::encodeName(path), &info) == 0 ? info.st_mode & S_IFMT : 0;
        };
        const auto made = kind();
        UserMessages::shared().take();

        const PeakMemory memory;
        auto starting = std::async(std::launch::async, [&] { return std::make_unique<UserDefaults>(path); });
        if (starting.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the start waits on the file";
            // A pipe's reader goes on once a writer comes and goes.
            do
                ::close(::open(QFile::encodeName(path), O_WRONLY | O_NONBLOCK));
            while (starting.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
        }
        const std::unique_ptr<UserDefaults> d = starting.get();
        EXPECT_LT(memory.growth(), 64 << 20);
        EXPECT_FALSE(d->contains("a"));

        d->setString("a", "1");
        d->sync();
        d->setString("b", "2");
        const UserDefaults::Unwritten unwritten = d->writeHeld();
        EXPECT_EQ(kind(), made) << "not written through, nor replaced";
        EXPECT_EQ(d->string("a"), QString("1")) << "held in memory";
        EXPECT_EQ(unwritten.keys, (QStringList{"a", "b"}));
        EXPECT_TRUE(unwritten.reason.contains(path + c.told)) << unwritten.reason.toStdString();
        const QList<UserMessages::Message> told = UserMessages::shared().take();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].text, "Cratewright cannot use its settings file.");
        EXPECT_TRUE(told[0].details.startsWith(path + c.told)) << told[0].details.toStdString();

        // Gone, the path takes a file with what was held.
        ASSERT_TRUE(made == S_IFDIR ? QDir().rmdir(path) : QFile::remove(path));
        EXPECT_TRUE(d->writeHeld().keys.isEmpty());
        EXPECT_EQ(UserDefaults(path).string("b"), QString("2"));
    }
}
