/*
 * Compares the streaming decode of the analysis index with a plain nlohmann parse of the same
 * bytes, which serves as the reference. Each check turns both outcomes into text through
 * canonical() and compares that text, so a refused input is an outcome like any other. The cases
 * come from a table of odd JSON, from a small sample index that is cut short or changed byte by
 * byte, and from a generated index of 300 entries. The last of these is read in several parts, and
 * its repeated and damaged variants are compared with a single pass instead of the tree.
 */
#include "model/analysis/AnalysisIndexReader.h"
#include "platform/TextPlaces.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The outcome of reading the whole text as one tree: a later duplicate key replaces the earlier
// value, and an unreadable entry is left out.
std::optional<AnalysisMap> referenceDecode(const QByteArray& bytes)
{
    const json tree = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // A text such as null is valid JSON but no index. It gives nullopt, which stays distinct from
    // the empty map that {} gives.
    if (tree.is_discarded() || !tree.is_object())
        return std::nullopt;
    AnalysisMap map;
    // Repeated keys are already folded when this loop runs, so fromJson sees just the last value
    // of each. For {"/a":{good entry},"/a":[]} it is handed the array, and the result is an empty
    // map, not the good entry.
    for (const auto& item : tree.items())
        if (auto entry = CachedAnalysis::fromJson(item.value()))
            map.insert(QString::fromStdString(item.key()), *entry);
    return map;
}

// Keys are sorted and every field written, so equal text means equal maps.
QByteArray canonical(const std::optional<AnalysisMap>& map)
{
    // The marker is not JSON, so a refused text can never compare equal to an index that was read
    // but holds no entries. Comparing text also avoids NaN, which is unequal to itself and would
    // make equal entries look different.
    return map ? encodeAnalysisIndex(*map) : QByteArray("<unreadable>");
}

// The entries as the cache stores them: in the given order, each replacing any earlier one of its key.
std::optional<AnalysisMap> storedInOrder(const std::optional<AnalysisRecordParts>& parts)
{
    // Keeps a refusal apart from a list without entries, as canonical() needs.
    if (!parts)
        return std::nullopt;
    // Insertion can add or replace but never remove. A good entry followed by an unreadable one of
    // the same key therefore matches the reference only if the decoder has already dropped the
    // good one from its parts.
    AnalysisMap map;
    for (const AnalysisRecords& part : *parts) {
        // Keys, hashes and records are parallel lists, and the loop below indexes them together.
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns one.
        EXPECT_TRUE(part.hashes.size() == part.size() && part.records.size() == part.size());
        for (qsizetype i = 0; i < part.size(); ++i) {
            // The stored hash has to be the one TextPlaces computes for the same key; canonical()
            // compares only maps and would not notice a wrong one.
            EXPECT_EQ(part.hashes.at(i), TextPlaces::hashOf(part.keys.at(i)));
            map.insert(part.keys.at(i), part.entry(i));
        }
    }
    return map;
}

// Checks both decoding functions against the tree, for refusal as well as for content. The input
// is printed on failure, since callers run it over thousands of generated texts, and a failed
// check does not stop their loops.
void expectSameAsReference(const QByteArray& bytes)
{
    const QByteArray reference = canonical(referenceDecode(bytes));
    EXPECT_EQ(canonical(decodeAnalysisIndex(bytes)), reference) << bytes.toStdString();
    EXPECT_EQ(canonical(storedInOrder(decodeAnalysisIndexInParts(bytes))), reference) << bytes.toStdString();
}

// Every part's keys, one part after another.
QStringList keysOf(const AnalysisRecordParts& parts)
{
    // A list keeps repeats and order, both of which are lost once the entries are in a map.
    QStringList keys;
    for (const AnalysisRecords& part : parts)
        keys.append(part.keys);
    return keys;
}

// Builds the valid index that the other tests cut and alter: one entry with its fields filled in,
// one silent, one with little more than a path and a date, and one stored under a foreign key. A
// field added to CachedAnalysis is best given a value here too, so that the damage tests reach it.
QByteArray sampleIndex()
{
    CachedAnalysis full;
    // The quotes and the backslash need escapes in JSON, é takes two bytes in UTF-8, and the clef
    // takes four bytes there and a surrogate pair in QString.
    full.filePath = QStringLiteral("/Lib/Kick \"01\"\\é𝄞.wav");
    full.modificationDate = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    // 5 GiB, above the 4294967295 that 32 bits can hold, so a size narrowed on the way would show.
    full.fileSize = 5368709120;
    full.sampleRate = 44100;
    full.bitDepth = 24;
    full.channelCount = 2;
    // The long fractions here and below change the encoded text if a reader rounds even the last
    // digit differently.
    full.duration = 3.046031746031746;
    full.startAmplitude = 0.32444971799850464f;
    // JSON has no number for NaN or infinity, so this value and the infinities below have to take
    // a different form in the text.
    full.endAmplitude = std::numeric_limits<float>::quiet_NaN();
    PitchAnalysis pitch;
    pitch.frequency = 219.64339782716453;
    pitch.note = QStringLiteral("A#3");
    pitch.cents = -3;
    pitch.peakLoudnessDB = -6.024311718681885;
    // Agrees with the decibel value above: 20 * log10(0.499786) is about -6.0243.
    pitch.peakLoudnessLinear = 0.499786376953125;
    full.pitchAnalysis = pitch;
    // The first cue point holds an infinity and a label with control characters that need escapes.
    // The second has the largest unsigned 32-bit id, one that a signed 32-bit integer cannot hold.
    full.cuePoints = {{7, 100, 0.25, -std::numeric_limits<double>::infinity(), QStringLiteral("hit\n\t")},
                      {4294967295u, 0, {}, {}, {}}};

    CachedAnalysis silent;
    silent.filePath = QStringLiteral("/Lib/silent.aif");
    silent.modificationDate = QDateTime::fromMSecsSinceEpoch(978307200000, QTimeZone::utc());
    // Far below the smallest float, so passing through single precision would turn it into 0.
    silent.duration = 1e-300;
    PitchAnalysis quiet;
    // The level of pure silence, as the logarithm of a zero amplitude is minus infinity.
    quiet.peakLoudnessDB = -std::numeric_limits<double>::infinity();
    silent.pitchAnalysis = quiet;

    CachedAnalysis bare;
    bare.filePath = QStringLiteral("/Lib/bare.raw");
    // The epoch itself, a valid date whose number is 0 and must not be taken for a missing one.
    bare.modificationDate = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());

    // Stored under a key other than its path.
    CachedAnalysis moved = bare;
    moved.filePath = QStringLiteral("/Old/bare.raw");

    // The encoder sorts the keys, so the text does not follow the order given here: "/Lib/Kick"
    // comes first because capital K sorts before the small letters, then bare, moved and silent.
    // The test on damaged indexes relies on bare being second.
    return encodeAnalysisIndex({{full.filePath, full},
                                {silent.filePath, silent},
                                {bare.filePath, bare},
                                {QStringLiteral("/Lib/moved.raw"), moved}});
}

// Read in parts side by side, the text gives what one pass gives, or is declined as by one pass.
void expectSplitSameAsSinglePass(const QByteArray& bytes, int parts)
{
    AnalysisIndexReader split;
    AnalysisIndexReader single;
    const bool splitRead = split.read(bytes, parts);
    // Both readers must agree on whether the text is readable at all. A failed ASSERT leaves only
    // this helper, so the caller goes on with its next text.
    ASSERT_EQ(splitRead, single.read(bytes, 1)) << parts << " parts: " << bytes.toStdString();
    // When both decline, there is no content left to compare.
    if (splitRead) {
        EXPECT_EQ(canonical(split.result()), canonical(single.result())) << parts << " parts: " << bytes.toStdString();
        // In the text's order, repeated keys included, however many parts read it.
        AnalysisIndexReader splitInOrder;
        // Fresh readers take the second form of output, so it cannot depend on what result() did
        // to the first pair.
        AnalysisIndexReader singleInOrder;
        ASSERT_TRUE(splitInOrder.read(bytes, parts));
        ASSERT_TRUE(singleInOrder.read(bytes, 1));
        const AnalysisRecordParts inParts = splitInOrder.recordsInParts();
        const AnalysisRecordParts inOnePass = singleInOrder.recordsInParts();
        // Compares the joined key lists and not the parts themselves, because the part boundaries
        // naturally differ between the two readings.
        EXPECT_EQ(keysOf(inParts), keysOf(inOnePass)) << parts << " parts: " << bytes.toStdString();
        EXPECT_EQ(canonical(storedInOrder(inParts)), canonical(storedInOrder(inOnePass)))
            << parts << " parts: " << bytes.toStdString();
    }
}

} // namespace

// Calls the reader itself, not the decoding functions, so a refusal of the program's own format
// shows up here directly.
TEST(AnalysisIndexReader, ReadsTheProgramsOwnIndexDirectlyAndExactly)
{
    const QByteArray bytes = sampleIndex();
    AnalysisIndexReader reader;
    ASSERT_TRUE(reader.read(bytes));
    const AnalysisMap direct = reader.result();
    EXPECT_EQ(direct.size(), 4);
    EXPECT_EQ(canonical(direct), canonical(referenceDecode(bytes)));
    // Stricter than the comparison with the tree: a detail lost by both decoders would pass there,
    // but encoding the result again must give back the same bytes.
    EXPECT_EQ(canonical(direct), bytes);
}

// Runs each text through the reference and both decoders. No expected result is written down, so a
// new case needs only its text, and whether it is readable is settled by the tree.
TEST(AnalysisIndexReader, MatchesTheTreeOnOddShapes)
{
    const char* const cases[] = {
        // Layout: whitespace anywhere, a byte order mark, comments, trailing text.
        " \t\r\n{ \"/a\" : { \"filePath\" : \"/a\" , \"modificationDate\" : 1 } } \n",
        "\xEF\xBB\xBF{\"/a\":{\"filePath\":\"/a\",\"modificationDate\":1}}",
        "\xEF\xBB{}",
        R"({"/a":{"filePath":"/a","modificationDate":1}} /* x */)",
        R"({"/a":{"filePath":"/a","modificationDate":1}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1},})",
        R"({"/a":{"filePath":"/a","modificationDate":1,}})",
        R"({"/a":{"filePath":"/a" "modificationDate":1}})",
        R"({"/a"{"filePath":"/a","modificationDate":1}})",
        "",
        "   ",
        "null",
        R"({"/a":null})",
        // Numbers: the grammar, integers given as doubles, ranges, exponents, signs.
        R"({"/a":{"filePath":"/a","modificationDate":-0,"sampleRate":-0.0,"duration":1E+2}})",
        R"({"/a":{"filePath":"/a","modificationDate":1e-400,"duration":4.9e-324}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":1e400}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":01}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":1.}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":.5}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":+1}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":-}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":1e}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"sampleRate":18446744073709551615}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"sampleRate":18446744073709551616}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"sampleRate":-9223372036854775809}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"bitDepth":16.0}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"bitDepth":2147483647,"channelCount":-2147483648}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"bitDepth":2147483648}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"channelCount":-2147483649}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"fileSize":0},"/b":{"filePath":"/b","modificationDate":1,"fileSize":null}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"fileSize":9223372036854775807}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"fileSize":9223372036854775808}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"fileSize":-1}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"fileSize":12.0}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"fileSize":"12"}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":[{"id":-0,"sampleOffset":1.0}]}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":[{"id":0,"sampleOffset":4294967295,"x":[{}]}]}})",
        R"({"/a":{"filePath":"/a","modificationDate":1e300}})",
        R"({"/a":{"filePath":"/a","modificationDate":"Infinity"}})",
        R"({"/a":{"filePath":"/a","modificationDate":"NaN"}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"sampleRate":"NaN","duration":"-Infinity","startAmplitude":"Infinity"}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"sampleRate":"nan"}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":nul}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"duration":true}})",
        // Pitch: derived and integer rules.
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":null,"peakLoudnessLinear":0.5}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":null,"peakLoudnessLinear":0}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":"1"}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"cents":18446744073709551615}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"cents":-2147483649}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"cents":1.0}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"frequency":"440","note":null}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"note":5}}})",
        // The strings written for infinities: in the pitch, only in its linear peak.
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"frequency":"NaN"}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":"-Infinity","peakLoudnessLinear":0}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"note":"A4"}},)"
        R"("/b":{"filePath":"/b","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"note":"A4"}},)"
        R"("/c":{"filePath":"/c","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"note":"\u0041\u0034"}},)"
        R"("/d":{"filePath":"/d","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"note":"A"}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":[]}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":{}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":[null]}})",
        // Repeated keys: the later one wins, readable or not.
        R"({"/a":{"filePath":"/a","modificationDate":1,"bitDepth":"x","bitDepth":16}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"bitDepth":16,"bitDepth":"x"}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"pitchAnalysis":{"peakLoudnessDB":1,"peakLoudnessLinear":1,"note":"A","note":null}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"cuePoints":[{"id":1,"id":2,"sampleOffset":3}]}})",
        R"({"/a":{"filePath":"/a","modificationDate":1},"/b":{"filePath":"/b","modificationDate":2},"/a":{"filePath":"/c","modificationDate":3}})",
        R"({"/a":{"filePath":"/a"},"/a":{"filePath":"/a","modificationDate":1}})",
        R"({"/a":{"filePath":"/a","modificationDate":1},"/a":[]})",
        // Strings: escapes, surrogates, control characters, invalid UTF-8.
        R"({"\/a\u00e9":{"file\u0050ath":"\/a\u00E9\ud834\udd1e\"\\\b\f\n\r\t","modificationDate":1}})",
        R"({"/a":{"filePath":"/a\ud834","modificationDate":1}})",
        R"({"/a":{"filePath":"/a\udd1e\ud834","modificationDate":1}})",
        R"({"/a":{"filePath":"/a\u00","modificationDate":1}})",
        R"({"/a":{"filePath":"/a\x","modificationDate":1}})",
        R"({"/a\u0000":{"filePath":"/a\u0000","modificationDate":1,"x\u0000":[1,{"y":"\u0000"}]}})",
        "{\"/a\":{\"filePath\":\"/a\tb\",\"modificationDate\":1}}",
        "{\"/a\":{\"filePath\":\"/a\xC3\",\"modificationDate\":1}}",
        "{\"/a\xC0\x80\":{\"filePath\":\"/a\",\"modificationDate\":1}}",
        "{\"/a\":{\"filePath\":\"/\xED\xA0\x80\",\"modificationDate\":1}}",
        "{\"/a\":{\"filePath\":\"/\xF4\x90\x80\x80\",\"modificationDate\":1}}",
        "{\"/a\":{\"filePath\":\"/\xF0\x9D\x84\x9E\xE2\x82\xAC\",\"modificationDate\":1,\"x\":\"\xFF\"}}",
        // The path against its key: a prefix either way, the key's text with or without its
        // escapes, and a key whose decoded text is no string when written without them.
        R"({"/ab":{"filePath":"/a","modificationDate":1},"/a":{"filePath":"/ab","modificationDate":1}})",
        R"({"\/a":{"filePath":"/a","modificationDate":1},"/b":{"filePath":"\/b","modificationDate":1}})",
        R"({"a\"b":{"filePath":"a"b","modificationDate":1}})",
        R"({"a\\":{"filePath":"a\","modificationDate":1}})",
        R"({"a\n":{"filePath":"a\n","modificationDate":1}})",
        "{\"a\\n\":{\"filePath\":\"a\n\",\"modificationDate\":1}}",
        R"({"\u0000":{"filePath":"\u0000","modificationDate":1},"":{"filePath":"","modificationDate":1}})",
        R"({"/a":{"filePath":"/a)",
        R"({"/a":{"filePath":"/a")",
        // Unknown keys hold any value, however deep.
        R"({"/a":{"filePath":"/a","modificationDate":1,"x":{"y":[true,false,null,-1.5e-3,"z",{}]}}})",
        R"({"/a":{"filePath":"/a","modificationDate":1,"x":[tru]}})",
    };
    for (const char* text : cases)
        expectSameAsReference(QByteArray(text));

    // An unknown key holding 400 nested arrays, all properly closed. The tree accepts it, so a
    // reader that gives up at some depth while skipping a value would differ.
    QByteArray deep = R"({"/a":{"filePath":"/a","modificationDate":1,"x":)";
    deep += QByteArray(400, '[') + QByteArray(400, ']') + "}}";
    expectSameAsReference(deep);
}

TEST(AnalysisIndexReader, MatchesTheTreeOnDamagedIndexes)
{
    const QByteArray bytes = sampleIndex();
    // Stops one short of the full text. Each of these prefixes, the empty one included, lacks the
    // outer closing brace, so all must be declined.
    for (qsizetype length = 0; length < bytes.size(); ++length)
        expectSameAsReference(bytes.left(length));

    // Structural characters, pieces of numbers and literals, a control character, a lone UTF-8
    // continuation byte and a lead byte without its follower. Some swaps leave valid JSON with
    // another meaning, such as a digit turned into 0, so values are tested as well as refusals.
    const char replacements[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '0', '-', '.', 'e',
                                 'n', 'x', ' ', '\x01', '\x80', '\xC3'};
    for (qsizetype offset = 0; offset < bytes.size(); ++offset) {
        for (char replacement : replacements) {
            // A new copy each time, so a text differs from the sample in one byte at most.
            QByteArray changed = bytes;
            changed[offset] = replacement;
            expectSameAsReference(changed);
        }
    }

    // An entry repeated before, after and in place of others.
    const qsizetype second = bytes.indexOf(",\"/Lib/bare.raw\"");
    // indexOf gives -1 when the key is missing, and the slices below would then be meaningless.
    ASSERT_GT(second, 0);
    // The first entry without the opening brace or the comma after it. In {"a":1,"b":2} the comma
    // is at 6, and mid(1, 5) gives "a":1.
    const QByteArray firstEntry = bytes.mid(1, second - 1);
    // With the entries called A to D, this reads {A,A,B,C,D} and the next line {A,B,C,D,A}. The
    // tail from mid(1) brings its own closing brace, while chopped(1) removes it so that more can
    // follow.
    expectSameAsReference("{" + firstEntry + "," + bytes.mid(1));
    expectSameAsReference(bytes.chopped(1) + "," + firstEntry + "}");
}

TEST(AnalysisIndexReader, ReadsALargeIndexInPartsAsOnePassWould)
{
    // Entries whose own objects and strings hold what a split looks for ("}," and a quote,
    // "}," a key and ":{"), so that guessed split points fall inside entries too.
    AnalysisMap entries;
    // Pitch, cue points and the form of the key follow the remainders of i by 3, 5 and 7. These
    // share no factor, so every mix occurs within 105 entries.
    for (int i = 0; i < 300; ++i) {
        CachedAnalysis entry;
        entry.filePath = QStringLiteral("/Lib/%1},\"x\":{.wav").arg(i);
        // Dates and durations differ from entry to entry, so a value attached to the wrong key
        // changes the encoded text.
        entry.modificationDate = QDateTime::fromMSecsSinceEpoch(1700000000000 + i, QTimeZone::utc());
        entry.duration = 0.5 + i;
        if (i % 3 != 0) {
            PitchAnalysis pitch;
            pitch.peakLoudnessDB = -6;
            pitch.peakLoudnessLinear = 0.5;
            pitch.note = QStringLiteral("A4");
            entry.pitchAnalysis = pitch;
        }
        if (i % 5 == 0)
            entry.cuePoints = {{1, 10, 0.1, 0.2, QStringLiteral("a},\"b\":{")}};
        entries.insert(i % 7 == 0 ? entry.filePath : QStringLiteral("/Key %1},\"\":{").arg(i), entry);
    }
    const QByteArray bytes = encodeAnalysisIndex(entries);
    for (int parts = 2; parts <= 9; ++parts) {
        AnalysisIndexReader reader;
        ASSERT_TRUE(reader.read(bytes, parts));
        // Without this check, a reader that quietly went back to a single pass would still give
        // the right map and the split would go untested.
        EXPECT_EQ(reader.partsRead(), parts);
        EXPECT_EQ(canonical(reader.result()), bytes);
    }

    // A key repeated across parts: the later entry wins, and an unreadable later one leaves the
    // key out, unless a still later one replaces it.
    const QByteArray first = encodeAnalysisIndex({{entries.begin().key(), entries.begin().value()}}).mid(1).chopped(1);
    // An array is no entry, so this one is unreadable. The backslashes belong to the JSON text,
    // because the literal is raw.
    const QByteArray unreadable = R"("/Key 1},\"\":{":[])";
    // Without its last two characters, the [], this is the key as the encoder wrote it. If the key
    // format above changed, the text would no longer repeat an existing key and the cases below
    // would lose their point.
    ASSERT_TRUE(bytes.contains(unreadable.chopped(2)));
    // The four texts put a readable repeat first, then last, and an unreadable repeat last, then
    // first. With the unreadable one last, 299 of the 300 entries remain; with it first, the good
    // entry that follows restores the key.
    for (const QByteArray& text : {"{" + first + "," + bytes.mid(1), bytes.chopped(1) + "," + first + "}",
                                   bytes.chopped(1) + "," + unreadable + "}",
                                   "{" + unreadable + "," + bytes.mid(1)}) {
        for (int parts : {2, 3, 8})
            expectSplitSameAsSinglePass(text, parts);
    }

    // Damaged anywhere: declined or read as one pass reads it.
    const QByteArray small = sampleIndex();
    const char replacements[] = {'"', '\\', '{', '}', ',', ':', 'x'};
    for (qsizetype offset = 0; offset < small.size(); ++offset) {
        for (char replacement : replacements) {
            QByteArray changed = small;
            changed[offset] = replacement;
            // Three parts for four entries, so a changed quote or brace often lies close to a
            // place where the text is divided.
            expectSplitSameAsSinglePass(changed, 3);
        }
    }
    // The shortest texts, of 0 and 1 bytes, have fewer bytes than the two parts asked for.
    for (qsizetype length = 0; length < small.size(); ++length)
        expectSplitSameAsSinglePass(small.left(length), 2);
}
