/*
 * Follows an Updater's checks through checkFinished, whose second argument is true for a check
 * asked for and false for one begun by start(). Checks end in a later turn of the event loop, so
 * the tests wait on signal spies. The date and switches outlive an Updater, hence the sandbox made
 * first.
 */
#include "platform/Updater.h"

#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(UpdaterTest, ACheckRunsOnlyOnceStartedAndRecordsItsDate)
{
    TestSandbox sandbox;
    Updater updater;
    QSignalSpy finished(&updater, &Updater::checkFinished);
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    // Gives a wrongly queued result the chance to arrive before the spy is found empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());

    QSignalSpy canCheck(&updater, &Updater::canCheckForUpdatesChanged);
    updater.start();
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.lastUpdateCheckDate());

    // A second of slack, so a stored date that lost its fraction would not compare as earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates()) << "a running check blocks another";
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(updater.canCheckForUpdates());
    // True at start(), false while the check runs, true again at its end.
    EXPECT_EQ(canCheck.size(), 3);
    EXPECT_EQ(finished.first().at(0).toString(), Updater::checkResultMessage());
    EXPECT_TRUE(finished.first().at(1).toBool());
    ASSERT_TRUE(updater.lastUpdateCheckDate());
    EXPECT_GE(*updater.lastUpdateCheckDate(), before);

    Updater later;
    EXPECT_EQ(later.lastUpdateCheckDate(), updater.lastUpdateCheckDate()) << "the date persists";
}

TEST(UpdaterTest, SwitchesPersistAndAnOverdueAutomaticCheckRunsQuietly)
{
    TestSandbox sandbox;
    {
        Updater updater;
        EXPECT_FALSE(updater.automaticallyChecksForUpdates());
        EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
        updater.setAutomaticallyDownloadsUpdates(true);
        updater.setAutomaticallyChecksForUpdates(true);
    }
    Updater updater;
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_TRUE(updater.automaticallyDownloadsUpdates());
    QSignalSpy finished(&updater, &Updater::checkFinished);
    // The sandbox holds no check date yet, so a check is due at once.
    updater.start();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.first().at(1).toBool()) << "background checks show nothing";
}
