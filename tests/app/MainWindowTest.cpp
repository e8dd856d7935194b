/*
 * Runs the application object and its main window under a live Qt event loop. One test follows the
 * add-folder command from the window, through the content view's library requests, to the library
 * manager and waits for the scan to end. The other starts the application three times in turn and
 * compares the window's size, place and sidebar with what the previous start left. In both, the
 * sandbox is declared before the application, so it is destroyed after it.
 */
#include "app/CratewrightApp.h"

#include "library/manager/LibraryManager.h"
#include "library/manager/ManagerTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"
#include "views/main/ContentView.h"
#include "views/main/ContentViewState.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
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
    // The path is that of a file; the chooser below hands back its parent, which then holds one
    // short sample.
    ASSERT_TRUE(AudioFixtures::write(folder, AudioFixtures::Spec::seconds(0.05)));
    // Answers in place of a dialog, and has to be set before the command is triggered.
    content->model().libraryRequests().setFolderChooser([&](const QString& message, const QString& prompt) -> std::optional<QString> {
        asked << message + " | " + prompt;
        return sandbox.root() + "/Found";
    });
    window->commands()->addSampleFolder()->trigger();
    // Checked without waiting, so the chooser has to be asked while trigger() is still running.
    EXPECT_EQ(asked, QStringList{"Select a folder containing audio samples | Add Library"});
    LibraryManager& manager = app.libraryManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.libraries().size() == 1; }, 10000));
    EXPECT_TRUE(manager.libraries().first()->isMasterLibrary()) << "the first folder becomes the sample library";
    // The library may be listed before its scan has ended, so the end is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.libraries().first()->isScanning(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->browser()->isVisible(); }));

    // The scan's background runs end before the application goes.
    managertest::stopBackgroundWork(manager);
}

// As the user meets it across runs: each application below is a new start on the same settings.
TEST(MainWindowTest, TheWindowComesBackWithItsSizePlaceAndColumnsOntoAScreen)
{
    TestSandbox sandbox;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto start = [](CratewrightApp& app) {
        MainWindow* window = app.openMainWindow();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    };
    const auto sidebarWidth = [](MainWindow* window) { return window->contentView()->splitter()->sizes().value(0); };
    {
        CratewrightApp app;
        MainWindow* window = start(app);
        EXPECT_EQ(window->size(), QSize(1000, 700)) << "the first start";
        window->setGeometry(QRect(screen.topLeft() + QPoint(30, 20), QSize(920, 640)));
        window->contentView()->splitter()->setSizes({300, 420, 200});
        // The three widths add up to the window's 920. Checking here tells a splitter that did not
        // take the width from one that was not restored.
        ASSERT_EQ(sidebarWidth(window), 300);
        window->close();
    }
    {
        CratewrightApp app;
        MainWindow* window = start(app);
        EXPECT_EQ(window->geometry(), QRect(screen.topLeft() + QPoint(30, 20), QSize(920, 640)));
        EXPECT_EQ(sidebarWidth(window), 300);

        // A second window is the window manager's to place, at the first size.
        MainWindow* another = start(app);
        EXPECT_EQ(another->size(), QSize(1000, 700));
        // Closed before the moved window: the last start expects 920 by 640, the size of the
        // window closed last, not 1000 by 700.
        another->close();

        // Left on a screen that is gone.
        window->move(screen.right() + 2000, screen.bottom() + 1500);
        window->close();
    }
    CratewrightApp app;
    MainWindow* window = start(app);
    // Its title bar on the screen, to take hold of.
    const QRect frame = window->frameGeometry();
    // One pixel below the middle of the frame's top edge. The rest of the window may reach past
    // the screen.
    EXPECT_TRUE(screen.contains(QPoint(frame.center().x(), frame.top() + 1)))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(window->size(), QSize(920, 640));
}
