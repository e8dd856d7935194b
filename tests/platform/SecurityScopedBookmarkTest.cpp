/*
 * Makes a bookmark for a folder, resolves it back to its location, and checks that both steps give
 * a reason when they refuse.
 */
#include "platform/SecurityScopedBookmark.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SecurityScopedBookmarkTest, resolvesToTheFolderUntilItIsGone)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Drums";
    ASSERT_TRUE(QDir().mkpath(folder));

    const auto bookmark = SecurityScopedBookmark::create(folder);
    ASSERT_TRUE(bookmark);
    const auto resolved = SecurityScopedBookmark::resolve(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->location, folder);
    EXPECT_FALSE(resolved->isStale);

    // The bookmark's bytes stay the same while the folder goes, so the failure below shows that
    // resolve looks at the disk.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QString error;
    EXPECT_FALSE(SecurityScopedBookmark::resolve(*bookmark, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SecurityScopedBookmarkTest, refusesWhatIsNoFolder)
{
    QTemporaryDir dir;
    QFile file(dir.path() + "/a.wav");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& location : {dir.path() + "/missing", file.fileName(), QString("relative"), QString()}) {
        // A new text for each case keeps an earlier reason from passing as this one's.
        QString error;
        EXPECT_FALSE(SecurityScopedBookmark::create(location, &error)) << location.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The last bytes are the absolute path of an existing file, which is refused because it is no
    // folder.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("relative/path"), file.fileName().toUtf8()}) {
        QString error;
        EXPECT_FALSE(SecurityScopedBookmark::resolve(bytes, &error)) << bytes.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
