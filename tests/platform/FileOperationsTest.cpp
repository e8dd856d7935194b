/*
 * Runs the file helpers on real files in a sandbox and checks both the returned error and what is
 * left on disk. An empty optional means success; failures are compared by their errno value. After
 * a refused or failed operation the tests read the destination again and list its folder, hidden
 * entries included, so that neither damage nor a leftover temporary file goes unseen.
 */
#include "platform/FileOperations.h"
#include "platform/PendingFile.h"
#include "support/LimitedSpace.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Creates missing parent folders first, so tests can write nested paths directly. The file is
// closed, and so flushed, on return.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden entries are included because a leftover temporary file might be one.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(FileOperations, SafeNamesAndContainment)
{
    for (const QString& name : QStringList{"", ".", "..", "a/b", "/", QString("a") + QChar(0) + "b"})
        EXPECT_FALSE(FileOperations::isSafeName(name)) << name.toStdString();
    // Only the exact names "." and ".." are special; dots elsewhere in a name are fine.
    for (const QString& name : QStringList{"Kick", "...", ".hidden", "a b", "Kick..wav"})
        EXPECT_TRUE(FileOperations::isSafeName(name)) << name.toStdString();

    EXPECT_TRUE(FileOperations::isInside("/lib/Kick/a.wav", "/lib"));
    // A folder counts as inside itself, and a trailing slash makes no difference.
    EXPECT_TRUE(FileOperations::isInside("/lib", "/lib/"));
    // Shares the leading characters "/lib" but not the folder, so comparing bare string prefixes
    // would be wrong here.
    EXPECT_FALSE(FileOperations::isInside("/libs/a.wav", "/lib"));
    // The ".." is resolved first, which makes the path "/etc".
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
    // Both refused moves must leave source and destination in place.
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
    // A file read in several pieces, the last one short, arrives byte for byte.
    QByteArray large(5 * 512 * 1024 + 77, Qt::Uninitialized);
    // The term i / 4096 shifts the pattern by one for each 4 KiB block. Without it the bytes would
    // repeat every 256, and pieces written in the wrong order would look right. Byte 0 is 0, byte
    // 4096 is 1, and byte 524288, where the second 512 KiB begins, is 128.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 4096);
    write(dir + "/large.wav", large);
    EXPECT_EQ(FileOperations::copyFile(dir + "/large.wav", dir + "/out/large.wav", FileOperations::Existing::keep),
              std::nullopt);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
    EXPECT_TRUE(read(dir + "/out/large.wav") == large);

    // A missing source leaves nothing behind, not even the temporary file.
    EXPECT_TRUE(FileOperations::copyFile(dir + "/gone.wav", dir + "/out/dst.wav", FileOperations::Existing::replace));
    EXPECT_EQ(read(dir + "/out/dst.wav"), "new bytes");
    // An exact listing, so a temporary file under whatever name would fail it.
    EXPECT_EQ(entries(dir + "/out"), (QStringList{"dst.wav", "large.wav"}));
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
    // The path exists but is a file. A plain mkdir(2) would report EEXIST here, which a caller
    // could mistake for a folder that is already there.
    EXPECT_EQ(FileOperations::createFolders(dir + "/file"), FileError(ENOTDIR));
}

TEST(FileOperations, FolderCopiesAreWholeNeverReplaceAndNeverGoIntoThemselves)
{
    TestSandbox sandbox;
    const QString dir = sandbox.path("tree");
    write(dir + "/Kit/a.wav", "A");
    write(dir + "/Kit/.hidden", "H");
    write(dir + "/Kit/Sub/b.wav", "B");
    QDir().mkpath(dir + "/Kit/Empty");
    write(dir + "/elsewhere.wav", "E");
    // The link leads to a file outside Kit; copying it would bring in content that is not part of
    // the folder.
    ASSERT_TRUE(QFile::link(dir + "/elsewhere.wav", dir + "/Kit/link.wav"));

    EXPECT_EQ(FileOperations::copyFolder(dir + "/Kit", dir + "/Copy"), std::nullopt);
    EXPECT_EQ(entries(dir + "/Copy"), (QStringList{".hidden", "Empty", "Sub", "a.wav"})) << "no link is copied";
    EXPECT_EQ(read(dir + "/Copy/a.wav"), "A");
    EXPECT_EQ(read(dir + "/Copy/Sub/b.wav"), "B");

    EXPECT_EQ(FileOperations::copyFolder(dir + "/Kit", dir + "/Copy"), FileError(EEXIST));
    // The refused copy must not have merged a second Kit into the existing one.
    EXPECT_EQ(entries(dir + "/Copy/Sub"), QStringList{"b.wav"});
    // A destination below the source is refused at any depth, since the copy would otherwise meet
    // its own output while walking the source.
    EXPECT_EQ(FileOperations::copyFolder(dir + "/Kit", dir + "/Kit/Sub/Kit"), FileError(EINVAL));
    EXPECT_EQ(FileOperations::copyFolder(dir + "/Kit", dir + "/Kit/Kit"), FileError(EINVAL));
    EXPECT_EQ(entries(dir + "/Kit/Sub"), QStringList{"b.wav"});
    EXPECT_EQ(FileOperations::copyFolder(dir + "/Kit/a.wav", dir + "/NotAFolder"), FileError(ENOTDIR));
    EXPECT_FALSE(FileOperations::exists(dir + "/NotAFolder"));

    // A copy that runs out of space leaves nothing of itself.
    write(dir + "/Big/small.wav", "s");
    // At 512 KiB this cannot fit into the 256 KiB allowed below, while small.wav can. The folder
    // must end up empty even if the small file was copied first.
    write(dir + "/Big/large.wav", QByteArray(512 * 1024, 'x'));
    QDir().mkpath(dir + "/Full");
    LimitedSpace space(dir + "/Full", 256 * 1024);
    // The size limit cannot be set up everywhere. Skipping ends the test, so this part has to come
    // last.
    if (!space.active())
        GTEST_SKIP() << space.reason().toStdString();
    EXPECT_TRUE(FileOperations::copyFolder(dir + "/Big", dir + "/Full/Big").has_value());
    EXPECT_TRUE(entries(dir + "/Full").isEmpty());
}

TEST(PendingFile, TheDestinationChangesOnlyOnASuccessfulCommit)
{
    TestSandbox sandbox;
    const QString dir = sandbox.path("pending");
    QDir().mkpath(dir);
    const QString target = dir + "/a.wav";
    write(target, "old");
    // Group read without access for others is set on purpose, so that the check at the end can
    // tell whether a replacement took over the old file's permissions.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    {
        // Goes out of scope without a commit, so the destructor has to remove the pending file.
        PendingFile dropped = PendingFile::create(target);
        ASSERT_TRUE(dropped.isOpen());
        ASSERT_EQ(::write(dropped.fd(), "new", 3), 3);
    }
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(dir), QStringList{"a.wav"}) << "nothing left of the dropped file";

    PendingFile kept = PendingFile::create(target);
    ASSERT_EQ(::write(kept.fd(), "new", 3), 3);
    PendingFile::Commit keep;
    // An existing target is refused at commit, not at create: the pending file opens and takes
    // data as usual.
    keep.existing = PendingFile::Existing::keep;
    EXPECT_EQ(kept.commit(keep), FileError(EEXIST));
    EXPECT_EQ(read(target), "old");

    PendingFile refused = PendingFile::create(target);
    ASSERT_EQ(::write(refused.fd(), "new", 3), 3);
    QByteArray seen;
    // The hook is given the path of the finished file before it takes the target's place.
    // Returning false cancels the commit.
    EXPECT_EQ(refused.commit({}, [&](const QString& complete) {
        seen = read(complete);
        return false;
    }),
              FileError(ECANCELED));
    EXPECT_EQ(seen, "new") << "the hook sees the complete file";
    EXPECT_EQ(read(target), "old");
    // Both pending objects are still alive here, so it is the failed commit, not the destructor,
    // that must have cleaned up.
    EXPECT_EQ(entries(dir), QStringList{"a.wav"});

    EXPECT_EQ(PendingFile::replaceContents(target, "new", {}), std::nullopt);
    EXPECT_EQ(read(target), "new");
    // The mask keeps the owner, group and other bits and drops Qt's separate user bits (0x0700),
    // which describe the current user's access. What remains must be 0x6040.
    EXPECT_EQ(QFile::permissions(target) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(entries(dir), QStringList{"a.wav"});
}

TEST(PendingFile, ALinkIsFollowedOrItselfReplaced)
{
    TestSandbox sandbox;
    const QString dir = sandbox.path("links");
    QDir().mkpath(dir + "/elsewhere");
    const QString real = dir + "/elsewhere/real.wav";
    write(real, "real");
    ASSERT_TRUE(QFile::link(real, dir + "/followed.wav"));
    ASSERT_TRUE(QFile::link(real, dir + "/replaced.wav"));

    // By default the link is followed: the link stays and its target gets the new bytes.
    EXPECT_EQ(PendingFile::replaceContents(dir + "/followed.wav", "through", {}), std::nullopt);
    EXPECT_TRUE(QFileInfo(dir + "/followed.wav").isSymLink());
    EXPECT_EQ(read(real), "through");

    // With Link::replace a regular file takes the link's place, and the former target keeps what
    // the previous step wrote.
    EXPECT_EQ(PendingFile::replaceContents(dir + "/replaced.wav", "own", {}, PendingFile::Link::replace), std::nullopt);
    EXPECT_FALSE(QFileInfo(dir + "/replaced.wav").isSymLink());
    EXPECT_EQ(read(dir + "/replaced.wav"), "own");
    EXPECT_EQ(read(real), "through");

    ASSERT_TRUE(QFile::link(dir + "/nowhere.wav", dir + "/dangling.wav"));
    // Following a link to nowhere is an error; the missing target is not taken as a new file to
    // create.
    EXPECT_EQ(PendingFile::replaceContents(dir + "/dangling.wav", "x", {}), FileError(ENOENT));
}
