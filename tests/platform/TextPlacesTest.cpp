#include "platform/TextPlaces.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

// Every text of the universe answers as the reference table does, looked for alone and with
// each kind of likely place: its own, the next one, a free one, one past the end.
void expectSameAsTable(const TextPlaces& places, const QHash<QString, quint32>& table, const QStringList& universe)
{
    ASSERT_EQ(places.size(), table.size());
    std::set<quint32> used;
    for (const QString& text : universe) {
        const auto expected = table.constFind(text);
        const std::optional<quint32> want =
            expected == table.cend() ? std::nullopt : std::optional<quint32>(expected.value());
        EXPECT_EQ(places.find(text), want) << text.toStdString();
        EXPECT_EQ(places.contains(text), want.has_value());
        for (quint32 likely : {want.value_or(0), want.value_or(0) + 1, quint32(0), places.placeCount(),
                               TextPlaces::kNoPlace}) {
            TextPlaces::Guesses guesses;
            guesses.next = likely;
            EXPECT_EQ(places.find(text, guesses), want) << text.toStdString() << " near " << likely;
        }
        if (want) {
            EXPECT_TRUE(places.isUsed(*want));
            EXPECT_EQ(places.textAt(*want), text);
            used.insert(*want);
        }
    }
    EXPECT_EQ(qsizetype(used.size()), table.size());
    quint32 usedPlaces = 0;
    for (quint32 place = 0; place < places.placeCount(); ++place)
        usedPlaces += places.isUsed(place) ? 1 : 0;
    EXPECT_EQ(usedPlaces, quint32(table.size()));
}

// As a restart looks a library's paths up: each with the places the order so far suggests.
std::vector<std::optional<quint32>> walk(const TextPlaces& places, const QStringList& texts)
{
    std::vector<std::optional<quint32>> found;
    TextPlaces::Guesses guesses;
    for (const QString& text : texts)
        found.push_back(places.find(text, guesses));
    return found;
}

} // namespace

TEST(TextPlaces, AnswersAsAHashTableThroughAddsRemovalsAndReuse)
{
    // Few slots and many removals: runs of neighbouring slots, some wrapping past the table's
    // end, closed up at each removal. Several sizes, so the table is near half full in each.
    for (const int textCount : {6, 7, 14, 15, 30, 60}) {
        SCOPED_TRACE(textCount);
        QStringList universe;
        for (int i = 0; i < textCount; ++i)
            universe.append(QStringLiteral("/Lib/%1/%2.wav").arg(i % 7).arg(i));
        universe.append(QString());
        std::mt19937 random(39);
        TextPlaces places;
        QHash<QString, quint32> table;
        QList<quint32> freed;
        for (int step = 0; step < 3000; ++step) {
            const QString& text = universe.at(qsizetype(random() % quint32(universe.size())));
            if (random() % 3 != 0) {
                const quint32 before = places.placeCount();
                const auto [place, added] = places.insert(text);
                EXPECT_EQ(added, !table.contains(text));
                if (!added) {
                    EXPECT_EQ(place, table.value(text));
                } else if (!freed.isEmpty()) {
                    // The place freed last is the next one handed out.
                    EXPECT_EQ(place, freed.takeLast());
                } else {
                    EXPECT_EQ(place, before);
                }
                table.insert(text, place);
            } else {
                const std::optional<quint32> place = places.remove(text);
                const auto expected = table.constFind(text);
                EXPECT_EQ(place.has_value(), expected != table.cend());
                if (place) {
                    EXPECT_EQ(*place, expected.value());
                    table.remove(text);
                    freed.append(*place);
                }
            }
            if (step % 50 == 0 || step > 2950)
                expectSameAsTable(places, table, universe);
            if (HasFailure())
                return;
        }
        // Sharing an equal text changes no answer.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            places.shareText(it.value(), QString(it.key().constData(), it.key().size()));
        expectSameAsTable(places, table, universe);
        places.clear();
        expectSameAsTable(places, {}, universe);
    }
}

TEST(TextPlaces, WalksInAndOutOfOrderFindWhatTheTableFinds)
{
    QStringList added;
    for (int i = 0; i < 5000; ++i)
        added.append(QStringLiteral("/Samples/Kit %1/hit %2.wav").arg(i / 50, 3, 10, QLatin1Char('0')).arg(i % 50));
    TextPlaces places;
    places.reserve(added.size() / 2);
    QHash<QString, quint32> table;
    for (const QString& text : std::as_const(added))
        table.insert(text, places.insert(text).first);
    // Some removed and some added again at freed places, out of order.
    for (int i = 100; i < 5000; i += 97) {
        places.remove(added.at(i));
        table.remove(added.at(i));
    }
    for (int i = 4900; i >= 0; i -= 194)
        table.insert(added.at(i), places.insert(added.at(i)).first);

    QStringList inOrder = added;
    // Added by the numbers in the names, as a folder walk lists them, and looked up by their
    // characters, as the saved indexes are kept ("hit 10" before "hit 2"), or the other way round.
    QStringList byCharacters = added;
    std::sort(byCharacters.begin(), byCharacters.end());
    QStringList reversed(added.rbegin(), added.rend());
    QStringList mixed = added;
    std::shuffle(mixed.begin(), mixed.end(), std::mt19937(5));
    // Paths with no place, and paths looked up twice in a row or again later.
    QStringList gapsAndRepeats;
    for (int i = 0; i < 5000; i += 3) {
        gapsAndRepeats.append(added.at(i));
        gapsAndRepeats.append(added.at(i) + QStringLiteral(".missing"));
        if (i % 2 == 0)
            gapsAndRepeats.append(added.at(i));
        if (i % 7 == 0)
            gapsAndRepeats.append(added.at(i / 2));
    }
    for (const QStringList* texts : {&inOrder, &byCharacters, &reversed, &mixed, &gapsAndRepeats}) {
        const std::vector<std::optional<quint32>> found = walk(places, *texts);
        for (qsizetype i = 0; i < texts->size(); ++i) {
            const auto expected = table.constFind(texts->at(i));
            ASSERT_EQ(found[size_t(i)], expected == table.cend() ? std::nullopt : std::optional(expected.value()))
                << texts->at(i).toStdString();
        }
    }
}

TEST(TextPlaces, ACopyOfTheTextsKeepsThemWhileTheTableChangesInAnyOfItsChunks)
{
    // Over three chunks of texts: changes at the first and last places of chunks, at freed places
    // and past the end.
    QStringList universe;
    for (int i = 0; i < 3000; ++i)
        universe.append(QStringLiteral("/Lib/%1.wav").arg(i));
    TextPlaces places;
    QHash<QString, quint32> table;
    for (int i = 0; i < 2500; ++i)
        table.insert(universe.at(i), places.insert(universe.at(i)).first);
    EXPECT_TRUE(places.isDetached());

    std::optional<TextPlaces::Texts> copy = places.texts();
    EXPECT_FALSE(places.isDetached()) << "a copy shares the texts";
    for (const int i : {0, 1023, 1024, 2047, 2048, 2499}) {
        places.remove(universe.at(i));
        table.remove(universe.at(i));
    }
    for (const int i : {2500, 2501, 2502, 2503, 2504, 2505, 2506, 2999})
        table.insert(universe.at(i), places.insert(universe.at(i)).first);
    places.shareText(table.value(universe.at(1500)), QString(universe.at(1500).constData(), universe.at(1500).size()));
    expectSameAsTable(places, table, universe);

    ASSERT_EQ(copy->placeCount(), 2500u);
    for (quint32 place = 0; place < copy->placeCount(); ++place) {
        ASSERT_TRUE(copy->isUsed(place));
        ASSERT_EQ(copy->textAt(place), universe.at(place));
    }
    EXPECT_FALSE(copy->isUsed(2500));
    copy.reset();
    EXPECT_TRUE(places.isDetached()) << "nothing shared once the copy is gone";
}
