/*
 * Checks that waveforms put into a WaveformCache come back unchanged, from memory within one cache
 * and from files after a restart. A restart is played by building another cache on the same
 * folder: its memory starts empty, so a hit must come from disk. File work runs behind the calls,
 * so tests call waitForFileWork() before looking at files or handing the folder to a second cache.
 * Other tests place files by hand, under the name made from the key, to see which contents are
 * accepted. Invalidation and clearing are checked both at once, in memory, and after the file work
 * has ended.
 */
#include "audio/waveform/WaveformCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Value i is i / 7, which is mostly not exact in binary, so an equal list after a round trip shows
// that no bits were lost. A shorter ramp is a prefix of a longer one: ramp(2) equals the first two
// values of ramp(200).
QList<float> ramp(int n)
{
    QList<float> values;
    for (int i = 0; i < n; ++i)
        values << float(i) / 7.0f;
    return values;
}

// The folder must exist already, since QFile creates no directories; callers build a cache or call
// mkpath first. A failed ASSERT leaves only this helper, not the calling test. The file is closed,
// and so flushed, when the QFile goes out of scope.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The signed lists carry the same magnitudes as the plain ones, and thirds and tenths are inexact
// in binary, so a text form that rounds them would fail the equality check.
StereoWaveformData stereoSample()
{
    StereoWaveformData d;
    d.left = {0.1f, 0.25f, 1.0f / 3.0f};
    d.right = {0.0f, 0.5f, 0.7f};
    d.isStereo = true;
    d.globalPeak = 1.0f;
    d.leftSigned = QList<float>{-0.1f, 0.25f, -1.0f / 3.0f};
    d.rightSigned = QList<float>{0.0f, -0.5f, 0.7f};
    return d;
}

// GoogleTest builds a new fixture for each test, so no test sees another's files.
class WaveformCacheTest : public testing::Test {
protected:
    QTemporaryDir temp;
    // Nested two levels below the temporary directory and not created here, so that a test can
    // show the cache makes the whole path itself.
    QString folder() const { return temp.path() + "/com.cratewright/WaveformCache"; }
    QString file(const QString& name) const { return folder() + "/" + name; }
};

} // namespace

TEST_F(WaveformCacheTest, KeysAndFileNames)
{
    EXPECT_EQ(WaveformCache::monoKey("/Samples/kick.wav", 200), "file:///Samples/kick.wav_200");
    EXPECT_EQ(WaveformCache::stereoKey("/Samples/kick.wav", 20000),
              "stereo_file:///Samples/kick.wav_20000");
    // SHA-256 of "abc".
    EXPECT_EQ(WaveformCache::cacheFileName("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A SHA-256 digest has 32 bytes, written as 64 hex digits. Lower case matters where file names
    // are case-sensitive: another spelling would miss the files already there.
    const QString name = WaveformCache::cacheFileName(WaveformCache::monoKey("/a/b c.wav", 200));
    EXPECT_EQ(name.size(), 64);
    EXPECT_EQ(name, name.toLower());

    // Keys name files that outlive the program: every path is written exactly as QUrl writes it.
    for (const QString path : {"/Samples/Kit 01/Hit 1.wav", "/a/b~c-d_e.f", "/x/../y/./z", "/", "//server/share",
                               "relative/kick.wav", "/Drums/Snare #2 (tight).wav", "/Bässe/100%.aif",
                               "/q?a=1&b[2]", "/tab	here", "/a\\b", "/emoji/\U0001F941.wav", ""})
        EXPECT_EQ(WaveformCache::urlText(path), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)) << path.toStdString();
}

TEST_F(WaveformCacheTest, MonoSurvivesRestart)
{
    const QString key = WaveformCache::monoKey("/Samples/kick.wav", 200);
    const QList<float> values = ramp(200);
    {
        WaveformCache cache(folder());
        EXPECT_TRUE(QDir(folder()).exists());
        cache.storeWaveform(key, values);
        // Memory answers straight after the store, before the file work is waited for.
        EXPECT_EQ(cache.memoryWaveform(key), values);
        cache.waitForFileWork();
        // 200 floats of 4 bytes each make 800 bytes: the file holds the bare values with no
        // header.
        EXPECT_EQ(QFileInfo(file(WaveformCache::cacheFileName(key))).size(), 800);
    }
    WaveformCache restarted(folder());
    // Must come before loadWaveform, which copies what it reads into memory. The miss shows that
    // memoryWaveform does not go to the disk.
    EXPECT_FALSE(restarted.memoryWaveform(key));
    EXPECT_EQ(restarted.loadWaveform(key), values);
    EXPECT_EQ(restarted.memoryWaveform(key), values);
}

TEST_F(WaveformCacheTest, ManyKeysAnsweredAsOneByOne)
{
    const QString onDisk = WaveformCache::monoKey("/s/disk.wav", 200);
    const QString deleted = WaveformCache::monoKey("/s/deleted.wav", 200);
    {
        // This first cache only puts two files on disk; its memory goes with it at the end of the
        // block.
        WaveformCache cache(folder());
        cache.storeWaveform(onDisk, ramp(200));
        cache.storeWaveform(deleted, ramp(200));
        cache.waitForFileWork();
    }
    WaveformCache cache(folder());
    const QString inMemory = WaveformCache::monoKey("/s/memory.wav", 200);
    cache.storeWaveform(inMemory, ramp(200));
    cache.invalidate("/s/deleted.wav"); // its file may still be there: it must not be served
    const QString missing = WaveformCache::monoKey("/s/none.wav", 200);
    // Answers stand in the order of the keys. The last key has the path of a stored waveform but
    // 37 points instead of 200, which makes it a different key and a miss.
    EXPECT_EQ(cache.loadWaveforms({onDisk, missing, inMemory, deleted, WaveformCache::monoKey("/s/disk.wav", 37)}),
              (QList<bool>{true, false, true, false, false}));
    EXPECT_EQ(cache.memoryWaveform(onDisk), ramp(200)); // pulled into memory like loadWaveform
    EXPECT_EQ(cache.loadMonoWaveforms({"/s/disk.wav", "/s/none.wav", "/s/memory.wav", "/s/deleted.wav"}, 200),
              (QList<bool>{true, false, true, false}));
    EXPECT_TRUE(WaveformCache(temp.path() + "/absent").loadWaveforms({onDisk}) == QList<bool>{false});
}

TEST_F(WaveformCacheTest, AWholeLibraryOfKeysIsAnsweredAsOneByOne)
{
    // Plain paths and paths that only QUrl writes, by key and by path (where a key is formed
    // only for a file on disk while the memory is empty).
    QStringList paths;
    QStringList keys;
    for (int i = 0; i < 5000; ++i) {
        // The index picks the kind of path: 0 gives an é, 1 a # and 2 neither, then the cycle
        // repeats. %1 keeps the paths distinct.
        paths << QString(i % 3 == 0 ? "/lib/Kit %1/hit é.wav" : i % 3 == 1 ? "/lib/Kit %1/hit#.wav" : "/lib/Kit %1/hit.wav").arg(i);
        keys << WaveformCache::monoKey(paths.last(), 200);
    }
    // No cache has been built on this folder yet, so the test has to create it before writing
    // files.
    QDir().mkpath(folder());
    // 97 is not a multiple of 3, so the files fall on every kind of path in turn: index 0 has the
    // é, 97 the # and 194 is plain.
    for (int i = 0; i < 5000; i += 97)
        writeBytes(file(WaveformCache::cacheFileName(keys.at(i))), WaveformCache::encodeMono(ramp(200)));
    // Each call gets its own cache, so the second cannot be answered from what the first pulled
    // into memory.
    const QList<bool> byPath = WaveformCache(folder()).loadMonoWaveforms(paths, 200);
    const QList<bool> byKey = WaveformCache(folder()).loadWaveforms(keys);
    ASSERT_EQ(byPath.size(), keys.size());
    ASSERT_EQ(byKey.size(), keys.size());
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(byKey.at(i), i % 97 == 0) << i;
        ASSERT_EQ(byPath.at(i), i % 97 == 0) << i;
    }
    // With waveforms in memory every key is formed and looked for there first.
    WaveformCache warm(folder());
    // Indices 1, 90, 179 and so on are stored in memory, again rotating through the kinds of path.
    // A path then counts as found if it is in either set.
    for (int i = 1; i < 5000; i += 89)
        warm.storeWaveform(keys.at(i), ramp(200));
    const QList<bool> warmByPath = warm.loadMonoWaveforms(paths, 200);
    ASSERT_EQ(warmByPath.size(), keys.size());
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(warmByPath.at(i), i % 97 == 0 || i % 89 == 1) << i;
    // Index 97 was not stored in this cache (97 % 89 is 8), so its values can only have been
    // pulled in from disk by the lookup by path.
    EXPECT_EQ(warm.memoryWaveform(keys.at(97)), ramp(200));
    // Lets the queued writes end while the cache and its folder still exist.
    warm.waitForFileWork();
}

TEST_F(WaveformCacheTest, OnlyACompleteMonoFileLoads)
{
    // A file cut short by a crash or a full disk is a miss, to be made again: its whole values
    // must be the key's point count. One to three bytes past them are ignored.
    const QString key200 = WaveformCache::monoKey("/s/k.wav", 200);
    const QByteArray full = WaveformCache::encodeMono(ramp(200));
    // In loads, nullopt means a miss, while an empty list is a hit with no points. The count is
    // the whole number of 4-byte values: 799 bytes give 199 and miss, 802 give 200 and load, 804
    // give 201 and miss. A key without a count takes whatever whole values there are, so 3 bytes
    // load as an empty list.
    const struct {
        const char* what;
        QString key;
        QByteArray bytes;
        std::optional<QList<float>> loads;
    } cases[] = {
        {"complete", key200, full, ramp(200)},
        {"cut to 400 bytes", key200, full.first(400), std::nullopt},
        {"one byte short", key200, full.first(799), std::nullopt},
        {"empty", key200, QByteArray(), std::nullopt},
        {"two stray bytes", key200, full + "xy", ramp(200)},
        {"three stray bytes", key200, full + "xyz", ramp(200)},
        {"a whole value too many", key200, full + "wxyz", std::nullopt},
        {"no points asked, none held", WaveformCache::monoKey("/s/k.wav", 0), QByteArray(), QList<float>{}},
        {"key without a count: whole values", "k8", full.first(8), ramp(2)},
        {"key without a count: less than a value", "k3", QByteArray("abc"), QList<float>{}},
    };
    // The cache is built first because it creates the folder, and anew each time because most
    // cases share one key: a hit kept in memory would hide the next file. After loadWaveform, a
    // hit is also expected in memory and a miss must leave nothing there.
    for (const auto& c : cases) {
        WaveformCache cache(folder());
        writeBytes(file(WaveformCache::cacheFileName(c.key)), c.bytes);
        EXPECT_EQ(cache.loadWaveform(c.key), c.loads) << c.what;
        EXPECT_EQ(cache.loadWaveforms({c.key}), QList<bool>{c.loads.has_value()}) << c.what;
        EXPECT_EQ(cache.memoryWaveform(c.key), c.loads) << c.what;
    }
    WaveformCache cache(folder());
    EXPECT_FALSE(cache.loadWaveform("missing"));
    EXPECT_FALSE(cache.memoryWaveform("missing"));
}

TEST_F(WaveformCacheTest, StereoRoundTripsExactly)
{
    const QString key = WaveformCache::stereoKey("/s/snare.wav", 20000);
    StereoWaveformData value = stereoSample();
    {
        WaveformCache cache(folder());
        cache.storeStereoWaveform(key, value);
        cache.waitForFileWork();
        // Stereo files carry a suffix after the hashed key.
        EXPECT_TRUE(QFile::exists(file(WaveformCache::cacheFileName(key) + "_stereo")));
    }
    WaveformCache restarted(folder());
    // The comparison covers the optional signed lists too.
    EXPECT_EQ(restarted.loadStereoWaveform(key), value);
}

TEST_F(WaveformCacheTest, StereoDecoding)
{
    // A null list and an absent one both decode to no list. The flag isStereo, by contrast, is
    // required, and text cut short is refused as a whole rather than decoded in part.
    auto withoutSigned = WaveformCache::decodeStereo(
        R"({"globalPeak":1,"isStereo":false,"left":[0.5],"right":[0.5],"leftSigned":null})");
    ASSERT_TRUE(withoutSigned);
    EXPECT_FALSE(withoutSigned->leftSigned);
    EXPECT_FALSE(withoutSigned->rightSigned);
    EXPECT_FALSE(WaveformCache::decodeStereo(R"({"globalPeak":1,"left":[0.5],"right":[0.5]})"));
    EXPECT_FALSE(WaveformCache::decodeStereo(R"({"globalPeak":1,"isStereo":true,"left":[0.5],)"));
}

// JSON has no form for not-a-number, so such a waveform gets no file and lasts only as long as the
// cache. The test asks just for its presence, because NaN never compares equal to itself.
TEST_F(WaveformCacheTest, NonFiniteStereoStaysInMemoryOnly)
{
    WaveformCache cache(folder());
    StereoWaveformData value = stereoSample();
    value.left[1] = std::numeric_limits<float>::quiet_NaN();
    cache.storeStereoWaveform("nan", value);
    cache.waitForFileWork();
    EXPECT_TRUE(cache.memoryStereoWaveform("nan"));
    EXPECT_FALSE(QFile::exists(file(WaveformCache::cacheFileName("nan") + "_stereo")));
}

TEST_F(WaveformCacheTest, InvalidateRemovesMemoryAndDisk)
{
    const QString kick = "/s/kick.wav";
    const QString other = "/s/other.wav";
    {
        WaveformCache cache(folder());
        cache.storeWaveform(WaveformCache::monoKey(kick, 200), ramp(200));
        cache.storeStereoWaveform(WaveformCache::stereoKey(kick, 20000), stereoSample());
        cache.storeWaveform(WaveformCache::monoKey(other, 200), ramp(200));
        cache.waitForFileWork();
    }
    // After a restart nothing is in memory: the files on disk must still go.
    WaveformCache cache(folder());
    // Adds an entry that is in memory and whose write may still be pending, beside the older ones
    // that exist only as files.
    cache.storeWaveform(WaveformCache::monoKey(kick, 37), ramp(37));
    // Takes the path, not a key: the mono entries at both point counts and the stereo entry must
    // all go.
    cache.invalidate(kick);
    // Loads right after the invalidation must not serve the files still being deleted.
    EXPECT_FALSE(cache.loadWaveform(WaveformCache::monoKey(kick, 200)));
    EXPECT_FALSE(cache.loadStereoWaveform(WaveformCache::stereoKey(kick, 20000)));
    EXPECT_FALSE(cache.loadWaveform(WaveformCache::monoKey(kick, 37)));
    // The deletions run as file work, so the files can be checked only after this.
    cache.waitForFileWork();
    EXPECT_FALSE(QFile::exists(file(WaveformCache::cacheFileName(WaveformCache::monoKey(kick, 200)))));
    EXPECT_FALSE(QFile::exists(file(WaveformCache::cacheFileName(WaveformCache::monoKey(kick, 37)))));
    EXPECT_FALSE(QFile::exists(
        file(WaveformCache::cacheFileName(WaveformCache::stereoKey(kick, 20000)) + "_stereo")));
    // The other path has no entry in this cache's memory, so the hit proves its file was left
    // alone.
    EXPECT_EQ(cache.loadWaveform(WaveformCache::monoKey(other, 200)), ramp(200));
}

// A write, a deletion and a second write of one file are queued without waiting in between. They
// must take effect in that order: a deletion landing last would lose the remade waveform.
TEST_F(WaveformCacheTest, StoreAfterInvalidateIsKept)
{
    WaveformCache cache(folder());
    const QString key = WaveformCache::monoKey("/s/kick.wav", 200);
    cache.storeWaveform(key, ramp(200));
    cache.invalidate("/s/kick.wav");
    QList<float> remade = ramp(200);
    // ramp starts at 0, so a first value of 9 tells the remade waveform from the old one.
    remade.front() = 9;
    cache.storeWaveform(key, remade);
    cache.waitForFileWork();
    WaveformCache restarted(folder());
    EXPECT_EQ(restarted.loadWaveform(key), remade);
}

TEST_F(WaveformCacheTest, ClearAllEmptiesMemoryAndFolder)
{
    WaveformCache cache(folder());
    cache.storeWaveform("a", ramp(5));
    cache.storeStereoWaveform("b", stereoSample());
    // Makes sure there are files to remove before clearing. Memory is then empty at once, while
    // the folder is checked only after a second wait.
    cache.waitForFileWork();
    cache.clearAll();
    EXPECT_FALSE(cache.memoryWaveform("a"));
    EXPECT_FALSE(cache.memoryStereoWaveform("b"));
    cache.waitForFileWork();
    // The folder itself stays, only its contents go.
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_TRUE(QDir(folder()).isEmpty());
}
