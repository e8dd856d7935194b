#include "platform/FileOperations.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(FileOperations, SafeNamesAndContainment)
{
    for (const QString& name : QStringList{"", ".", "..", "a/b", "/", QString("a") + QChar(0) + "b"})
        EXPECT_FALSE(FileOperations::isSafeName(name)) << name.toStdString();
    for (const QString& name : QStringList{"Kick", "...", ".hidden", "a b", "Kick..wav"})
        EXPECT_TRUE(FileOperations::isSafeName(name)) << name.toStdString();

    EXPECT_TRUE(FileOperations::isInside("/lib/Kick/a.wav", "/lib"));
    EXPECT_TRUE(FileOperations::isInside("/lib", "/lib/"));
    EXPECT_FALSE(FileOperations::isInside("/libs/a.wav", "/lib"));
    EXPECT_FALSE(FileOperations::isInside("/lib/../etc", "/lib"));
}

TEST(FileOperations, MovesNeverReplace)
{
    TestSandbox sandbox;
    const QString dir = sandbox.path("move");
    write(dir + "/a.wav", "A");
    write(dir + "/b.wav", "B");
    QDir().mkpath(dir + "/Empty");
    QDir().mkpath(dir + "/Kick");

    EXPECT_EQ(FileOperations::moveNoReplace(dir + "/a.wav", dir + "/b.wav"), FileError(EEXIST));
    // rename(2) would replace an empty folder; this must not.
    EXPECT_TRUE(FileOperations::moveNoReplace(dir + "/Kick", dir + "/Empty").has_value());
    EXPECT_EQ(read(dir + "/a.wav"), "A");
    EXPECT_EQ(read(dir + "/b.wav"), "B");
    EXPECT_EQ(entries(dir), (QStringList{"Empty", "Kick", "a.wav", "b.wav"}));

    EXPECT_EQ(FileOperations::moveNoReplace(dir + "/a.wav", dir + "/Kick/a.wav"), std::nullopt);
    EXPECT_EQ(read(dir + "/Kick/a.wav"), "A");
    EXPECT_EQ(FileOperations::moveNoReplace(dir + "/missing.wav", dir + "/c.wav"),
              FileError(ENOENT));
}

TEST(FileOperations, CopyKeepsOrReplacesOnlyWhenComplete)
{
    TestSandbox sandbox;
    const QString dir = sandbox.path("copy");
    write(dir + "/src.wav", "new bytes");
    write(dir + "/out/dst.wav", "old");

    EXPECT_EQ(FileOperations::copyFile(dir + "/src.wav", dir + "/out/dst.wav", FileOperations::Existing::keep),
              FileError(EEXIST));
    EXPECT_EQ(read(dir + "/out/dst.wav"), "old");
    EXPECT_EQ(FileOperations::copyFile(dir + "/src.wav", dir + "/out/dst.wav", FileOperations::Existing::replace),
              std::nullopt);
    EXPECT_EQ(read(dir + "/out/dst.wav"), "new bytes");

    // A missing source leaves nothing behind, not even the temporary file.
    EXPECT_TRUE(FileOperations::copyFile(dir + "/gone.wav", dir + "/out/dst.wav", FileOperations::Existing::replace));
    EXPECT_EQ(read(dir + "/out/dst.wav"), "new bytes");
    EXPECT_EQ(entries(dir + "/out"), QStringList{"dst.wav"});
}

TEST(FileOperations, CreateFoldersAcceptsExistingAndRefusesAFileInTheWay)
{
    TestSandbox sandbox;
    const QString dir = sandbox.path("mk");
    EXPECT_EQ(FileOperations::createFolders(dir + "/a/b/c"), std::nullopt);
    EXPECT_EQ(FileOperations::createFolders(dir + "/a/b"), std::nullopt);
    EXPECT_TRUE(QFileInfo(dir + "/a/b/c").isDir());
    write(dir + "/file", "x");
    EXPECT_EQ(FileOperations::createFolders(dir + "/file/sub"), FileError(ENOTDIR));
    EXPECT_EQ(FileOperations::createFolders(dir + "/file"), FileError(ENOTDIR));
}
