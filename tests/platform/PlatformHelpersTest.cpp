/*
 * Checks small helpers that stand apart from each other. The compact optional and the interned
 * text are held against std::optional, and the two kinds of sort key against the direct name
 * comparison. The remaining tests check formatted text, console output, paths, change notices and
 * the release of shared lists. Where storage is shared, addresses and reference counts are checked
 * as well as values.
 */
#include "platform/AppPaths.h"
#include "platform/CompactOptional.h"
#include "platform/FailureReport.h"
#include "platform/FetchAhead.h"
#include "platform/FinderOrder.h"
#include "platform/InternedText.h"
#include "platform/Observable.h"
#include "platform/Printf.h"
#include "support/TestSandbox.h"

#include <QObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

TEST(Printf, RoundsAsC)
{
    // 40.25 is exact in binary, so it is a tie and goes to the even digit, 40.2; the double
    // nearest 0.05 lies slightly above it and gives 0.1.
    EXPECT_EQ(cformat("%.1f", 40.25), QString("40.2"));
    EXPECT_EQ(cformat("Duration: %.1fs", 0.05), QString("Duration: 0.1s"));
    EXPECT_EQ(cformat("%s", std::string(400, 'x').c_str()).size(), 400);
}

TEST(FailureReport, OneLineOnStandardOutput)
{
    testing::internal::CaptureStdout();
    reportFailure("Failed to rename item: ", "No such file");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to rename item: No such file\n");
}

TEST(AppPaths, FollowTheSandbox)
{
    TestSandbox sandbox;
    EXPECT_EQ(AppPaths::bundleSupport(), sandbox.applicationSupport() + "/com.cratewright");
    EXPECT_EQ(AppPaths::appSupport(), sandbox.applicationSupport() + "/Cratewright");
}

namespace {
struct Counter {
    int changes = 0;
    void changed() { ++changes; }
};
} // namespace

TEST(Observable, NotifiesOnlyOnRealChange)
{
    Counter c;
    std::optional<int> field;
    // Absent to absent is no change, absent to 3 is one, and 3 to 3 is none, which leaves the
    // count at 1.
    EXPECT_FALSE(setObservable(&c, field, std::optional<int>{}, &Counter::changed));
    EXPECT_TRUE(setObservable(&c, field, std::optional<int>{3}, &Counter::changed));
    EXPECT_FALSE(setObservable(&c, field, std::optional<int>{3}, &Counter::changed));
    EXPECT_EQ(c.changes, 1);
    setObservableAlways(&c, field, std::optional<int>{3}, &Counter::changed);
    EXPECT_EQ(c.changes, 2);
}

// Absent and every ordinary value, NaN and infinities included, come back as they went in and
// compare as std::optional does (NaN equals nothing, not even itself).
TEST(CompactOptional, KeepsWhatStdOptionalKeeps)
{
    for (const std::optional<double> value : {std::optional<double>(), std::optional(0.0), std::optional(-0.0),
                                              std::optional(48000.0), std::optional(std::nan("")),
                                              std::optional(-std::numeric_limits<double>::infinity()),
                                              std::optional(std::numeric_limits<double>::signaling_NaN())}) {
        const CompactOptional<double> stored(value);
        ASSERT_EQ(stored.get().has_value(), value.has_value());
        if (value) {
            // The sign is compared on its own because -0.0 == 0.0 would hide a lost one.
            EXPECT_EQ(std::signbit(*stored.get()), std::signbit(*value));
            EXPECT_EQ(std::isnan(*stored.get()), std::isnan(*value));
        }
        // value == value gives the expected answer: true for absent and ordinary values, false for
        // NaN.
        EXPECT_EQ(stored == value, value == value);
    }
    for (const std::optional<float> value : {std::optional<float>(), std::optional(0.5f), std::optional(std::nanf(""))}) {
        const CompactOptional<float> stored(value);
        EXPECT_EQ(stored.get().has_value(), value.has_value());
        EXPECT_EQ(stored == value, value == value);
    }
    // 0, -1 and the largest value have to come back as present, so none of them can serve as the
    // mark for absence.
    for (const std::optional<qint64> value : {std::optional<qint64>(), std::optional<qint64>(0),
                                              std::optional<qint64>(-1),
                                              std::optional(std::numeric_limits<qint64>::max())}) {
        EXPECT_EQ(CompactOptional<qint64>(value).get(), value);
    }
    EXPECT_FALSE(CompactOptional<int>().get().has_value());
}

TEST(InternedText, KeepsWhatStdOptionalKeeps)
{
    const QList<std::optional<QString>> values{std::nullopt, QString(), QString(""), QString("A4"), QString("a4"),
                                               QString::fromUtf8("C\u266f4")};
    for (const std::optional<QString>& value : values) {
        const InternedText stored(value);
        const std::optional<QString> back = stored;
        ASSERT_EQ(back.has_value(), value.has_value());
        if (value) {
            EXPECT_EQ(*back, *value);
            // A null and an empty QString compare equal, so the difference has to be checked
            // through isNull.
            EXPECT_EQ(back->isNull(), value->isNull());
        }
        for (const std::optional<QString>& other : values)
            EXPECT_EQ(stored == InternedText(other), value == other);
    }
    // One copy of a text for the process.
    const QString made = QString("G#") + QString::number(2);
    // made is put together at run time and has its own buffer, so equal addresses show that both
    // lead to one stored text.
    EXPECT_EQ(&*InternedText(made), &*InternedText(QStringLiteral("G#2")));
    // Also when a thread asks for more texts in turn than it keeps at hand, and on another thread.
    QList<const QString*> first;
    for (int i = 0; i < 7; ++i)
        first.append(&*InternedText(QStringLiteral("/Library %1").arg(i)));
    for (int round = 0; round < 2; ++round)
        for (int i = 6; i >= 0; --i) {
            const QString text = QStringLiteral("/Library %1").arg(i);
            // first holds bare addresses taken from temporaries, so a text has to stay at its
            // address after the handle that asked for it is gone.
            EXPECT_EQ(&*InternedText(text), first[i]) << i;
            EXPECT_EQ(*InternedText(text), text);
        }
    std::thread([&] { EXPECT_EQ(&*InternedText(QStringLiteral("/Library 3")), first[3]); }).join();
}

// A list let go of by a holder sharing it leaves the other holder's items as they were; its
// last holder lets go of every text it held.
TEST(FetchAhead, ALetGoListLeavesAnotherHoldersItemsAndReleasesItsOwnTexts)
{
    // The return type is spelled out because a plain lambda would return a copy of the text
    // instead of a reference to the one in the list.
    const auto textOf = [](const std::pair<int, QString>& item) -> const QString& { return item.second; };
    QStringList texts;
    QList<std::pair<int, QString>> list;
    for (int i = 0; i < 40; ++i) {
        texts.append(QString::number(i).repeated(30));
        list.append({i, texts.last()});
    }
    // list and other now share one block of items, and each text has two references, one in texts
    // and one in that block.
    QList<std::pair<int, QString>> other = list;
    FetchAhead::releaseList(list, textOf);
    EXPECT_TRUE(list.isEmpty());
    ASSERT_EQ(other.size(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(other.at(i).first, i);
        EXPECT_EQ(other.at(i).second, texts.at(i));
    }

    FetchAhead::releaseList(other, textOf);
    EXPECT_TRUE(other.isEmpty());
    // isDetached is true only when texts holds the last reference, so a release that missed an
    // item would show here.
    for (QString& text : texts)
        EXPECT_TRUE(text.isDetached()) << "still held by the list: " << text.left(4).toStdString();
}

TEST(FinderOrder, SortKeysOrderAsTheComparisonDoes)
{
    const QStringList names{"Take 10.wav", "take 9.wav", "Take 9.wav", "a.wav", "A.wav", "_x", "-y", " z", "1", "01",
                            "001a", "10", "9", "B", "b2", "b10", "Ä", "ä", "Z", "ß", "\U0001F941 drum", "", "x.y.z",
                            "Kick_02", "Kick-02", "Kick 02", "kick02"};
    for (const QString& a : names)
        for (const QString& b : names) {
            const int compared = finderCompare(a, b);
            const int keyed = finderSortKey(a).compare(finderSortKey(b));
            // Only the signs have to agree, as the size of either result has no meaning. Each pair
            // is tried both ways round, and each name against itself.
            EXPECT_EQ((compared > 0) - (compared < 0), (keyed > 0) - (keyed < 0))
                << a.toStdString() << " vs " << b.toStdString();
        }
}

TEST(FinderOrder, PlainKeysOrderAsTheCollatorDoes)
{
    auto plainKey = [](const QString& name) {
        QByteArray key;
        EXPECT_TRUE(appendFinderPlainKey(name, key)) << name.toStdString();
        return key;
    };
    auto expectSameOrder = [&](const QString& a, const QString& b) {
        const int collated = finderCompare(a, b);
        const int keyed = plainKey(a).compare(plainKey(b));
        EXPECT_EQ((collated > 0) - (collated < 0), (keyed > 0) - (keyed < 0))
            << a.toStdString() << " vs " << b.toStdString();
        return (collated > 0) - (collated < 0) == (keyed > 0) - (keyed < 0);
    };
    const QStringList names{"Take 10.wav", "take 9.wav", "Take 9.wav", "a.wav", "A.wav", "_x", "-y", " z", "1", "01",
                            "001a", "10", "9", "0", "00", "a0", "a", "a00b", "B", "b2", "b10", "", "x.y.z", "Kick_02",
                            "Kick-02", "Kick 02", "kick02", "Kick2", "v1.10", "v1.9", "~", "{a}", "[a]", "(a)", "a'b"};
    for (const QString& a : names)
        for (const QString& b : names)
            expectSameOrder(a, b);
    // Random names over every printable character, weighted towards digit runs and case pairs.
    const QString alphabet = QStringLiteral("aAbBzZ0123456789 0 1 9 -_.() !\"#$%&'*+,/:;<=>?@[\\]^`{|}~");
    quint32 state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    auto randomName = [&] {
        QString name;
        // The top three bits give a length from 0 to 7; the first draw, 87628868, gives 0 and so
        // an empty name. The letters are drawn without the lowest eight bits, which repeat quickly
        // in a generator of this kind.
        for (quint32 length = next() >> 29; length > 0; --length)
            name.append(alphabet.at(qsizetype((next() >> 8) % alphabet.size())));
        return name;
    };
    for (int i = 0; i < 40000; ++i)
        if (!expectSameOrder(randomName(), randomName()))
            break;
}

TEST(FinderOrder, OnlyPrintableAsciiNamesHavePlainKeys)
{
    QByteArray keys("x");
    // The tab is ASCII but not printable. The last name is plain ASCII throughout, yet its 252
    // characters, 251 of them one run of digits, are refused as well.
    for (const QString& name : {QStringLiteral("Ä.wav"), QStringLiteral("tab\there"), QStringLiteral("\U0001F941"),
                                QStringLiteral("a") + QString(251, u'7')}) {
        EXPECT_FALSE(appendFinderPlainKey(name, keys)) << name.toStdString();
        // Keys are appended to bytes the caller already has, so a refusal must leave those bytes
        // as they were.
        EXPECT_EQ(keys, QByteArray("x")) << "nothing is left of a refused name";
    }
}
