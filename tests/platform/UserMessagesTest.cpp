/*
 * Checks how repeated messages are folded: entries with equal text become one, groups keep the
 * order of first appearance, and long detail lists are cut short.
 */
#include "platform/UserMessages.h"

#include <gtest/gtest.h>

namespace {

using Message = UserMessages::Message;

TEST(UserMessages, OneTextIsToldOnceWithEveryDetailInOrder)
{
    QList<Message> many;
    for (int i = 0; i < 14; ++i)
        many.append(Message{"Failed to import file", QString("file %1").arg(i)});
    many.insert(1, Message{"Could not save settings", "Disk full"});
    // Repeats a detail already listed, so it must not count: 14 distinct details, ten shown, 4
    // more.
    many.append(Message{"Failed to import file", "file 0"});

    const QList<Message> told = UserMessages::grouped(many);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].text, "Failed to import file");
    QStringList first;
    for (int i = 0; i < 10; ++i)
        first << QString("file %1").arg(i);
    EXPECT_EQ(told[0].details, first.join('\n') + "\n…and 4 more");
    EXPECT_EQ(told[1], (Message{"Could not save settings", "Disk full"}));

    // Eleven are listed whole: "and 1 more" would take the line the last one needs.
    QList<Message> eleven(many.begin(), many.begin() + 12);
    // Drops the settings message, leaving "file 0" to "file 10": eleven lines, hence ten line
    // breaks.
    eleven.removeAt(1);
    EXPECT_EQ(UserMessages::grouped(eleven)[0].details.count('\n'), 10);
    EXPECT_EQ(UserMessages::grouped({{"Quit", ""}, {"Quit", ""}}), (QList<Message>{{"Quit", ""}}));
}

} // namespace
