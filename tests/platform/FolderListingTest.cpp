/*
 * Runs passes over a small sandbox folder holding a hidden file, a subfolder and a link, and
 * checks what the visitor is handed. The visitor's return value steers the pass. A folder that
 * cannot be listed gives back an errno value.
 */
#include "platform/FolderListing.h"
#include "support/TestSandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

TEST(FolderListing, EveryEntryOnceWithItsKindAndNoLinkFollowed)
{
    TestSandbox sandbox;
    const QString dir = sandbox.path("list");
    QDir().mkpath(dir + "/Kick");
    QFile file(dir + "/.hidden.wav");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // The bytes are flushed before the date is set, as a write held back until close would replace
    // the date with the current time.
    file.flush();
    const QDateTime written = QDateTime::fromMSecsSinceEpoch(1700000000123);
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(QFile::link(dir + "/Kick", dir + "/link"));

    std::map<QString, std::pair<FolderEntry::Kind, qint64>> seen;
    EXPECT_EQ(FolderListing::forEach(dir,
                                     [&](const FolderEntry& entry) {
                                         const std::optional<FileState> state = entry.fileState();
                                         // Only the plain file has a state, so the folder, and the
                                         // link that leads to it, are recorded with size -1.
                                         seen[entry.fileName()] = {entry.kind(), state ? state->size : -1};
                                         if (state) {
                                             EXPECT_EQ(state->modifiedMs, 1700000000123) << "the file's own date";
                                         }
                                         return true;
                                     }),
              std::nullopt);
    const std::map<QString, std::pair<FolderEntry::Kind, qint64>> expected = {
        {".hidden.wav", {FolderEntry::Kind::file, 5}},
        {"Kick", {FolderEntry::Kind::folder, -1}},
        {"link", {FolderEntry::Kind::link, -1}},
    };
    EXPECT_EQ(seen, expected);

    int visited = 0;
    // The count goes 1, then 2; 2 < 2 is false, so the third entry is not visited.
    FolderListing::forEach(dir, [&](const FolderEntry&) { return ++visited < 2; });
    EXPECT_EQ(visited, 2) << "a visit that says stop ends the pass";

    QStringList names;
    EXPECT_EQ(FolderListing::names(dir + "/missing", names), FileError(ENOENT));
    EXPECT_EQ(FolderListing::names(dir + "/.hidden.wav", names), FileError(ENOTDIR));
    EXPECT_TRUE(names.isEmpty());
}
