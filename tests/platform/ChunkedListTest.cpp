/*
 * Checks that copies of a ChunkedList are independent values. A plain vector receives the same
 * appends and writes as the list, and snapshots of both are kept in pairs, so a write leaking into
 * an earlier copy shows up as a mismatch.
 */
#include "platform/ChunkedList.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Uses only size and at, so it reads through a const list.
template <typename List>
std::vector<QString> contents(const List& list)
{
    std::vector<QString> out;
    for (qsizetype i = 0; i < list.size(); ++i)
        out.push_back(list.at(i));
    return out;
}

} // namespace

TEST(ChunkedList, ACopyKeepsItsValuesWhileEitherSideChangesAnyChunk)
{
    // Chunks of four: appends and writes at the first, last and middle places of chunks.
    using List = ChunkedList<QString, 2>;
    List list;
    std::vector<QString> expected;
    std::vector<std::pair<List, std::vector<QString>>> copies;
    list.reserve(6);
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 5; ++i) {
            expected.push_back(QStringLiteral("a%1.%2").arg(round).arg(i));
            list.append(expected.back());
        }
        copies.emplace_back(list, expected);
        // With five elements these are 0, 3, 4, 2 and 4: both ends of the first chunk, the start
        // of the second, and a middle.
        for (const qsizetype at : {qsizetype(0), qsizetype(3), qsizetype(4), list.size() / 2, list.size() - 1}) {
            expected[size_t(at)] = QStringLiteral("s%1.%2").arg(round).arg(at);
            list.set(at, expected[size_t(at)]);
        }
        copies.emplace_back(list, expected);
        ASSERT_EQ(contents(list), expected) << "round " << round;
        for (const auto& [copy, itsValues] : copies)
            ASSERT_EQ(contents(copy), itsValues) << "round " << round;
    }
    // A copy written to leaves the original as it was.
    auto& [copy, itsValues] = copies.front();
    copy.set(1, QStringLiteral("copy"));
    copy.append(QStringLiteral("copy's own"));
    EXPECT_EQ(contents(list), expected);
    EXPECT_EQ(copy.at(1), QStringLiteral("copy"));
    // The first copy was taken at five elements, plus its own append.
    EXPECT_EQ(copy.size(), 6);
    EXPECT_EQ(copy.at(5), QStringLiteral("copy's own"));
}
