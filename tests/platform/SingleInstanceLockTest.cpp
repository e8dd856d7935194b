#include "platform/SingleInstanceLock.h"

#include "platform/TemporaryFiles.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

TEST(SingleInstanceLock, OneHolderAtATimeAndFreeOnceReleased)
{
    TestSandbox sandbox;
    const QString file = SingleInstanceLock::defaultLockFile();
    EXPECT_EQ(file, sandbox.applicationSupport() + "/Cratewright/instance.lock");

    QString error;
    auto first = SingleInstanceLock::acquire(file, &error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_TRUE(SingleInstanceLock::isHeld());
    EXPECT_TRUE(QFileInfo(file).isFile());
    // A second start: refused, and not because of an error.
    EXPECT_FALSE(SingleInstanceLock::acquire(file, &error));
    EXPECT_TRUE(error.isEmpty());

    first.reset();
    EXPECT_FALSE(SingleInstanceLock::isHeld());
    EXPECT_TRUE(SingleInstanceLock::acquire(file, &error)) << "the lock file left behind is no obstacle";

    // Where no lock file can be made, the reason is given.
    QFile notAFolder(sandbox.path("plain-file"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    EXPECT_FALSE(SingleInstanceLock::acquire(notAFolder.fileName() + "/instance.lock", &error));
    EXPECT_EQ(error, "Not a directory");
}

// Each data folder's instance keeps its working files in a folder of its own under the shared
// temporary folder, which it only uses when no one else can have made or reached it first.
TEST(SingleInstanceLock, CoversAFolderOfItsOwnInTheTemporaryFolder)
{
    TestSandbox sandbox;
    const std::optional<QByteArray> previous =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    const QString temporary = sandbox.path("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const auto folderOf = [](const QString& lockFile) {
        auto lock = SingleInstanceLock::acquire(lockFile);
        EXPECT_TRUE(lock);
        return SingleInstanceLock::temporaryFolder();
    };

    const QString first = folderOf(sandbox.path("one/instance.lock"));
    const QString second = folderOf(sandbox.path("two/instance.lock"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), temporary);
    EXPECT_NE(first, second);
    EXPECT_TRUE(SingleInstanceLock::temporaryFolder().isEmpty()) << "released";
    EXPECT_FALSE(QFileInfo::exists(first)) << "an empty folder goes with its lock";
    {
        auto lock = SingleInstanceLock::acquire(sandbox.path("one/instance.lock"));
        ASSERT_TRUE(lock);
        EXPECT_EQ(SingleInstanceLock::temporaryFolder(), first) << "the same data folder, the same folder";
        EXPECT_EQ(TemporaryFiles::workingFolder(), first);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    // A link or a folder others may write into is not used; the work goes to the shared folder.
    ASSERT_TRUE(QFile::link(sandbox.path("elsewhere"), first));
    ASSERT_TRUE(QDir().mkpath(second));
    ASSERT_TRUE(QFile::setPermissions(second, QFile::Permissions(0x7775)));
    for (const char* data : {"one", "two"}) {
        auto lock = SingleInstanceLock::acquire(sandbox.path(QString(data) + "/instance.lock"));
        ASSERT_TRUE(lock);
        EXPECT_TRUE(SingleInstanceLock::temporaryFolder().isEmpty()) << data;
        EXPECT_EQ(TemporaryFiles::workingFolder(), temporary) << data;
    }
    EXPECT_TRUE(QFileInfo(first).isSymLink());
    if (previous)
        qputenv("TMPDIR", *previous);
    else
        qunsetenv("TMPDIR");
}
