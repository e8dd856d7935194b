/*
 * Checks the analysis cache from two sides. The CachedAnalysisJson tests send entries through the
 * index's writers and readers and compare what comes back, or compare the text with a JSON tree's
 * dump. The CacheFixture tests drive an AnalysisCache in a sandbox whose delayed saves sit on a
 * hand-driven runner, so a save happens when a test advances that runner or calls saveNow.
 * entryFor makes the entries and expectSameEntry compares them. A second cache made over the same
 * sandbox stands for the application started again.
 */
#include "model/analysis/AnalysisCache.h"
#include "model/analysis/AnalysisIndexReader.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "support/ManualTaskRunner.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <latch>
#include <thread>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace analysis_cache_test {
namespace {

// Fills each optional field, so that a writer or reader that drops one is caught by
// expectSameEntry. The default date is the moment of the call: two calls give two dates, so a test
// that compares whole entries passes its own date or takes it over from the other entry.
CachedAnalysis entryFor(const QString& path, const QDateTime& date = QDateTime::currentDateTimeUtc())
{
    CachedAnalysis entry;
    entry.filePath = path;
    entry.modificationDate = date;
    entry.fileSize = 1;
    entry.sampleRate = 44100;
    entry.bitDepth = 16;
    entry.channelCount = 2;
    entry.duration = 1.5;
    entry.startAmplitude = 0.0626f;
    entry.endAmplitude = 0.0f;
    PitchAnalysis pitch;
    pitch.frequency = 440.3;
    pitch.note = QStringLiteral("A4");
    pitch.cents = 1;
    pitch.peakLoudnessDB = -6.5;
    pitch.peakLoudnessLinear = 0.47;
    entry.pitchAnalysis = pitch;
    // One cue point with each field set and one with just its id and offset, so both the present
    // and the absent form of the optional fields pass through.
    entry.cuePoints = {{7, 100, 0.25, 0.01, QStringLiteral("hit")}, {9, 200, {}, {}, {}}};
    return entry;
}

// Compares field by field, so a failure names the field that differs. Numbers must be exactly
// equal: infinities pass, but a NaN differs from itself, so entries holding one need another
// comparison.
void expectSameEntry(const CachedAnalysis& a, const CachedAnalysis& b)
{
    EXPECT_EQ(a.filePath, b.filePath);
    // Compared as instants in milliseconds, whatever time zone or spec each date carries.
    EXPECT_EQ(a.modificationDate.toMSecsSinceEpoch(), b.modificationDate.toMSecsSinceEpoch());
    EXPECT_EQ(a.fileSize, b.fileSize);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.bitDepth, b.bitDepth);
    EXPECT_EQ(a.channelCount, b.channelCount);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.cuePoints, b.cuePoints);
    EXPECT_EQ(a.startAmplitude, b.startAmplitude);
    EXPECT_EQ(a.endAmplitude, b.endAmplitude);
    // The assertion leaves this helper, not the calling test, when just one side has a pitch;
    // going on would read b's empty optional below.
    ASSERT_EQ(a.pitchAnalysis.has_value(), b.pitchAnalysis.has_value());
    if (a.pitchAnalysis) {
        EXPECT_EQ(a.pitchAnalysis->frequency, b.pitchAnalysis->frequency);
        EXPECT_EQ(a.pitchAnalysis->note, b.pitchAnalysis->note);
        EXPECT_EQ(a.pitchAnalysis->cents, b.pitchAnalysis->cents);
        EXPECT_EQ(a.pitchAnalysis->peakLoudnessDB, b.pitchAnalysis->peakLoudnessDB);
        EXPECT_EQ(a.pitchAnalysis->peakLoudnessLinear, b.pitchAnalysis->peakLoudnessLinear);
    }
}

// Makes missing parent folders, replaces what the file held and hands the path back for use in the
// same expression. The default content is one byte long, which is the fileSize that entryFor
// records; the date and size test depends on the two agreeing.
QString writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Changes the date of an existing file and leaves its bytes alone.
void setModified(const QString& path, const QDateTime& date)
{
    QFile file(path);
    // Opened for reading and writing because write-only would truncate the file, and its size
    // would then no longer match the stored entry.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
}

// The sandbox is declared first, so it exists before a test makes a cache, and it outlives the
// caches, which are locals of the test bodies.
struct CacheFixture : ::testing::Test {
    TestSandbox sandbox;
    // Shared by the caches a test makes, so pendingCount and ranCount cover them together, and
    // advancing it moves time for each of them.
    std::shared_ptr<ManualTaskRunner> runner = std::make_shared<ManualTaskRunner>();

    // Keeps the caller's options except the save runner, which is replaced so that delayed saves
    // wait for the test's clock instead of real time.
    std::unique_ptr<AnalysisCache> makeCache(AnalysisCache::Options options = {})
    {
        options.saveRunner = runner;
        return std::make_unique<AnalysisCache>(std::move(options));
    }
};

} // namespace

// Pairs an entry whose peak is silent, linear 0 and minus infinity in decibels, with one that has
// nothing but a path and a date. The first shows that an infinity survives the text, the second
// that absent fields stay absent.
TEST(CachedAnalysisJson, RoundTripsEveryFieldIncludingSilentPeak)
{
    CachedAnalysis full = entryFor(QStringLiteral("/Lib/a.wav"));
    full.pitchAnalysis->frequency.reset();
    full.pitchAnalysis->note.reset();
    full.pitchAnalysis->cents.reset();
    full.pitchAnalysis->peakLoudnessLinear = 0;
    full.pitchAnalysis->peakLoudnessDB = -std::numeric_limits<double>::infinity();
    CachedAnalysis bare;
    bare.filePath = QStringLiteral("/Lib/b.raw");
    // 978307200000 ms after 1970 is the start of 2001 in UTC, so this date lies 123 ms past it and
    // has to appear in the text as 0.123.
    bare.modificationDate = QDateTime::fromMSecsSinceEpoch(978307200123, QTimeZone::utc());

    AnalysisMap map{{full.filePath, full}, {bare.filePath, bare}};
    const QByteArray bytes = encodeAnalysisIndex(map);
    // The index is written compactly, on a single line.
    EXPECT_FALSE(bytes.contains('\n'));
    auto decoded = decodeAnalysisIndex(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2);
    expectSameEntry(decoded->value(full.filePath), full);
    expectSameEntry(decoded->value(bare.filePath), bare);
    EXPECT_TRUE(std::isinf(decoded->value(full.filePath).pitchAnalysis->peakLoudnessDB));
    // 0.123 s after the reference date.
    EXPECT_TRUE(bytes.contains("\"modificationDate\":0.123"));
}

// A full entry, each cue point and pitch field set, through each writer and each reader, and
// through the compact record a cache keeps: a field one of them leaves out is lost here.
TEST(CachedAnalysisJson, EveryFieldSurvivesEachWriterAndEachReader)
{
    // The date ends in 123 ms, so a writer or reader that rounds to whole seconds is noticed.
    CachedAnalysis full = entryFor(QStringLiteral("/Lib/full.wav"),
                                   QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc()));
    const std::string key = full.filePath.toStdString();
    const QByteArray written = encodeAnalysisIndex({{full.filePath, full}});
    // The second writer: toJson builds a tree whose dump must match the direct writer's text byte
    // for byte.
    nlohmann::json tree = nlohmann::json::object();
    tree[key] = full.toJson();
    EXPECT_EQ(written.toStdString(), tree.dump());
    // Looks for each name in quotes with the colon right after it, as compact JSON has it. This
    // catches a field that both writers leave out, which comparing them with each other would not.
    for (const char* name : {"filePath", "modificationDate", "fileSize", "sampleRate", "bitDepth", "channelCount",
                             "duration", "cuePoints", "startAmplitude", "endAmplitude", "pitchAnalysis", "id",
                             "sampleOffset", "normalizedPosition", "timePosition", "label", "frequency", "note",
                             "cents", "peakLoudnessDB", "peakLoudnessLinear"})
        EXPECT_TRUE(written.contains("\"" + QByteArray(name) + "\":")) << name;

    // The same text now goes through the reader itself, through decoding in parts and through the
    // tree, each compared with the entry that was written.
    AnalysisIndexReader direct;
    ASSERT_TRUE(direct.read(written));
    const AnalysisMap read = direct.result();
    ASSERT_TRUE(read.contains(full.filePath));
    expectSameEntry(read.value(full.filePath), full);
    const std::optional<AnalysisRecordParts> parts = decodeAnalysisIndexInParts(written);
    // One entry makes one part with one record; the check also guards the front() and entry(0)
    // calls that follow.
    ASSERT_TRUE(parts && parts->size() == 1 && parts->front().size() == 1);
    expectSameEntry(parts->front().entry(0), full);
    const std::optional<CachedAnalysis> fromTree = CachedAnalysis::fromJson(tree.at(key));
    ASSERT_TRUE(fromTree);
    expectSameEntry(*fromTree, full);
    // Path and cue points are handed to the record when it is turned back into an entry, so this
    // line tests the remaining fields that the record holds itself.
    expectSameEntry(AnalysisRecord::of(full).entry(full.filePath, full.cuePoints), full);
}

// The index is written entry by entry; its text must stay what a tree of the whole index
// dumps: members in UTF-8 byte order (not UTF-16 order), one member for keys that read alike
// in UTF-8 (the later entry's), and pieces that join across the writer's chunks.
TEST(CachedAnalysisJson, TheIndexTextIsWhatATreeOfTheWholeIndexDumps)
{
    // The reference text. The tree keeps its members sorted by the bytes of their UTF-8 keys, and
    // assigning to a key a second time replaces the earlier entry, which gives the two rules the
    // writer has to match.
    const auto dumpedTree = [](const std::vector<std::pair<QString, CachedAnalysis>>& entries) {
        nlohmann::json tree = nlohmann::json::object();
        for (const auto& [key, entry] : entries)
            tree[key.toStdString()] = entry.toJson();
        // Dumped without indentation and with non-ASCII text left as it is; bytes that are not
        // valid UTF-8 are replaced instead of making the dump throw.
        const std::string text = tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return QByteArray(text.data(), qsizetype(text.size()));
    };
    // Gives the writer a count, a key and an entry for each index, and a sink that joins the
    // pieces. The entries are passed in the order of the vector, so any sorting is up to the
    // writer. The number of pieces is returned to show whether the text came in chunks.
    const auto written = [](const std::vector<std::pair<QString, CachedAnalysis>>& entries) {
        QByteArray bytes;
        int pieces = 0;
        const bool ok = writeAnalysisIndex(
            qsizetype(entries.size()), [&](qsizetype i) -> const QString& { return entries[size_t(i)].first; },
            [&](qsizetype i) { return entries[size_t(i)].second; },
            [&](const char* data, qsizetype size) {
                bytes.append(data, size);
                ++pieces;
                return true;
            });
        EXPECT_TRUE(ok);
        return std::pair(bytes, pieces);
    };

    std::vector<std::pair<QString, CachedAnalysis>> odd;
    // Half of a surrogate pair, which has no UTF-8 form of its own.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral(".wav");
    const QString replaced = QStringLiteral("?.wav"); // how UTF-8 spells the lone surrogate
    // The fourth and fifth keys tell the two orders apart. In UTF-16 the drum character starts
    // with D83E, which is below FF21, so it would come first; in UTF-8 it starts with F0, above
    // the EF of U+FF21, so it has to come second.
    for (const QString& key : {QStringLiteral("/b.wav"), QStringLiteral("/B.wav"), QStringLiteral("/\u00e9\"q\".wav"),
                               QString::fromUtf16(u"/\uFF21.wav"), QString::fromUtf16(u"/\U0001F941.wav"), lone,
                               replaced, QStringLiteral("/a.wav")}) {
        CachedAnalysis entry = entryFor(key, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
        // The lone surrogate's entry keeps the duration 1.5 and this later one gets 9.0, so the
        // text shows which of the two entries sharing a UTF-8 key was kept.
        if (key == replaced)
            entry.duration = 9.0;
        odd.emplace_back(key, entry);
    }
    // The last key, /a.wav, gets an entry whose own path differs from its key and which has
    // neither pitch nor cue points.
    odd.back().second.filePath = QStringLiteral("/elsewhere/a.wav");
    odd.back().second.pitchAnalysis.reset();
    odd.back().second.cuePoints.clear();
    // Values the text writes in each of its forms: numbers JSON cannot hold, signed and tiny and
    // huge ones, strings that need escaping, members left out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each edit changes a fresh entry from entryFor, so the odd values of one do not mix with
    // those of the next.
    const std::vector<std::function<void(CachedAnalysis&)>> edits = {
        [&](CachedAnalysis& e) {
            e.duration = nan;
            e.sampleRate = inf;
            e.startAmplitude = -0.0f;
            e.endAmplitude = float(-inf);
            // The label mixes quotes, a backslash, a newline, a tab, two control characters and a
            // non-ASCII letter. The second point has the largest 32-bit id, and numbers small and
            // large enough to bring out the exponent forms.
            e.cuePoints = {{0, 0, -inf, nan, QStringLiteral("say \"hi\"\\\n\t\x01\x7f\u00e9")}, {4294967295u, 1, 1e-7, 1e21, {}}};
            e.pitchAnalysis->frequency = nan;
            e.pitchAnalysis->cents = -50;
            e.pitchAnalysis->peakLoudnessDB = -inf;
            e.pitchAnalysis->peakLoudnessLinear = inf;
        },
        [&](CachedAnalysis& e) {
            e.bitDepth.reset();
            e.channelCount.reset();
            // The most negative 64-bit number, whose positive counterpart does not fit the type,
            // so a writer that negates before printing would go wrong here.
            e.fileSize = std::numeric_limits<qint64>::min();
            e.duration = 1.5e300;
            e.sampleRate = 44100.0;
            e.startAmplitude = 1e-30f;
            e.pitchAnalysis->frequency.reset();
            // A note that is set but default-made, beside a frequency and cents that are absent.
            e.pitchAnalysis->note = InternedText();
            e.pitchAnalysis->cents.reset();
            e.pitchAnalysis->peakLoudnessDB = nan;
            // The sum is 0.30000000000000004 and not 0.3, so printing too few digits shows up as a
            // difference.
            e.pitchAnalysis->peakLoudnessLinear = 0.1 + 0.2;
            e.filePath = QStringLiteral("/tab\there/\u00e9.wav");
        },
        [&](CachedAnalysis& e) {
            e.duration.reset();
            e.sampleRate.reset();
            e.startAmplitude.reset();
            e.endAmplitude.reset();
            // Five milliseconds before 1970, counted from the start of 2001, comes to
            // -978307200.005 seconds: a negative date with a fraction.
            e.modificationDate = QDateTime::fromMSecsSinceEpoch(-5, Qt::UTC);
        },
    };
    // One key for each edit, taken by the same index, so this list has to be at least as long as
    // the edits. Two of the keys need escaping themselves.
    const QStringList edgeKeys = {QStringLiteral("/edge/\"q\".wav"), QStringLiteral("/edge/back\\slash.wav"),
                                  QStringLiteral("/edge/plain.wav")};
    for (size_t i = 0; i < edits.size(); ++i) {
        const QString& key = edgeKeys.at(qsizetype(i));
        CachedAnalysis entry = entryFor(key, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
        edits[i](entry);
        odd.emplace_back(key, entry);
    }

    std::vector<std::pair<QString, CachedAnalysis>> many;
    // Counted downwards, so the entries arrive out of key order and the writer has to sort them.
    // Three thousand entries also make a text long enough for several pieces.
    for (int i = 2999; i >= 0; --i) {
        const QString path = QStringLiteral("/Lib/Kit %1/Hit %2.wav").arg(i % 7).arg(i);
        many.emplace_back(path, entryFor(path, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i, Qt::UTC)));
    }

    using Entries = std::vector<std::pair<QString, CachedAnalysis>>;
    const Entries none;
    // The premise of the repeated key: as UTF-8 the two names are the same, although the QStrings
    // differ.
    ASSERT_EQ(lone.toStdString(), replaced.toStdString());
    // The braces need one common pointer type; none is const, so the other two are taken as const
    // as well.
    for (const Entries* entries : {&std::as_const(odd), &std::as_const(many), &none}) {
        const auto [bytes, pieces] = written(*entries);
        EXPECT_EQ(bytes, dumpedTree(*entries));
        // Just the long index has to arrive in several pieces. With a single piece, the joins
        // between chunks would go untested.
        if (entries == &many) {
            EXPECT_GT(pieces, 1);
        }
    }
}

// Draws the line between three results: an entry accepted with gaps, an entry dropped while its
// neighbours stay, and a text rejected as a whole.
TEST(CachedAnalysisJson, ReadsLenientlyAndLosesOnlyADamagedEntry)
{
    // Gives nullopt when the text is no index and a list, possibly empty, when it is one. The keys
    // are sorted so that the comparison does not depend on the map's order.
    const auto keysRead = [](const QByteArray& text) -> std::optional<QStringList> {
        const std::optional<AnalysisMap> decoded = decodeAnalysisIndex(text);
        if (!decoded)
            return std::nullopt;
        QStringList keys = decoded->keys();
        keys.sort();
        return keys;
    };
    const QStringList justA{QStringLiteral("/a")};
    // Accepted: a fractional date, null for optional members, a member nobody knows, the largest
    // 32-bit id, and a peak whose decibels are null while its linear level is spelled as a word.
    for (const char* readable : {
             R"({"/a":{"filePath":"/a","modificationDate":1.5}})",
             R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":null,"sampleRate":null,"x":3}})",
             R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":[{"id":4294967295,"sampleOffset":0,"label":null}]}})",
             R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":null,"peakLoudnessLinear":"Infinity"}}})",
         })
        EXPECT_EQ(keysRead(readable), justA) << readable;
    // The same kind of nulls again, now for what they become: no cue points and no sample rate.
    const AnalysisMap lenient = *decodeAnalysisIndex(R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":null,"sampleRate":null}})");
    EXPECT_TRUE(lenient.value(QStringLiteral("/a")).cuePoints.isEmpty());
    EXPECT_FALSE(lenient.value(QStringLiteral("/a")).sampleRate);

    // Each damaged entry, before or after a sound one, is lost alone.
    const QByteArray sound = R"("/a":{"filePath":"/a","modificationDate":1})";
    // Each text breaks one rule: a missing path or date, a date that is a word, an id one past 32
    // bits, a negative or missing id, a number in quotes, a pitch lacking its linear peak or
    // holding an unknown word, or something other than an object. Null decibels were accepted
    // above, so in the entry with two nulls it is the null linear peak that costs it.
    for (const char* damaged : {
             R"({"modificationDate":1})",
             R"({"filePath":"/b"})",
             R"({"filePath":"/b","modificationDate":"soon"})",
             R"({"filePath":"/b","modificationDate":1,"cuePoints":[{"id":4294967296,"sampleOffset":0}]})",
             R"({"filePath":"/b","modificationDate":1,"cuePoints":[{"id":-1,"sampleOffset":0}]})",
             R"({"filePath":"/b","modificationDate":1,"cuePoints":[{"sampleOffset":0}]})",
             R"({"filePath":"/b","modificationDate":1,"bitDepth":"16"})",
             R"({"filePath":"/b","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":0}})",
             R"({"filePath":"/b","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":"loud","peakLoudnessLinear":1}})",
             R"({"filePath":"/b","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":null,"peakLoudnessLinear":null}})",
             "5",
             "null",
             R"([{"filePath":"/b","modificationDate":1}])",
         }) {
        // Tried on both sides of the sound entry, because a reader has to find its place again
        // after the damage as well as keep what it had read before it.
        const QByteArray entry = "\"/b\":" + QByteArray(damaged);
        EXPECT_EQ(keysRead("{" + sound + "," + entry + "}"), justA) << damaged;
        EXPECT_EQ(keysRead("{" + entry + "," + sound + "}"), justA) << damaged;
    }

    // A later entry of a key replaces an earlier one, damaged or not.
    EXPECT_EQ(keysRead(R"({"/a":{"modificationDate":1},"/a":{"filePath":"/a","modificationDate":1}})"), justA);
    // The sound first entry does not come back when the later one is damaged: the result is an
    // index without entries, not a rejected text.
    EXPECT_EQ(keysRead(R"({"/a":{"filePath":"/a","modificationDate":1},"/a":{"modificationDate":1}})"), QStringList());
    // The same rule inside an entry: the date that is read is the later 1, so the earlier text in
    // its place does no harm.
    EXPECT_EQ(keysRead(R"({"/a":{"filePath":"/a","modificationDate":"x","modificationDate":1}})"), justA);

    // Text that is no index at all is read as none.
    EXPECT_EQ(keysRead("{}"), QStringList());
    // A text that is cut off, an array, a bare number, and a whole index with something after it.
    // In the first and last a sound entry can be seen, yet none is taken from them.
    for (const char* broken : {R"({"/a":{"filePath":"/a","modificationDate":1)", "[]", "5",
                               R"({"/a":{"filePath":"/a","modificationDate":1}} x)"})
        EXPECT_EQ(keysRead(broken), std::nullopt) << broken;
}

// Whatever numbers an entry holds, the index written from it is read back with the entry in
// it, by each reader: a required number that is not finite is written by its name, not as null.
TEST(CachedAnalysisJson, AnEntryOfNumbersJsonCannotHoldIsReadBack)
{
    // A NaN compares unequal even to itself, so two of them count as the same here; other values
    // need plain equality.
    const auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    const CachedAnalysis sound = entryFor(QStringLiteral("/Lib/sound.wav"), date);
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        CachedAnalysis entry = entryFor(QStringLiteral("/Lib/bad.wav"), date);
        // One bad value goes into each floating-point field at once, the optional ones as well as
        // the two required peak levels. Converting to float keeps NaN and the infinities.
        entry.sampleRate = bad;
        entry.duration = bad;
        entry.startAmplitude = float(bad);
        entry.endAmplitude = float(bad);
        entry.cuePoints[0].normalizedPosition = bad;
        entry.cuePoints[0].timePosition = bad;
        entry.pitchAnalysis->frequency = bad;
        entry.pitchAnalysis->peakLoudnessDB = bad;
        entry.pitchAnalysis->peakLoudnessLinear = bad;
        // The sound entry is written beside the bad one, so an entry dropped by a reader shows as
        // a count of one instead of two.
        const QByteArray bytes = encodeAnalysisIndex({{entry.filePath, entry}, {sound.filePath, sound}});

        const std::optional<AnalysisMap> decoded = decodeAnalysisIndex(bytes);
        const std::optional<AnalysisRecordParts> parts = decodeAnalysisIndexInParts(bytes);
        ASSERT_TRUE(decoded && parts);
        ASSERT_EQ(decoded->size(), 2);
        // A small index is one part. The records follow the order of the text, where bad.wav sorts
        // before sound.wav, so entry(0) below is the bad one.
        ASSERT_TRUE(parts->size() == 1 && parts->front().size() == 2);
        const nlohmann::json tree = nlohmann::json::parse(bytes.toStdString());
        const std::optional<CachedAnalysis> fromTree = CachedAnalysis::fromJson(tree.at("/Lib/bad.wav"));
        ASSERT_TRUE(fromTree);
        // The three readers' results side by side. expectSameEntry cannot be used, since it would
        // fail on the NaN round.
        for (const CachedAnalysis& read : {decoded->value(entry.filePath), parts->front().entry(0), *fromTree}) {
            // Checked before the optionals are opened in the next two lines.
            ASSERT_TRUE(read.pitchAnalysis && read.sampleRate);
            EXPECT_TRUE(same(*read.sampleRate, bad));
            EXPECT_TRUE(same(read.pitchAnalysis->peakLoudnessLinear, bad));
        }
    }
}

// An index from before, holding an entry written with a null peak, still serves every other
// entry; the next save writes it without the damaged one.
TEST_F(CacheFixture, ADamagedEntryInTheIndexCostsOnlyItself)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    AnalysisMap sound;
    for (const QString& path : {QStringLiteral("/Lib/a.wav"), QStringLiteral("/Lib/c.wav")})
        sound.insert(path, entryFor(path, date));
    // The null linear peak is what the reader rejects; its decibels alone could be null.
    const QByteArray damaged =
        R"("/Lib/b.wav":{"filePath":"/Lib/b.wav","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":null,"peakLoudnessLinear":null}})";
    QByteArray index = encodeAnalysisIndex(sound);
    // The first place where the quoted path occurs is c's key, ahead of its filePath member, so
    // the damaged entry ends up between a and c, with sound ones on both sides.
    index.insert(index.indexOf("\"/Lib/c.wav\""), damaged + ",");
    {
        // This cache serves to make the folder and name the index file. It is not asked for
        // entries, so the one made below is the one that loads the text.
        auto cache = makeCache();
        QFile file(cache->indexFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(index);
    }

    const QStringList paths = {QStringLiteral("/Lib/a.wav"), QStringLiteral("/Lib/b.wav"), QStringLiteral("/Lib/c.wav")};
    auto cache = makeCache();
    const AnalysisMap loaded = cache->cachedAnalyses(paths);
    // Three paths asked for and two served, with no sign of the third in the result.
    EXPECT_EQ(loaded.size(), 2);
    EXPECT_FALSE(loaded.contains(QStringLiteral("/Lib/b.wav")));
    expectSameEntry(loaded.value(QStringLiteral("/Lib/c.wav")), sound.value(QStringLiteral("/Lib/c.wav")));

    // A change is needed to make a save due. The save writes the whole index from what was loaded,
    // which is how the damaged entry leaves the file.
    cache->store(entryFor(QStringLiteral("/Lib/d.wav"), date));
    runner->advance(500ms);
    QFile file(cache->indexFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("/Lib/b.wav"));
}

// The date may differ by less than 1000 ms in either direction: 999 is served and 1000 is not. A
// miss does not remove the entry, so the cases can run one after another on a single stored entry.
TEST_F(CacheFixture, ServesAnEntryOnlyWhileTheFileDateIsWithinOneSecondAndItsSizeIsTheSame)
{
    auto cache = makeCache();
    // One byte long, as entryFor's fileSize says, so in the table below just the date decides.
    const QString path = writeFile(sandbox.path(QStringLiteral("lib/a.wav")));
    const QDateTime stored = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    cache->store(entryFor(path, stored));

    struct Case {
        qint64 offsetMs;
        bool served;
    };
    for (Case c : {Case{0, true}, Case{900, true}, Case{-900, true}, Case{999, true},
                   Case{1000, false}, Case{-1000, false}, Case{5000, false}}) {
        // The file's date moves while the stored one stays, as when another program rewrites the
        // file.
        setModified(path, stored.addMSecs(c.offsetMs));
        EXPECT_EQ(cache->cachedAnalysis(path).has_value(), c.served) << c.offsetMs;
    }
    // Rewritten within the second: another size is another file; an entry from before sizes
    // were kept is judged by its date alone.
    writeFile(path, "xy");
    // The date is put back to the stored one, so the size, two bytes against the recorded one, is
    // the sole difference left.
    setModified(path, stored);
    EXPECT_FALSE(cache->cachedAnalysis(path));
    // Without a recorded size there is nothing to compare, and the same two-byte file is served on
    // its date.
    CachedAnalysis unsized = entryFor(path, stored);
    unsized.fileSize.reset();
    cache->store(unsized);
    EXPECT_TRUE(cache->cachedAnalysis(path));
    // A stale entry stays, and the batch lookup does not judge dates.
    EXPECT_EQ(cache->cachedAnalyses({path, QStringLiteral("/nowhere.wav")}).size(), 1);

    // With the file gone there is no date to judge by, so the entry is not served although it is
    // still stored.
    QFile::remove(path);
    EXPECT_FALSE(cache->cachedAnalysis(path));
    EXPECT_FALSE(cache->cachedAnalysis(QStringLiteral("/never/stored.wav")));
}

// The tenth store comes at 900 ms and the loop ends at 1000 ms, so 100 ms of the wait are over.
// Another 399 make 499, still without a file, and one more reaches the 500 ms after which the save
// runs.
TEST_F(CacheFixture, DebouncesSavesAndReloadsAfterRestart)
{
    auto cache = makeCache();
    for (int i = 0; i < 10; ++i) {
        CachedAnalysis entry = entryFor(QStringLiteral("/Lib/%1.wav").arg(i));
        // One silent peak goes along, so its infinity also has to survive the file and the
        // restart.
        if (i == 3) {
            entry.pitchAnalysis->peakLoudnessLinear = 0;
            entry.pitchAnalysis->peakLoudnessDB = -std::numeric_limits<double>::infinity();
        }
        cache->store(entry);
        runner->advance(100ms);
    }
    EXPECT_FALSE(QFile::exists(cache->indexFile()));
    runner->advance(399ms);
    EXPECT_FALSE(QFile::exists(cache->indexFile()));
    runner->advance(1ms);
    EXPECT_TRUE(QFile::exists(cache->indexFile()));
    // Ten stores led to one save, since each new store put off the one that was waiting.
    EXPECT_EQ(runner->ranCount(), 1);
    EXPECT_EQ(cache->indexFile(), sandbox.applicationSupport()
                                      + QStringLiteral("/com.cratewright/AnalysisCache/index.json"));

    // A new cache has nothing in memory, so what it serves comes from the file.
    auto restarted = makeCache();
    const AnalysisMap all = restarted->cachedAnalyses({QStringLiteral("/Lib/3.wav"),
                                                      QStringLiteral("/Lib/9.wav")});
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(std::isinf(all.value(QStringLiteral("/Lib/3.wav")).pitchAnalysis->peakLoudnessDB));
    // The date is taken from the loaded entry because entryFor would use the present moment; the
    // other fields are really compared.
    expectSameEntry(all.value(QStringLiteral("/Lib/9.wav")), entryFor(QStringLiteral("/Lib/9.wav"),
                                                                      all.value(QStringLiteral("/Lib/9.wav")).modificationDate));
}

TEST_F(CacheFixture, ChangesThatNeverPauseAreStillSavedEveryFewSeconds)
{
    // A long analysis stores a result every 100 ms: the debounce alone would never save.
    auto cache = makeCache();
    // Reads what is on disk through a fresh cache of its own, so entries still waiting in the
    // tested cache are not counted. It asks for 200 paths, more than the test ever stores.
    const auto savedCount = [&] {
        return AnalysisCache(AnalysisCache::Options{}).cachedAnalyses([] {
            QStringList paths;
            for (int i = 0; i < 200; ++i)
                paths << QStringLiteral("/Lib/%1.wav").arg(i);
            return paths;
        }()).size();
    };
    // Entry i is stored at i times 100 ms and the clock then moves on by 100 ms. After i = 48 it
    // stands at 4900 ms, and after i = 49 at 5000 ms, when entries 0 to 49 are saved. Entry 50,
    // stored at 5000 ms, starts the next wait, which ends at 10000 ms with the last step.
    for (int i = 0; i < 100; ++i) {
        cache->store(entryFor(QStringLiteral("/Lib/%1.wav").arg(i)));
        runner->advance(100ms);
        if (i == 48) {
            EXPECT_FALSE(QFile::exists(cache->indexFile())) << "kept back for less than the longest wait";
        }
        if (i == 49) {
            EXPECT_EQ(savedCount(), 50) << "saved once the first unsaved change is 5 s old";
        }
    }
    EXPECT_EQ(savedCount(), 100);
    EXPECT_EQ(runner->ranCount(), 2);

    // Quitting writes what is pending at once, and only when something is.
    cache->store(entryFor(QStringLiteral("/Lib/100.wav")));
    // Saves without the clock moving, and leaves no delayed save behind that would write the same
    // index again.
    cache->saveNow();
    EXPECT_EQ(savedCount(), 101);
    EXPECT_EQ(runner->pendingCount(), 0u);
    // With the file removed, a second saveNow would bring it back if it wrote without a change
    // pending.
    ASSERT_TRUE(QFile::remove(cache->indexFile()));
    cache->saveNow();
    EXPECT_FALSE(QFile::exists(cache->indexFile()));
}

// A text that cannot be read must neither stop the cache from working nor survive the next save.
TEST_F(CacheFixture, CorruptIndexIsIgnoredAndOverwrittenByTheNextSave)
{
    auto first = makeCache();
    QFile file(first->indexFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Ends in the middle of a member's name, as a write that was interrupted would.
    file.write(R"({"/Lib/a.wav":{"filePath":"/Lib/a.wav","modificationDate":12,"cuePo)");
    // Closed before the lookup, so that the buffered bytes are in the file by the time the cache
    // reads it.
    file.close();

    EXPECT_TRUE(first->cachedAnalyses({QStringLiteral("/Lib/a.wav")}).isEmpty());
    first->store(entryFor(QStringLiteral("/Lib/b.wav")));
    runner->advance(500ms);

    // Loading again shows that the broken text was replaced by a readable index and not added to.
    auto second = makeCache();
    EXPECT_EQ(second->cachedAnalyses({QStringLiteral("/Lib/b.wav")}).size(), 1);
}

// Runs in three steps over one sandbox: old data with no index file, old data beside an index
// file, and old data that cannot be decoded. Each step builds on the files the one before it left.
TEST_F(CacheFixture, MigratesOldUserDefaultsOnceAndLetsTheIndexFileWin)
{
    const QString key = Preferences::audioAnalysisCache;
    AnalysisMap old{{QStringLiteral("/Lib/old.wav"), entryFor(QStringLiteral("/Lib/old.wav"))},
                    {QStringLiteral("/Lib/both.wav"), entryFor(QStringLiteral("/Lib/both.wav"))}};
    UserDefaults::standard().setData(key, encodeAnalysisIndex(old));

    {
        // The first lookup takes the old data over and removes its key at once, while the index
        // file follows with the normal delayed save.
        auto cache = makeCache();
        EXPECT_EQ(cache->cachedAnalyses({QStringLiteral("/Lib/old.wav")}).size(), 1);
        EXPECT_FALSE(UserDefaults::standard().contains(key));
        EXPECT_FALSE(QFile::exists(cache->indexFile()));
        runner->advance(500ms);
        EXPECT_TRUE(QFile::exists(cache->indexFile()));
    }

    // Old data again, now beside an index file: the file replaces the migrated entries.
    CachedAnalysis fromFile = entryFor(QStringLiteral("/Lib/both.wav"));
    // Differs from the 1.5 of the old entry, so the result shows which source it came from.
    fromFile.duration = 9.0;
    {
        // Empties the cache and removes the file of the first step, so the index written here
        // holds both.wav and nothing else.
        auto writer = makeCache();
        writer->clear();
        QFile::remove(writer->indexFile());
        writer->store(fromFile);
        runner->advance(500ms);
    }
    UserDefaults::standard().setData(key, encodeAnalysisIndex(old));
    auto cache = makeCache();
    const AnalysisMap found = cache->cachedAnalyses({QStringLiteral("/Lib/old.wav"),
                                                    QStringLiteral("/Lib/both.wav")});
    // The old.wav entry is missing too: the two sources are not merged, and the file's entries
    // stand alone.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.value(QStringLiteral("/Lib/both.wav")).duration, 9.0);

    // Undecodable old data stays where it is.
    UserDefaults::standard().setData(key, QByteArray("{broken"));
    auto another = makeCache();
    // Loads without a lookup, which is enough to make the cache look at the old data.
    another->ensureLoaded();
    EXPECT_TRUE(UserDefaults::standard().contains(key));
}

// The paths are picked for the edges of a folder move: a file in a subfolder, a folder Kicks whose
// name merely begins with Kick, and a file already present at the destination.
TEST_F(CacheFixture, RekeysMovedFilesAndFolders)
{
    auto cache = makeCache();
    for (const char* path : {"/Lib/Kick/a.wav", "/Lib/Kick/sub/c.wav", "/Lib/Kicks/b.wav",
                             "/Lib/Drums/a.wav", "/Lib/x.wav", "/Lib/y.wav"})
        cache->store(entryFor(QString::fromLatin1(path)));
    CachedAnalysis marked = entryFor(QStringLiteral("/Lib/Kick/a.wav"));
    // Tells the moved a.wav from the one already in Drums, whose duration is 1.5.
    marked.duration = 7.0;
    cache->store(marked);
    // Lets the save for the stores run, so that a save pending later can only come from the move.
    runner->advance(500ms);

    cache->moveEntries(QStringLiteral("/Lib/Kick"), QStringLiteral("/Lib/Drums"));
    const AnalysisMap after = cache->cachedAnalyses(
        {QStringLiteral("/Lib/Kick/a.wav"), QStringLiteral("/Lib/Drums/a.wav"),
         QStringLiteral("/Lib/Drums/sub/c.wav"), QStringLiteral("/Lib/Kicks/b.wav")});
    EXPECT_FALSE(after.contains(QStringLiteral("/Lib/Kick/a.wav")));
    // The entry that arrives replaces the one that had its new path.
    EXPECT_EQ(after.value(QStringLiteral("/Lib/Drums/a.wav")).duration, 7.0);
    // The path inside the entry changes together with its key.
    EXPECT_EQ(after.value(QStringLiteral("/Lib/Drums/a.wav")).filePath, QStringLiteral("/Lib/Drums/a.wav"));
    EXPECT_EQ(after.value(QStringLiteral("/Lib/Drums/sub/c.wav")).filePath,
              QStringLiteral("/Lib/Drums/sub/c.wav"));
    EXPECT_TRUE(after.contains(QStringLiteral("/Lib/Kicks/b.wav")));
    EXPECT_NE(runner->pendingCount(), 0u) << "a save is due";
    runner->advance(500ms);

    cache->moveEntries(QStringLiteral("/Lib/Nothing"), QStringLiteral("/Lib/Else"));
    // A move that finds nothing reports false and, like the folder move above it, makes no save
    // due.
    EXPECT_FALSE(cache->moveEntry(QStringLiteral("/Lib/none.wav"), QStringLiteral("/Lib/z.wav")));
    EXPECT_EQ(runner->pendingCount(), 0u);

    CachedAnalysis target = entryFor(QStringLiteral("/Lib/y.wav"));
    // A single entry moved onto an existing one: of the two, one remains under the new path.
    EXPECT_TRUE(cache->moveEntry(QStringLiteral("/Lib/x.wav"), QStringLiteral("/Lib/y.wav")));
    const AnalysisMap moved = cache->cachedAnalyses({QStringLiteral("/Lib/x.wav"), QStringLiteral("/Lib/y.wav")});
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.value(QStringLiteral("/Lib/y.wav")).filePath, QStringLiteral("/Lib/y.wav"));
    EXPECT_NE(runner->pendingCount(), 0u) << "a save is due";
}

// Takes entries with and without cue points and pitch through removals, moves and repeated stores.
// If a reused place kept something of its former owner, a bare entry would come back with cue
// points or a pitch.
TEST_F(CacheFixture, AnEntryInAFreedPlaceHasOnlyItsOwnCuePointsAndPitch)
{
    auto cache = makeCache();
    // One date for all: expected entries are made after the stored ones.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    const auto bareEntry = [&date](const QString& path) {
        CachedAnalysis entry = entryFor(path, date);
        entry.cuePoints.clear();
        entry.pitchAnalysis.reset();
        return entry;
    };
    CachedAnalysis marked = entryFor(QStringLiteral("/Lib/marked.wav"), date);
    // Gives this entry three cue points where the others from entryFor have two, so points that
    // end up in the wrong entry can be told by their number.
    marked.cuePoints.append({11, 300, {}, 0.5, QStringLiteral("tail")});
    cache->store(marked);
    cache->store(bareEntry(QStringLiteral("/Lib/bare.wav")));

    // Each step frees a place that the next entry made takes again.
    ASSERT_TRUE(cache->remove(QStringLiteral("/Lib/marked.wav")));
    cache->store(bareEntry(QStringLiteral("/Lib/new.wav")));
    // Moving a bare entry and then storing the marked one again swaps kinds: places left by one
    // kind may go to the other.
    ASSERT_TRUE(cache->moveEntry(QStringLiteral("/Lib/bare.wav"), QStringLiteral("/Lib/moved.wav")));
    cache->store(marked);
    ASSERT_TRUE(cache->moveEntry(QStringLiteral("/Lib/new.wav"), QStringLiteral("/Lib/x/new.wav")));
    cache->moveEntries(QStringLiteral("/Lib/x"), QStringLiteral("/Lib/y"));
    // Stored again without cue points and pitch: the old ones go.
    CachedAnalysis remeasured = entryFor(QStringLiteral("/Lib/again.wav"), date);
    cache->store(remeasured);
    remeasured = bareEntry(remeasured.filePath);
    cache->store(remeasured);

    // What should be left after the steps: new.wav went by way of x to y, and bare.wav became
    // moved.wav.
    const QList<CachedAnalysis> expected = {marked, bareEntry(QStringLiteral("/Lib/moved.wav")),
                                            bareEntry(QStringLiteral("/Lib/y/new.wav")), remeasured};
    QStringList paths;
    for (const CachedAnalysis& entry : expected)
        paths.append(entry.filePath);
    // The two former paths are asked for as well; a count of four shows that they no longer lead
    // to an entry.
    const AnalysisMap found = cache->cachedAnalyses(paths + QStringList{QStringLiteral("/Lib/bare.wav"),
                                                                          QStringLiteral("/Lib/new.wav")});
    ASSERT_EQ(found.size(), expected.size());
    for (const CachedAnalysis& entry : expected) {
        SCOPED_TRACE(entry.filePath.toStdString());
        expectSameEntry(found.value(entry.filePath), entry);
    }
}

// Two threads ask while the index read is held back by a latch, and the counter shows how often it
// was read. Counter and latch are declared before the cache, so they outlive the reader that
// refers to them.
TEST_F(CacheFixture, ConcurrentCallersShareOneLoad)
{
    std::atomic<int> reads = 0;
    std::latch release(1);
    AnalysisCache::Options options;
    options.readIndex = [&](const QString&) -> std::optional<QByteArray> {
        ++reads;
        release.wait();
        return encodeAnalysisIndex({{QStringLiteral("/a.wav"), entryFor(QStringLiteral("/a.wav"))}});
    };
    auto cache = makeCache(options);
    auto first = std::async(std::launch::async, [&] { return cache->cachedAnalyses({QStringLiteral("/a.wav")}).size(); });
    auto second = std::async(std::launch::async, [&] { return cache->cachedAnalyses({QStringLiteral("/a.wav")}).size(); });
    // May come before one or both threads have asked. Either order must give the same answers and
    // a single read.
    release.count_down();
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(second.get(), 1);
    EXPECT_EQ(reads.load(), 1);
}

// Four threads look up the same 300 paths while a fifth stores entries under other paths. The
// lookups must not miss an entry, and afterwards the cache's paths should share the text of the
// caller's strings.
TEST_F(CacheFixture, LookupsSideBySideWithStoresFindEveryEntryAndTakeTheCallersPaths)
{
    constexpr int count = 300;
    AnalysisMap stored;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/Lib/folder/%1.wav").arg(i);
        stored.insert(path, entryFor(path));
        // The library's own text: equal to the index's paths, not the same string.
        paths.append(QString(path.constData(), path.size()));
    }
    AnalysisCache::Options options;
    const QByteArray index = encodeAnalysisIndex(stored);
    options.readIndex = [&](const QString&) -> std::optional<QByteArray> { return index; };
    auto cache = makeCache(options);
    // Loaded beforehand, so the threads compete over lookups and stores and not over the first
    // load.
    cache->ensureLoaded();

    // Four lookups and one storing thread make five. The count has to match the number of threads:
    // with fewer arrivals, those waiting would never start.
    std::latch start(5);
    // Counts the visits whose entry carries the path at the index it was reported for. The list
    // belongs to the call, so the threads share nothing but the cache and the paths.
    auto lookup = [&] {
        start.arrive_and_wait();
        QList<qsizetype> seen;
        for (int round = 0; round < 20; ++round)
            cache->visitCachedAnalyses(paths, [&](qsizetype i, const CachedAnalysis& entry) {
                if (entry.filePath == paths.at(i))
                    seen.append(i);
            });
        return seen.size();
    };
    std::vector<std::future<qsizetype>> lookups;
    for (int i = 0; i < 4; ++i)
        lookups.push_back(std::async(std::launch::async, lookup));
    auto storing = std::async(std::launch::async, [&] {
        start.arrive_and_wait();
        for (int i = 0; i < 200; ++i)
            cache->store(entryFor(QStringLiteral("/Lib/new/%1.wav").arg(i)));
    });
    storing.get();
    // Twenty rounds over 300 paths give 6000 from each thread; an entry skipped in any round
    // lowers the sum.
    for (auto& found : lookups)
        EXPECT_EQ(found.get(), 20 * count);

    // Once a lookup has run undisturbed, the entries hold the caller's text, not a copy.
    cache->visitCachedAnalyses(paths, [](qsizetype, const CachedAnalysis&) {});
    // QStrings that share their text have the same data pointer, so comparing pointers tells
    // shared text from an equal copy.
    int shared = 0;
    cache->visitCachedAnalyses(paths, [&](qsizetype i, const CachedAnalysis& entry) {
        shared += entry.filePath.constData() == paths.at(i).constData() ? 1 : 0;
    });
    EXPECT_EQ(shared, count);
}

// An index large enough to be read in parts side by side is taken part after part, in the text's
// order: every entry is served, and a key written again further on keeps its later entry.
TEST_F(CacheFixture, AnIndexReadInPartsServesEveryEntryAndARepeatedKeyItsLaterEntry)
{
    // The test asserts further down that more than one part was read, which needs at least two
    // cores.
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: the index is read in one pass";
    const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const QDateTime later = earlier.addSecs(3600);
    // Some entries without cue points, and some filed under a path other than their own: each
    // must keep its own, whichever part it was read in.
    const auto entryAt = [](const QString& path, const QDateTime& date, int i) {
        // Entry 0 has no cue points and a path elsewhere, entry 1 has cue points and its own path,
        // and entry 77 is like entry 0, since 77 divides by both 7 and 11.
        CachedAnalysis entry = entryFor(path, date);
        if (i % 7 == 0)
            entry.cuePoints.clear();
        if (i % 11 == 0)
            entry.filePath = QStringLiteral("/Elsewhere/%1.wav").arg(i);
        return entry;
    };
    AnalysisMap first;
    for (int i = 0; i < 8000; ++i) {
        const QString path = QStringLiteral("/Lib/%1/%2.wav").arg(i / 50).arg(i);
        first.insert(path, entryAt(path, earlier, i));
    }
    AnalysisMap again;
    // The first two change what they have: cue points and path gained, and lost.
    for (const auto& [i, shape] : {std::pair(0, 1), std::pair(1, 77), std::pair(3999, 3999), std::pair(7999, 7999)}) {
        // The key comes from i but the content from the second number. Key 0 takes the shape of 1
        // and so gains cue points and its own path; key 1 takes the shape of 77 and loses both.
        // The other two change just their date.
        const QString path = QStringLiteral("/Lib/%1/%2.wav").arg(i / 50).arg(i);
        again.insert(path, entryAt(path, later, shape));
    }
    // One object whose later members repeat some keys of its first ones.
    const QByteArray head = encodeAnalysisIndex(first).trimmed();
    const QByteArray tail = encodeAnalysisIndex(again).trimmed();
    ASSERT_TRUE(head.endsWith('}') && tail.startsWith('{'));
    // Joins the two objects by dropping the first one's closing brace and the second one's opening
    // brace, with a comma between. The repeated keys thus come at the very end, far from their
    // first appearance.
    const QByteArray index = head.chopped(1) + ',' + tail.mid(1);
    AnalysisIndexReader reader;
    ASSERT_TRUE(reader.read(index));
    // Makes sure the index is long enough to be split; otherwise the test would pass without
    // touching the joining of parts.
    ASSERT_GT(reader.partsRead(), 1);

    // The map built in the same way as the text should be read: the later entry replaces the
    // earlier one under its key.
    AnalysisMap expected = first;
    for (auto it = again.cbegin(); it != again.cend(); ++it)
        expected.insert(it.key(), it.value());
    AnalysisCache::Options options;
    options.readIndex = [&](const QString&) -> std::optional<QByteArray> { return index; };
    auto cache = makeCache(options);
    const QStringList paths = expected.keys();
    // Counted because a missing entry would not be visited, and so would not be compared either.
    qsizetype found = 0;
    cache->visitCachedAnalyses(paths, [&](qsizetype i, const CachedAnalysis& entry) {
        ++found;
        expectSameEntry(entry, expected.value(paths.at(i)));
    });
    EXPECT_EQ(found, expected.size());
    // File 3999 is in folder 79, as 3999 / 50 gives 79. It was written twice, and its later date
    // must win.
    EXPECT_EQ(cache->cachedAnalyses({QStringLiteral("/Lib/79/3999.wav")}).value(QStringLiteral("/Lib/79/3999.wav"))
                  .modificationDate,
              later);
}

// Takes entries out and puts them back until the cache holds what it first read, then saves and
// expects the same bytes. Because the text is sorted by key, the order in which entries left and
// returned must not show.
TEST_F(CacheFixture, ASaveAfterLookupsRemovalsAndMovesWritesTheIndexItRead)
{
    // A hand-edited index: one entry filed under a path other than its own, one without a size,
    // pitch or edge levels, one with values JSON numbers cannot hold.
    AnalysisMap entries;
    for (int i = 0; i < 6; ++i) {
        const QString path = QStringLiteral("/Lib/%1.wav").arg(i);
        entries.insert(path, entryFor(path, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123 + i, Qt::UTC)));
    }
    // The key stays /Lib/0.wav, so key and path differ and the cache has to keep both.
    entries[QStringLiteral("/Lib/0.wav")].filePath = QStringLiteral("/Elsewhere/0.wav");
    CachedAnalysis& bare = entries[QStringLiteral("/Lib/1.wav")];
    bare.fileSize.reset();
    bare.pitchAnalysis.reset();
    bare.startAmplitude.reset();
    bare.endAmplitude.reset();
    bare.cuePoints.clear();
    entries[QStringLiteral("/Lib/2.wav")].duration = std::numeric_limits<double>::infinity();
    const QByteArray written = encodeAnalysisIndex(entries);
    // Written before the cache is made, into the folder that the options below name, so this is
    // the index it loads.
    writeFile(sandbox.path(QStringLiteral("cache")) + QStringLiteral("/index.json"), written);

    AnalysisCache::Options options;
    options.cacheDirectory = sandbox.path(QStringLiteral("cache"));
    auto cache = makeCache(options);
    QStringList paths;
    // Copies the characters, so the lookup strings are equal to the keys without sharing their
    // text.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        paths.append(QString(it.key().constData(), it.key().size()));
    // Looked up twice: the second lookup finds the keys holding the caller's text.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(cache->cachedAnalyses(paths).size(), entries.size());
    // Each entry taken out and put back, the way a removal, a new measurement and moves do.
    ASSERT_TRUE(cache->remove(QStringLiteral("/Lib/3.wav")));
    // Entry 4 goes into the folder x and comes back when the whole folder is moved to /Lib below,
    // so its path ends as it began.
    ASSERT_TRUE(cache->moveEntry(QStringLiteral("/Lib/4.wav"), QStringLiteral("/Lib/x/4.wav")));
    cache->store(entries.value(QStringLiteral("/Lib/3.wav")));
    cache->moveEntries(QStringLiteral("/Lib/x"), QStringLiteral("/Lib"));
    const CachedAnalysis elsewhere = cache->cachedAnalyses({QStringLiteral("/Lib/0.wav")}).value(QStringLiteral("/Lib/0.wav"));
    // The path of its own has survived loading, two lookups and the moves around it.
    EXPECT_EQ(elsewhere.filePath, QStringLiteral("/Elsewhere/0.wav"));
    cache->saveNow();

    QFile saved(cache->indexFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Equal byte for byte, which also covers the infinite duration and the members that entry 1
    // lacks.
    EXPECT_EQ(saved.readAll(), written);
    for (const QString& path : paths)
        expectSameEntry(cache->cachedAnalyses({path}).value(path), entries.value(path));
}

TEST_F(CacheFixture, ChangesDuringAndAfterASaveLeaveEachSaveTheIndexAsItWasWhenTaken)
{
    // Records over several of the chunks a save's copy shares, each chunk changed after a save
    // and while one writes.
    auto cache = makeCache();
    // Mirrors what the cache should hold. Each helper below changes both, and encoding this map
    // gives the text a save should have written.
    AnalysisMap expected;
    const auto put = [&](const CachedAnalysis& entry) {
        cache->store(entry);
        expected.insert(entry.filePath, entry);
    };
    // Folders of 400 files: numbers 0 to 399 are in folder 0 and 1200 to 1599 in folder 3, which
    // is moved later.
    const auto path = [](int i) { return QStringLiteral("/Lib/%1/%2.wav").arg(i / 400).arg(i); };
    for (int i = 0; i < 2500; ++i)
        put(entryFor(path(i), QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i, Qt::UTC)));
    // Gives empty bytes when there is no file, so a save that did not happen fails the comparison.
    const auto saved = [&] {
        QFile file(cache->indexFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    cache->saveNow();
    ASSERT_EQ(saved(), encodeAnalysisIndex(expected));

    // Works on a copy of the expected entry. The duration depends on i and is at least 2, so it
    // differs from the original 1.5 and from the other changed entries.
    const auto measuredAgain = [&](int i) {
        CachedAnalysis entry = expected.value(path(i));
        entry.duration = 2.0 + i;
        entry.pitchAnalysis.reset();
        entry.cuePoints.clear();
        return entry;
    };
    const auto remove = [&](const QString& key) {
        ASSERT_TRUE(cache->remove(key));
        expected.remove(key);
    };
    const auto moveFolder = [&](const QString& from, const QString& to) {
        cache->moveEntries(from, to);
        // keys() returns a list of its own, so the map can be changed while the loop runs.
        for (const QString& key : expected.keys()) {
            // With the slash added, /Lib/3 matches the files in that folder but not a folder whose
            // name merely starts with 3.
            if (!key.startsWith(from + QLatin1Char('/')))
                continue;
            CachedAnalysis moved = expected.take(key);
            // Keeps the rest of the path: /Lib/3/1200.wav loses its first six characters and
            // becomes /Lib/Three/1200.wav.
            moved.filePath = to + key.mid(from.size());
            expected.insert(moved.filePath, moved);
        }
    };
    // Steps of one change each; a save runs beside the first step of each group.
    using Step = std::function<void()>;
    std::vector<std::vector<Step>> groups;
    groups.emplace_back();
    // The first and last records and those on either side of 1024 and 2048. The number is captured
    // by value because the steps run after this loop has ended.
    for (int i : {0, 1023, 1024, 2047, 2048, 2499})
        groups.back().push_back([&, i] { put(measuredAgain(i)); });
    groups.push_back({[&] { remove(path(1500)); }, [&] { remove(path(5)); }, [&] { remove(path(2400)); }});
    // Into the places just freed, and past the last chunk's end.
    groups.emplace_back();
    // Adds 700 entries: the first beside a running save, the other 699 before the save that
    // follows.
    for (int i = 2500; i < 3200; ++i)
        groups.back().push_back(
            [&, i] { put(entryFor(path(i), QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i, Qt::UTC))); });
    groups.push_back({[&] {
        ASSERT_TRUE(cache->moveEntry(path(7), QStringLiteral("/Moved/7.wav")));
        CachedAnalysis moved = expected.take(path(7));
        moved.filePath = QStringLiteral("/Moved/7.wav");
        expected.insert(moved.filePath, moved);
    }});
    // Folder 3 still holds 399 of its 400 entries, since 1500 was removed in an earlier group.
    groups.push_back({[&] { moveFolder(QStringLiteral("/Lib/3"), QStringLiteral("/Lib/Three")); }});
    for (size_t k = 0; k < groups.size(); ++k) {
        // The save beside the step writes the index from before it or after it.
        const QByteArray before = encodeAnalysisIndex(expected);
        // The other thread uses the cache alone; the expected map stays with this thread, so the
        // step may change it without a lock.
        auto saving = std::async(std::launch::async, [&] { cache->saveNow(); });
        groups[k].front()();
        // Waits for the save to end, so the file is not read while it is being written.
        saving.get();
        const QByteArray written = saved();
        // Which of the two it is depends on timing, and both are right. A text with part of the
        // change in it would equal neither.
        EXPECT_TRUE(written == before || written == encodeAnalysisIndex(expected)) << "group " << k;
        for (size_t step = 1; step < groups[k].size(); ++step)
            groups[k][step]();
        // Picks up the remaining steps, and the first one too if the save beside it came too early
        // to include it.
        cache->saveNow();
        EXPECT_EQ(saved(), encodeAnalysisIndex(expected)) << "group " << k;
        // Until their groups have run, path 3199 and the moved file exist on neither side; both
        // lookups then give a default entry, and the comparison still holds.
        for (const QString& key : {path(0), path(1024), path(2048), path(3199), QStringLiteral("/Moved/7.wav")})
            expectSameEntry(cache->cachedAnalyses({key}).value(key), expected.value(key));
    }

    // Cleared with its file gone, as a reset does: the next save holds only what came after.
    ASSERT_TRUE(QFile::remove(cache->indexFile()));
    // Also drops what the earlier saves shared, so the next file must contain the one entry stored
    // afterwards.
    cache->clear();
    expected.clear();
    put(entryFor(path(1)));
    cache->saveNow();
    EXPECT_EQ(saved(), encodeAnalysisIndex(expected));
}

// Holds a load between reading the old bytes and using them, and clears the cache in that gap. The
// load must not bring the old entry back when it goes on.
TEST_F(CacheFixture, ClearDuringALoadKeepsTheLoadFromRefillingTheCache)
{
    // The reset deletes the folder and then clears while a load holds the old file's bytes.
    std::atomic<int> reads = 0;
    // Two latches fix the order: the first tells the test that the load is inside its read, the
    // second keeps it there until the clear is done.
    std::latch loadStarted(1);
    std::latch release(1);
    const QByteArray oldIndex =
        encodeAnalysisIndex({{QStringLiteral("/a.wav"), entryFor(QStringLiteral("/a.wav"))}});
    AnalysisCache::Options options;
    options.readIndex = [&](const QString& path) -> std::optional<QByteArray> {
        // The first read returns the old index however late it finishes. Later ones look at the
        // real file, which is gone together with its folder by then.
        if (reads++ == 0) {
            loadStarted.count_down();
            release.wait();
            return oldIndex;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
    auto cache = makeCache(options);
    auto lookup = std::async(std::launch::async, [&] { return cache->cachedAnalyses({QStringLiteral("/a.wav")}).size(); });
    // Without this wait the clear could come before the load has begun, and there would be nothing
    // to discard.
    loadStarted.wait();
    // Deleted before the clear, so that a load started after the clear cannot find the old file
    // again.
    QDir(cache->cacheDirectory()).removeRecursively();
    cache->clear();
    release.count_down();

    // The lookup was asked before the clear but answers from the state after it.
    EXPECT_EQ(lookup.get(), 0);
    EXPECT_TRUE(cache->cachedAnalyses({QStringLiteral("/a.wav")}).isEmpty());
    // One read before the clear and one after it. The empty result of the second is kept, so the
    // two lookups together do not cause a third.
    EXPECT_EQ(reads.load(), 2);

    // Saves fail silently until the next start recreates the folder.
    cache->store(entryFor(QStringLiteral("/b.wav")));
    // The save falls due and runs, but its folder is missing, so no file appears.
    runner->advance(500ms);
    EXPECT_FALSE(QFile::exists(cache->indexFile()));
    // Making a cache is enough to bring the folder back; nothing has to be looked up or stored
    // first.
    auto restarted = makeCache();
    EXPECT_TRUE(QDir(restarted->cacheDirectory()).exists());
}

} // namespace analysis_cache_test
