#include "app/CratewrightApp.h"

#include "library/manager/LibraryManager.h"
#include "library/manager/ManagerTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"
#include "views/main/ContentView.h"
#include "views/main/ContentViewState.h"

#include <QAction>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

TEST(MainWindowTest, HostsTheContentAndItsFileCommandOpensTheWindowsChooser)
{
    TestSandbox sandbox;
    CratewrightApp app;
    MainWindow* window = app.openMainWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ContentView* content = window->contentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(window->centralWidget(), content);
    EXPECT_TRUE(content->emptyState()->isVisible()) << "a fresh start has no library";

    QStringList asked;
    const QString folder = sandbox.path("Found/one.wav");
    ASSERT_TRUE(AudioFixtures::write(folder, AudioFixtures::Spec::seconds(0.05)));
    content->model().libraryRequests().setFolderChooser([&](const QString& message, const QString& prompt) -> std::optional<QString> {
        asked << message + " | " + prompt;
        return sandbox.root() + "/Found";
    });
    window->commands()->addSampleFolder()->trigger();
    EXPECT_EQ(asked, QStringList{"Select a folder containing audio samples | Add Library"});
    LibraryManager& manager = app.libraryManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.libraries().size() == 1; }, 10000));
    EXPECT_TRUE(manager.libraries().first()->isMasterLibrary()) << "the first folder becomes the sample library";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.libraries().first()->isScanning(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->browser()->isVisible(); }));

    // The scan's background runs end before the application goes.
    managertest::stopBackgroundWork(manager);
}
