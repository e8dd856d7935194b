/*
 * Checks how a SampleMetadata record takes tags, reports emptiness and equality, and passes
 * through JSON. The tag tests add to records and compare the sorted result, using a backdated
 * modifiedDate to tell a real change from a call that did nothing. The JSON tests pair toJson with
 * fromJson, parsing dumped text again so that both directions must agree, and then feed
 * hand-written objects to the decoder to fix what it accepts.
 */
#include "model/library/SampleMetadata.h"

#include "platform/ReferenceDate.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A fixed UTC instant, the same at each call: a date still equal to it was left alone, and a later
// one was stamped by the code under test.
QDateTime longAgo()
{
    return QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
}

TEST(SampleMetadata, AddTagTrimsLowerCasesAndSorts)
{
    SampleMetadata record;
    // Backdated so that the stamp made by addTag is strictly later; against a date taken just now,
    // both could fall in the same millisecond.
    record.modifiedDate = longAgo();
    record.addTag("  Kick  ");
    EXPECT_EQ(record.tags, QList<QString>{"kick"});
    EXPECT_GT(record.modifiedDate, longAgo());

    SampleMetadata other;
    other.addTag("Snare");
    other.addTag("acid");
    EXPECT_EQ(other.tags, (QList<QString>{"acid", "snare"}));
    other.addTag("KICK");
    EXPECT_EQ(other.tags, (QList<QString>{"acid", "kick", "snare"}));
}

TEST(SampleMetadata, AddTagThatChangesNothingKeepsTheDate)
{
    SampleMetadata record;
    record.tags = {"kick"};
    record.modifiedDate = longAgo();
    // Two inputs reduce to the tag already present, and two reduce to nothing. The no-break space
    // and the em space (U+2003) must be trimmed like ordinary blanks and tabs.
    for (const QString& text : {QString("kick"), QString(" \t Kick\u00a0"), QString(" \t \u2003"), QString()})
        record.addTag(text);
    EXPECT_EQ(record.tags, QList<QString>{"kick"});
    EXPECT_EQ(record.modifiedDate, longAgo());

    // Line breaks are not horizontal space.
    record.addTag("\nkick");
    EXPECT_EQ(record.tags.size(), 2);
}

TEST(SampleMetadata, AddTagOrdersByCodePointNotLocale)
{
    SampleMetadata record;
    // Set directly, bypassing addTag. 'B' is 0x42 and 'a' is 0x61, so code point order puts Beta
    // before alpha, where a locale's order would usually put alpha first.
    record.tags = {"zeta", "Beta"}; // stored unsorted and not lower-cased: kept as they are
    record.addTag("alpha");
    EXPECT_EQ(record.tags, (QList<QString>{"Beta", "alpha", "zeta"}));

    // U+1F600 (a surrogate pair in UTF-16) sorts after U+FF21 by code point.
    SampleMetadata wide;
    // The first UTF-16 unit of U+1F600 is 0xD83D, below 0xFF41, so QString's own operator<, which
    // compares units, would put these two the other way round.
    wide.addTag(QString::fromUcs4(U"\U0001F600"));
    wide.addTag(QString::fromUcs4(U"\uFF41"));
    EXPECT_EQ(wide.tags, (QList<QString>{QString::fromUcs4(U"\uFF41"), QString::fromUcs4(U"\U0001F600")}));

    // A decomposed spelling of a present tag is the same tag.
    SampleMetadata accents;
    accents.addTag(QString::fromUcs4(U"caf\u00e9"));
    accents.addTag(QString::fromUcs4(U"cafe\u0301"));
    EXPECT_EQ(accents.tags.size(), 1);
}

TEST(SampleMetadata, EmptinessAndEquality)
{
    SampleMetadata a;
    EXPECT_TRUE(a.isEmpty());
    SampleMetadata b = a;
    // One millisecond is enough to make records unequal, yet the date does not count as content
    // for isEmpty.
    b.modifiedDate = a.modifiedDate.addMSecs(1);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == SampleMetadata(a));

    // Notes that are set but blank still count as content: isEmpty asks whether the field is
    // present, not whether it has text.
    a.notes = QString("");
    EXPECT_FALSE(a.isEmpty());
    SampleMetadata c;
    c.derivedURLs = {"/x/a.wav"};
    EXPECT_FALSE(c.isEmpty());
}

TEST(SampleMetadata, NewRecordWritesOnlyTheRequiredKeys)
{
    const SampleMetadata record;
    const auto json = record.toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    // This order is not alphabetical, while a plain nlohmann::json object sorts its keys, so
    // toJson has to return a type that keeps insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"tags", "modifiedDate", "derivedURLs"}));
    // A failed decode would not equal the record, so this checks success and content together, the
    // date included.
    EXPECT_TRUE(SampleMetadata::fromJson(nlohmann::json::parse(json.dump())) == record);
}

TEST(SampleMetadata, FullRecordRoundTrips)
{
    SampleMetadata record;
    record.tags = {"kick", "\u00fcber"};
    record.source = "Field recording";
    record.notes = "";
    record.rating = 4;
    record.bpm = 123.5;
    record.musicalKey = "F#m";
    record.modifiedDate = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone::utc());
    record.sourceURL = "/lib/source.wav";
    record.derivedURLs = {"/lib/a.wav", "/lib/b.wav"};

    const auto json = record.toJson();
    // The date is written as seconds since 2001-01-01 UTC: 8526 days of 86400 s give 736646400,
    // and 07:08:09.123 adds 25689.123. The blank notes must appear as "" and not be left out.
    EXPECT_EQ(json.dump(),
              "{\"tags\":[\"kick\",\"\u00fcber\"],\"source\":\"Field recording\",\"notes\":\"\",\"rating\":4,"
              "\"bpm\":123.5,\"musicalKey\":\"F#m\",\"modifiedDate\":736672089.123,"
              "\"sourceURL\":\"/lib/source.wav\",\"derivedURLs\":[\"/lib/a.wav\",\"/lib/b.wav\"]}");
    const auto back = SampleMetadata::fromJson(nlohmann::json::parse(json.dump()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == record);
}

TEST(SampleMetadata, DecodingRules)
{
    struct Case {
        const char* json;
        bool decodes;
    };
    // Tags, date and derived URLs must be present and of the right type. Optional keys may be
    // absent or null, but one of a wrong type rejects the whole record. A rating of 3.0 passes as
    // a whole number and 2.5 does not; 1e300 seconds is beyond what a date can hold.
    const QList<Case> cases = {
        {R"({"tags":[],"modifiedDate":0,"derivedURLs":[]})", true},
        {R"({"tags":[],"modifiedDate":0,"derivedURLs":[],"source":null,"rating":null,"extra":1})", true},
        {R"({"tags":[],"modifiedDate":0,"derivedURLs":[],"rating":3.0})", true},
        {R"({"tags":[],"modifiedDate":0})", false},
        {R"({"tags":[],"derivedURLs":[]})", false},
        {R"({"modifiedDate":0,"derivedURLs":[]})", false},
        {R"({"tags":"kick","modifiedDate":0,"derivedURLs":[]})", false},
        {R"({"tags":[1],"modifiedDate":0,"derivedURLs":[]})", false},
        {R"({"tags":[],"modifiedDate":"2020","derivedURLs":[]})", false},
        {R"({"tags":[],"modifiedDate":0,"derivedURLs":[],"rating":"5"})", false},
        {R"({"tags":[],"modifiedDate":0,"derivedURLs":[],"rating":2.5})", false},
        {R"({"tags":[],"modifiedDate":0,"derivedURLs":[],"bpm":"fast"})", false},
        {R"({"tags":[],"modifiedDate":0,"derivedURLs":[],"notes":7})", false},
        {R"({"tags":[],"modifiedDate":1e300,"derivedURLs":[]})", false},
        {R"([])", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleMetadata::fromJson(nlohmann::json::parse(c.json)).has_value(), c.decodes) << c.json;

    const auto decoded = SampleMetadata::fromJson(
        nlohmann::json::parse(R"({"tags":["b","a"],"modifiedDate":-1.5,"derivedURLs":[],"rating":3.0})"));
    ASSERT_TRUE(decoded);
    // Decoding keeps the stored order; sorting belongs to addTag.
    EXPECT_EQ(decoded->tags, (QList<QString>{"b", "a"}));
    EXPECT_EQ(decoded->rating, 3);
    // A negative value counts back from 2001-01-01 00:00:00, so -1.5 s lands on 23:59:58.500 of
    // the day before.
    EXPECT_EQ(decoded->modifiedDate, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58, 500), QTimeZone::utc()));
    EXPECT_EQ(secondsSinceReferenceDate(decoded->modifiedDate), -1.5);
}

} // namespace
