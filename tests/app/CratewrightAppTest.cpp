/*
 * Runs the whole application object against a sandboxed settings file and drives it as a user
 * would, by triggering menu actions, pressing keys, clicking alert buttons and closing windows.
 * The tests follow start-up, undo and redo, update checks, messages, the settings window and
 * quitting. Much of the work finishes in a later turn of the event loop, so a test either waits
 * for a condition or turns the loop itself before it looks. Some state is shared by the whole
 * process, such as the standard settings and the posted messages, and outlives a single
 * application object.
 */
#include "app/CratewrightApp.h"

#include "library/manager/LibraryManager.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/BuiltInModule.h"
#include "model/rules/CollectionType.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/UsageReports.h"
#include "platform/UserDefaults.h"
#include "platform/UserMessages.h"
#include "support/AudioFixtures.h"
#include "support/FileContents.h"
#include "support/TestSandbox.h"
#include "views/ViewRender.h"
#include "views/main/ContentView.h"
#include "views/main/ContentViewState.h"
#include "views/settings/SettingsView.h"
#include "views/templates/CollectionTypesSettingsView.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

class CratewrightAppTest : public testing::Test {
protected:
    // A member of the fixture, so it outlives each application object, which the tests create as a
    // local in their bodies.
    TestSandbox sandbox;

    // One undoable step recorded as the library manager records its file operations: the
    // handler starts the inverse, which finishes later, registers its own inverse under the
    // replay's origin and mirrors the undo state.
    static void recordStep(LibraryManager& manager, const QString& name,
                           UndoManager::Origin origin = {})
    {
        UndoManager* undo = manager.undoManager();
        // Undoing runs this handler, and the step it records later has the same kind of handler,
        // so a step can be undone and redone any number of times.
        undo->registerUndo(
            &manager,
            [&manager, name](QObject*) {
                // Read while the replay is still running and carried along by value. The timer
                // fires after the handler has returned, and the origin is what tells the new step
                // which stack it belongs on.
                const UndoManager::Origin replay = manager.undoManager()->currentOrigin();
                // With the manager as its context, the timer is dropped if the manager is
                // destroyed before the event loop turns.
                QTimer::singleShot(0, &manager, [&manager, name, replay] { recordStep(manager, name, replay); });
            },
            origin);
        undo->setActionName(name);
        // Comes last, so that what is mirrored already includes both the new step and its name.
        manager.updateUndoState();
    }
};

} // namespace

TEST_F(CratewrightAppTest, StartsUpInOrderOnAFreshSettingsFile)
{
    QList<CratewrightApp::StartupStep> steps;
    std::optional<QString> appIdAtUpdater;
    // The callback runs inside the constructor, so it sees the state at each step and not just the
    // finished application.
    CratewrightApp app([&](CratewrightApp::StartupStep step) {
        steps << step;
        // The id is stored only if usage reporting is already initialized when the updater step
        // comes. The optional checked below therefore proves the order as well as the id.
        if (step == CratewrightApp::StartupStep::updaterController)
            if (UsageReports::shared().isInitialized())
                appIdAtUpdater = UsageReports::shared().appId();
    });
    using Step = CratewrightApp::StartupStep;
    EXPECT_EQ(steps, (QList<Step>{Step::libraryManager, Step::usageConfiguration, Step::usageInitialized,
                                  Step::updaterController}));
    ASSERT_TRUE(appIdAtUpdater);
    const QString id = *appIdAtUpdater;
    // Five groups of upper-case hexadecimal digits, 8-4-4-4-12, the usual written form of a UUID;
    // lower-case digits would fail.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    EXPECT_TRUE(app.updaterController().updater().isStarted());
    EXPECT_TRUE(app.libraryManager().libraries().isEmpty());
    EXPECT_FALSE(app.libraryManager().selectedLibrary());
}

TEST_F(CratewrightAppTest, EveryMainWindowSharesTheOneLibraryManager)
{
    CratewrightApp app;
    MainWindow* first = app.openMainWindow();
    EXPECT_EQ(first->size(), QSize(1000, 700));
    MainWindow* second = app.openMainWindow();
    // Recorded on the manager alone, with neither window told directly, so both menus can only
    // have followed the shared state.
    recordStep(app.libraryManager(), "Create Folder");
    EXPECT_EQ(first->commands()->undo()->text(), "Undo Create Folder");
    EXPECT_EQ(second->commands()->undo()->text(), "Undo Create Folder");
    first->close();
    // The closed window is deleted through a deferred event, which an ordinary processEvents()
    // call does not deliver. Sending it here makes the window leave mainWindows() before the list
    // is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.mainWindows(), QList<MainWindow*>{second});
    MainWindow* reopened = app.openMainWindow();
    EXPECT_TRUE(reopened->commands()->undo()->isEnabled()) << "the history outlives the window";
}

TEST_F(CratewrightAppTest, UndoAndRedoFollowTheLibraryManagersHistory)
{
    CratewrightApp app;
    AppCommands* commands = app.openMainWindow()->commands();
    LibraryManager& manager = app.libraryManager();
    EXPECT_EQ(commands->undo()->text(), "Undo");
    EXPECT_EQ(commands->redo()->text(), "Redo");
    EXPECT_FALSE(commands->undo()->isEnabled());
    EXPECT_FALSE(commands->redo()->isEnabled());
    EXPECT_EQ(commands->undo()->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(commands->redo()->shortcut(), QKeySequence("Ctrl+Shift+Z"));

    recordStep(manager, "Create Folder");
    EXPECT_EQ(commands->undo()->text(), "Undo Create Folder");
    EXPECT_TRUE(commands->undo()->isEnabled());
    EXPECT_FALSE(commands->redo()->isEnabled());
    // The two steps are recorded in separate turns of the event loop and count as two: undoing
    // Rename below leaves Create Folder on the stack.
    QCoreApplication::processEvents();
    recordStep(manager, "Rename");
    EXPECT_EQ(commands->undo()->text(), "Undo Rename");

    commands->undo()->trigger();
    // Right after the handler returned: the step has left the undo stack, its inverse is not
    // registered yet.
    EXPECT_EQ(commands->undo()->text(), "Undo Create Folder");
    EXPECT_FALSE(commands->redo()->isEnabled());
    // The inverse is registered by the zero timer in recordStep, so redo becomes available only
    // once the event loop has turned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands->redo()->isEnabled(); }));
    EXPECT_EQ(commands->redo()->text(), "Redo Rename");

    commands->redo()->trigger();
    // Waits for the text and not for the enabled state, because Create Folder keeps undo enabled
    // the whole time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands->undo()->text() == "Undo Rename"; }))
        << commands->undo()->text().toStdString();
    EXPECT_FALSE(commands->redo()->isEnabled());

    // A step without a name still reads plainly.
    manager.setUndoActionName("");
    // Sets the mirrored values directly, with no step behind them, to show that the menu reads the
    // manager's state and leaves no trailing space after an empty name.
    manager.setCanUndo(true);
    EXPECT_EQ(commands->undo()->text(), "Undo");
    EXPECT_TRUE(commands->undo()->isEnabled());
}

TEST_F(CratewrightAppTest, AddSampleFolderPostsTheNotification)
{
    CratewrightApp app;
    MainWindow* window = app.openMainWindow();
    int chooserOpened = 0;
    // Stands in for the folder dialog, which would wait for a user. Returning nothing acts as a
    // cancelled choice, so no library is added and only the call is counted.
    window->contentView()->model().libraryRequests().setFolderChooser([&](const QString&, const QString&) -> std::optional<QString> {
        ++chooserOpened;
        return std::nullopt;
    });
    AppCommands* commands = window->commands();
    EXPECT_EQ(commands->addSampleFolder()->text(), "Add Sample Folder...");
    EXPECT_EQ(commands->addSampleFolder()->shortcut(), QKeySequence("Ctrl+O"));
    QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::addLibrary);
    commands->addSampleFolder()->trigger();
    EXPECT_EQ(posted.size(), 1);
    EXPECT_EQ(chooserOpened, 1) << "and the window's folder chooser opens";
}

TEST_F(CratewrightAppTest, CheckForUpdatesFollowsTheUpdaterAndTellsWhatItDid)
{
    CratewrightApp app;
    QAction* check = app.openMainWindow()->commands()->checkForUpdates();
    EXPECT_EQ(check->text(), QString::fromUtf8("Check for Updates…"));
    EXPECT_TRUE(check->isEnabled());

    Updater& updater = app.updaterController().updater();
    // Attached before the trigger, so that a check which finishes quickly cannot send its signal
    // unseen.
    QSignalSpy finished(&updater, &Updater::checkFinished);
    check->trigger();
    EXPECT_FALSE(check->isEnabled()) << "disabled while the check runs, without reopening the menu";
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(check->isEnabled());
    const auto resultBox = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "updateCheckResult" && widget->isVisible())
                return qobject_cast<QMessageBox*>(widget);
        // The cast gives both returns of the lambda the same type; a bare nullptr would make the
        // deduced return types differ.
        return static_cast<QMessageBox*>(nullptr);
    };
    // The box may open a little after checkFinished is sent, so it is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultBox() != nullptr; }));
    QMessageBox* result = resultBox();
    EXPECT_EQ(result->text(), Updater::checkResultMessage());
    result->close();
}

// A damaged settings file found at start-up is said over the window once it is on screen, in an
// alert naming the copy kept; a message posted later, from any thread, follows it.
TEST_F(CratewrightAppTest, WhatTheStoresHaveToTellIsShownOverTheWindowOnce)
{
    // Written before the application is created, since the damage has to be there at start-up. The
    // last line breaks off without an equals sign, which leaves a file that can be read only in
    // part.
    ASSERT_TRUE(AudioFixtures::writeBytes(sandbox.settingsFile(), "[General]\nname=s, Kick\nhalf a li"));
    // Messages are kept for the whole process. Taking them here empties the store, so nothing left
    // by an earlier test shows up as an extra box.
    UserMessages::shared().take();
    const auto shownBoxes = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == "userMessage" && widget->isVisible())
                boxes << qobject_cast<QMessageBox*>(widget);
        return boxes;
    };

    CratewrightApp app;
    MainWindow* window = app.openMainWindow();
    // Gives an alert that comes too early the chance to appear; without this turn of the loop the
    // next check would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownBoxes().isEmpty()) << "nothing before the window is on screen";
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownBoxes().isEmpty(); }));
    QMessageBox* box = shownBoxes().constFirst();
    const QStringList kept = damagedCopies(sandbox.settingsFile());
    // Exactly one copy is expected, and its path is needed for the full text of the alert below.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(box->text(), "The settings file could not be read whole.");
    EXPECT_EQ(box->informativeText(),
              "What could be read is in use. The settings file as it was is kept at:\n" + kept[0]);
    EXPECT_EQ(box->parentWidget(), window);
    saveRender(*box, "app-damaged-settings-alert");
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownBoxes().isEmpty(); }));

    // Another window, and a message from another thread.
    QList<UserMessages::Message> alerted;
    // From here on messages go to this list and open no boxes. If the second window repeated the
    // start-up message, it would appear in the list too.
    app.setMessageAlert([&](QWidget*, const UserMessages::Message& message) { alerted << message; });
    app.openMainWindow()->show();
    // Joining at once means the post is complete before the wait begins, while delivery still has
    // to cross to the main thread.
    std::thread([] { UserMessages::shared().post({"Later.", "Details."}); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerted.isEmpty(); }));
    // One more turn after the first arrival, so that a duplicate would be in the list before it is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(alerted, (QList<UserMessages::Message>{{"Later.", "Details."}}));
}

// Quitting writes what the settings hold in memory; what still cannot be written is named, and
// the user may keep working, whether the quit comes from the menu or from closing the last window.
TEST_F(CratewrightAppTest, AQuitThatWouldLoseSettingsSaysWhichAndMayBeTakenBack)
{
    const auto shownAlert = [] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == "unsavedSettingsAlert" && widget->isVisible())
                return qobject_cast<QMessageBox*>(widget);
        return static_cast<QMessageBox*>(nullptr);
    };
    const auto answer = [&](const QString& button) {
        QMessageBox* alert = shownAlert();
        // A failed ASSERT leaves only this lambda and not the test that calls it.
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* candidate : alert->buttons())
            if (candidate->text() == button)
                candidate->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownAlert() == nullptr; }));
    };
    const QString settings = sandbox.settingsFile();
    const QByteArray ignored = R"(["/Samples/a.wav"])";
    // Declared outside the block because the application's callback holds it by reference and it
    // is read after that application is gone.
    QList<UserMessages::Message> told;
    {
        CratewrightApp app;
        app.setMessageAlert([&](QWidget*, const UserMessages::Message& message) { told << message; });
        MainWindow* window = app.openMainWindow();
        window->show();
        // Anything start-up left to write goes out while the path is still free. The values set
        // further down are then held in memory only.
        UserDefaults::standard().sync();
        // Nothing can be written there now.
        QFile::remove(settings);
        ASSERT_TRUE(QDir().mkpath(settings));
        // These two keys are the ones the alert must put into words: the list of ignored samples,
        // and the tags, ratings and notes.
        UserDefaults::standard().setData(Preferences::ignoredSamples, ignored);
        UserDefaults::standard().setData(Preferences::sampleMetadataCache, "{}");

        QAction* quit = nullptr;
        for (QAction* action : window->findChild<QMenu*>("applicationMenu")->actions())
            if (action->text() == "Quit Cratewright")
                quit = action;
        ASSERT_NE(quit, nullptr);
        // The alert must be up when trigger() returns and must not run a loop of its own;
        // otherwise the next line would wait for an answer that nobody gives.
        quit->trigger();
        QMessageBox* alert = shownAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), "Cratewright could not save some changes.");
        const QString details = alert->informativeText();
        EXPECT_TRUE(details.startsWith(settings + " is a folder, not a settings file.\nIf Cratewright quits now, "
                                                  "these changes are lost: "))
            << details.toStdString();
        EXPECT_TRUE(details.contains("the list of ignored samples")) << details.toStdString();
        EXPECT_TRUE(details.contains("the sample tags, ratings and notes")) << details.toStdString();
        EXPECT_EQ(alert->parentWidget(), window);
        saveRender(*alert, "app-unsaved-settings-alert");
        answer("Keep Working");
        // Lets a close that was still queued take effect, so the visible window below shows that
        // the quit was really taken back.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());

        // The last window closed by the window manager asks the same; quitting all the same goes.
        EXPECT_FALSE(window->close());
        // The refused close has opened the alert again. Quitting from it may delete the window,
        // and a QPointer turns null then where a plain pointer would dangle.
        const QPointer<MainWindow> open(window); // gone once closed
        answer("Quit Anyway");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }));
    }
    // Two attempts to quit failed on the same folder, yet the message about it was passed on once.
    EXPECT_EQ(told.size(), 1) << "the folder told once";

    // Where a file can be written again, the quit writes what is held and goes at once.
    ASSERT_TRUE(QDir().rmdir(settings));
    // The first application is gone, but the standard settings still hold the ignored list that
    // could not be written. Nothing sets it again, so this application's quit has to write it.
    CratewrightApp app;
    MainWindow* window = app.openMainWindow();
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(shownAlert(), nullptr);
    // A separate object opened on the path reads the file itself; the shared one could answer from
    // memory.
    EXPECT_EQ(UserDefaults(settings).data(Preferences::ignoredSamples), ignored);
}

TEST_F(CratewrightAppTest, SettingsOpenOnceOnTheGeneralPane)
{
    CratewrightApp app;
    SettingsView* settings = app.showSettings();
    EXPECT_EQ(settings->selectedTab(), SettingsTab::general);
    // The same pointer comes back, so a second request reuses the open window.
    EXPECT_EQ(app.showSettings(), settings);
}

TEST_F(CratewrightAppTest, TheSettingsWindowClosesWithEscapeAndCtrlW)
{
    CratewrightApp app;
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        QPointer<SettingsView> settings = app.showSettings();
        // Shortcuts reach only an active window, so the keys wait until this one is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings.data()));
        // The keys work wherever the focus is in the window.
        settings->sidebar()->setFocus();
        QTest::keyClick(settings->sidebar(), key.key(), key.keyboardModifiers());
        // The pointer may already be null here, which counts as closed just as a hidden window
        // does.
        EXPECT_FALSE(settings && settings->isVisible()) << QKeySequence(key).toString().toStdString();
        // Closed, it goes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !settings; }));
    }
}

TEST_F(CratewrightAppTest, SettingsOpenOverTheMainWindowAndOnItsScreen)
{
    // A main window with room around it, and one in the screen's lower right corner.
    for (const QPoint corner : {QPoint(100, 100), QPoint(500, 500)}) {
        CratewrightApp app;
        MainWindow* window = app.openMainWindow();
        // The test screen (800 x 600) is smaller than the window's least size.
        window->setMinimumSize(0, 0);
        // From (100, 100) the centre is (400, 300), the middle of the 800 x 600 screen. From (500,
        // 500) it is (800, 700), beyond the screen's edge, so a settings window centred there
        // could not fit.
        window->setGeometry(QRect(corner, QSize(600, 400)));
        window->show();
        SettingsView* settings = app.showSettings();
        ASSERT_TRUE(settings->isVisible());
        const QRect placed = settings->frameGeometry();
        const QRect screen = window->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(placed));
        EXPECT_TRUE(placed.intersects(window->frameGeometry()));
        if (corner == QPoint(100, 100)) {
            const QPoint offset = placed.center() - window->frameGeometry().center();
            // A few pixels are allowed for rounding when the two sizes are halved.
            EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
        } else {
            // Centring would leave the screen, so the window is pushed back until its lower right
            // corner meets that of the screen.
            EXPECT_EQ(placed.bottomRight(), screen.bottomRight());
        }
        // Opening it again leaves it where the user put it.
        settings->move(10, 20);
        // The window is still open here, so the second call must raise it without placing it anew.
        EXPECT_EQ(app.showSettings()->pos(), QPoint(10, 20));
        settings->close();
    }
}

// The editor of a custom template open over the settings window must not keep the application
// from quitting.
TEST_F(CratewrightAppTest, QuitEndsTheApplicationWithTheTemplateEditorOpen)
{
    CratewrightApp app;
    MainWindow* window = app.openMainWindow();
    window->show();
    SettingsView* settings = app.showSettings();
    settings->setSelectedTab(SettingsTab::templates);
    settings->currentPane()->findChild<QPushButton*>("newTemplate")->click();
    auto* pane = qobject_cast<CollectionTypesSettingsView*>(settings->currentPane());
    ASSERT_NE(pane, nullptr);
    // Checked before quitting, since the test means nothing unless the editor is really open.
    ASSERT_TRUE(pane->openSheet() && pane->openSheet()->isVisible());

    QAction* quit = nullptr;
    for (QAction* action : window->findChild<QMenu*>("applicationMenu")->actions()) {
        if (action->text() == "Quit Cratewright")
            quit = action;
    }
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
    // Queued so that it runs inside exec() below; a quit that came before the loop started would
    // not end it.
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    // If the quit is blocked, the loop ends after ten seconds with code 1, so the test fails
    // instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0) << "the application did not quit";
    // A return code of 0 shows only that the loop ended; no window, the editor included, may be
    // left on screen.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
}
