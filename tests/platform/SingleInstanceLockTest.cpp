#include "platform/SingleInstanceLock.h"

#include "support/TestSandbox.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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
