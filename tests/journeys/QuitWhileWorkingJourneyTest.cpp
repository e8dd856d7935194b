/*
 * Drives the application's window through quit and close requests made while a copy or an export
 * is unfinished. The fixture adds a sample library and a collection. HeldFileWork then parks the
 * file-work pool, a click starts the work, and the test asks to quit and reads or answers the
 * alert that belongs to the sheet. The pool has to be held before that click, or a short job could
 * end before the alert is looked at. Releasing it lets the work finish, after which the tests see
 * from the window pointer turning null whether the window closed.
 */
#include "JourneyFixture.h"

#include "app/BlockedWindowClose.h"
#include "app/MainWindow.h"
#include "platform/BackgroundPool.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/sheets/CopyToLibrarySheet.h"
#include "views/sheets/ExportSheet.h"
#include "views/sheets/SheetDialog.h"
#include "views/ViewRender.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

#include <xcb/xcb.h>

namespace quit_journey_test {
namespace {

using namespace journeys;

// Every thread of the file-work pool taken, so that a copy or an export waits there until the
// test lets it go (also when the test ends early).
class HeldFileWork {
public:
    // Queues as many blocking tasks as the pool has threads and waits until they have all started.
    // With 4 threads, 4 tasks start, 4 permits are collected, and a job queued later has no thread
    // to run on.
    HeldFileWork()
    {
        QThreadPool& pool = BackgroundPools::fileWork();
        threads_ = pool.maxThreadCount();
        for (int i = 0; i < threads_; ++i)
            pool.start([this] {
                // Signalled from inside the task, so that the constructor counts threads really
                // taken and not tasks still queued behind other work.
                started_.release();
                gate_.acquire();
            });
        // Gives up after 30 seconds if other work keeps a thread busy. held() is then false, and
        // the tests stop at their assertion on it.
        held_ = started_.tryAcquire(threads_, 30000);
    }
    ~HeldFileWork() { release(); }
    bool held() const { return held_; }
    // Hands out one permit per parked task. The flag makes a second call do nothing, as when the
    // destructor runs after a test has already released the work.
    void release()
    {
        if (!released_)
            gate_.release(threads_);
        released_ = true;
    }

private:
    int threads_ = 0;
    bool held_ = false;
    bool released_ = false;
    // Both semaphores begin with no permits: started_ is filled by the tasks and drained by the
    // constructor, gate_ is filled by release() and drained by the tasks.
    QSemaphore started_;
    QSemaphore gate_;
};

class QuitWhileWorkingJourneyTest : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        writeDemoLibrary(homeFolder("Sounds"), {{"", "Kick", 1, 55}});
        const QString reels = homeFolder("Reels");
        writeMorphageneCard(reels);
        start();
        // The folder to choose is set before the click that asks for one, and changed to Reels
        // only after Sounds has appeared, so that the two additions do not mix up their folders.
        chooseFolder = home() + "/Sounds";
        QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
        chooseFolder = reels;
        chooseFromMenu(sidebar()->addButton(), "Add Collection...");
        ASSERT_TRUE(waitFor([&] { return library("Reels") != nullptr; }));
        waitUntilSettled();
    }

    // Looks among the sheet's own children and passes over hidden boxes, since a dismissed alert
    // may exist for a while longer. Null means that no alert is showing, which the tests also use
    // to check that one has gone.
    static QMessageBox* alertOver(QWidget* sheet)
    {
        for (auto* box : sheet->findChildren<QMessageBox*>("runningWorkAlert"))
            if (box->isVisible())
                return box;
        return nullptr;
    }

    // Keeps the order in which the box returns its buttons, so a comparison with this list checks
    // order as well as wording.
    static QStringList buttonsOf(QMessageBox* box)
    {
        QStringList texts;
        for (QAbstractButton* each : box->buttons())
            texts << each->text();
        return texts;
    }

    // Matches the whole text. ADD_FAILURE records the missing button but does not leave the
    // function, hence the null result after it.
    static QPushButton* buttonOf(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* each : box->buttons())
            if (each->text() == text)
                return qobject_cast<QPushButton*>(each);
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    // The offscreen platform follows another desktop's key bindings, which have no Quit key: the
    // window's Quit gets the one it has on Linux.
    void giveQuitItsKey()
    {
        // Quit is recognised by its menu text, so a change of that text in the application has to
        // be made here too.
        QAction* quit = nullptr;
        for (QAction* action : window->findChild<QMenu*>("applicationMenu")->actions())
            if (action->text() == "Quit Cratewright")
                quit = action;
        ASSERT_TRUE(quit);
        // Done at each key press and not once in SetUp, because a test that starts the application
        // again gets a new window with a new Quit action.
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    // Ctrl+Q where the sheet has the keyboard.
    void pressQuit(QWidget* where)
    {
        giveQuitItsKey();
        where->activateWindow();
        // Activation is asynchronous. A key sent before the sheet is active could be matched
        // against the shortcuts of another window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(where));
        QTest::keyClick(where, Qt::Key_Q, Qt::ControlModifier);
        settle();
    }

    // Ctrl+Q into whichever window has the keyboard now, none activated first.
    void pressQuitWhereTheKeysAre()
    {
        giveQuitItsKey();
        settle();
        // Asks Qt which window has the focus and sends the key there, so a sheet that failed to
        // take the keyboard back is not helped along by the test.
        QWindow* keys = QGuiApplication::focusWindow();
        ASSERT_TRUE(keys) << "no window has the keyboard";
        QTest::keyClick(keys, Qt::Key_Q, Qt::ControlModifier);
        settle();
    }
};

// Quitting while a copy runs leaves the window open and says why, with the copy's progress;
// the user keeps working or has the application quit once the copy has ended, which it then
// does, the copy complete.
TEST_F(QuitWhileWorkingJourneyTest, QuitDuringACopySaysWhyAndQuitsWhenTheCopyEnds)
{
    clickSidebarRow(library("Sounds"), rowKey(library("Sounds")));
    dragRowToSidebar("Kick 01", library("Reels"), rowKey(library("Reels")));
    QDialog* sheet = nullptr;
    // The predicate also stores the sheet, so once the wait succeeds the pointer is the one that
    // was seen visible.
    ASSERT_TRUE(waitFor([&] { return (sheet = content()->copyToLibrarySheet()) && sheet->isVisible(); }));
    HeldFileWork held;
    ASSERT_TRUE(held.held());
    QTest::mouseClick(button(sheet, "Copy"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<CopyToLibrarySheet*>(sheet)->state().isCopying(); }));

    // Ctrl+Q, a close of the window, and the window manager's close request, which the toolkit
    // drops while the sheet holds the window: each says why the window stays, and Keep Working
    // leaves everything as it was.
    const auto windowManagerClose = [&] {
        // The filter is given the numbers 101 and 102, and the request carries the same two, as
        // its type and its first data word, so that they match. The event is handed straight to
        // the filter and does not travel through an X server.
        BlockedWindowClose filter({101, 102}, [&] { return QList<MainWindow*>{window}; });
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        // Format 32 says that the data is made of 32-bit words, which is why data32 is the member
        // filled in.
        request.format = 32;
        request.window = xcb_window_t(window->winId());
        request.type = 101;
        request.data.data32[0] = 102;
        // A native event filter returns true to stop an event. False is expected here: the alert
        // is shown, yet the request still goes on to the toolkit.
        EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &request, nullptr));
    };
    // Pairs one way of asking with the button that agrees to it: Ctrl+Q offers to quit, the two
    // close requests offer to close.
    struct Request {
        std::function<void()> make;
        QString proceed;
    };
    const QList<Request> requests{{[&] { pressQuit(sheet); }, "Quit When Done"},
                                  {[&] { EXPECT_FALSE(window->close()); }, "Close When Done"},
                                  {windowManagerClose, "Close When Done"}};
    // A pass has to end with its alert dismissed, or the next pass would find the old alert and
    // take it for its own.
    for (const Request& request : requests) {
        request.make();
        settle();
        QMessageBox* alert = alertOver(sheet);
        ASSERT_TRUE(alert) << "said nothing: " << request.proceed.toStdString();
        EXPECT_EQ(alert->text(), "Copying to \u201cReels\u201d");
        // The count names the sample being worked on, not those finished: with the pool held
        // nothing has been copied yet, and the text already reads 1 of 1.
        EXPECT_EQ(alert->informativeText(), "Copying 1 of 1.\nThe window stays open until it has finished.");
        EXPECT_EQ(buttonsOf(alert), (QStringList{request.proceed, "Keep Working"}));
        EXPECT_TRUE(window->isVisible());
        if (request.proceed == "Quit When Done")
            saveRender(*alert, "quit-while-copying");
        QTest::mouseClick(buttonOf(alert, "Keep Working"), Qt::LeftButton);
        settle();
        EXPECT_FALSE(alertOver(sheet));
        EXPECT_TRUE(window->isVisible() && sheet->isVisible());
    }

    pressQuit(sheet);
    QMessageBox* alert = alertOver(sheet);
    ASSERT_TRUE(alert);
    QTest::mouseClick(buttonOf(alert, "Quit When Done"), Qt::LeftButton);
    settle();
    // Checked before the release, while the copy cannot have ended, so a window that closed at
    // once on Quit When Done would be caught here.
    EXPECT_TRUE(window && window->isVisible()) << "the copy is not cut short";
    held.release();
    EXPECT_TRUE(waitFor([&] { return !window; }, 30000)) << "the window did not close once the copy ended";
    EXPECT_TRUE(QFileInfo::exists(homeFolder("Reels") + "/Kick 01.wav"));
}

// Nobody answers this alert: it has to disappear by itself when the export ends, and the window
// has to stay because no button agreed to quit.
TEST_F(QuitWhileWorkingJourneyTest, QuitDuringAnExportSaysWhatItExportsAndHowFar)
{
    clickSidebarRow(library("Reels"), rowKey(library("Reels")));
    clickRow("mg1");
    // Shift extends the selection from mg1 to mg2, which gives the two samples behind "1 of 2"
    // below.
    clickRow("mg2", Qt::ShiftModifier);
    // The answer is installed before the card button is clicked, since that click is what asks for
    // the folder. The path is worked out once, when the lambda is made.
    answerSheets([card = homeFolder("CARD")](const QString&, const QString&) { return std::optional<QString>(card); });
    QTest::mouseClick(content()->toolbar()->widgetForAction(content()->toolbar()->exportAction()), Qt::LeftButton);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = content()->exportSheet()) && sheet->isVisible(); }));
    QTest::mouseClick(sheet->findChild<QPushButton*>("selectCardButton"), Qt::LeftButton);
    settle();
    HeldFileWork held;
    ASSERT_TRUE(held.held());
    QTest::mouseClick(sheet->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<ExportSheet*>(sheet)->state().isExporting(); }));

    pressQuit(sheet);
    QMessageBox* alert = alertOver(sheet);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Exporting to \u201cCARD\u201d");
    EXPECT_TRUE(alert->informativeText().startsWith("Exporting 1 of 2.")) << alert->informativeText().toStdString();
    held.release();
    EXPECT_TRUE(waitFor([&] { return !alertOver(sheet); }, 30000)) << "the alert outlived the export";
    EXPECT_TRUE(window->isVisible()) << "nobody asked to quit once it ended";
}

// Quit asked for during a copy or an export, Keep Working, and the work ends: its results show
// in the sheet, which keeps the keyboard, and Ctrl+Q quits at once.
TEST_F(QuitWhileWorkingJourneyTest, CtrlQOverTheResultsQuits)
{
    // Each function starts one kind of work and returns its sheet. ASSERT macros return no value
    // and so cannot be used in them: a sheet that does not open comes back as null and fails the
    // assertion in the loop.
    const QList<std::pair<const char*, std::function<SheetDialog*()>>> sheets{
        {"copy", [&] {
             clickSidebarRow(library("Sounds"), rowKey(library("Sounds")));
             dragRowToSidebar("Kick 01", library("Reels"), rowKey(library("Reels")));
             waitFor([&] { return content()->copyToLibrarySheet() && content()->copyToLibrarySheet()->isVisible(); });
             auto* sheet = qobject_cast<SheetDialog*>(content()->copyToLibrarySheet());
             if (sheet)
                 QTest::mouseClick(button(sheet, "Copy"), Qt::LeftButton);
             return sheet;
         }},
        {"export", [&] {
             clickSidebarRow(library("Reels"), rowKey(library("Reels")));
             clickRow("mg1");
             answerSheets([card = homeFolder("CARD")](const QString&, const QString&) { return std::optional<QString>(card); });
             QTest::mouseClick(content()->toolbar()->widgetForAction(content()->toolbar()->exportAction()), Qt::LeftButton);
             waitFor([&] { return content()->exportSheet() && content()->exportSheet()->isVisible(); });
             auto* sheet = qobject_cast<SheetDialog*>(content()->exportSheet());
             if (sheet) {
                 QTest::mouseClick(sheet->findChild<QPushButton*>("selectCardButton"), Qt::LeftButton);
                 settle();
                 QTest::mouseClick(sheet->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
             }
             return sheet;
         }},
    };
    for (const auto& [name, startWork] : sheets) {
        SCOPED_TRACE(name);
        // The first pass ends with the application quit, so the second starts it again and relies
        // on both libraries coming back without being added anew.
        if (!window) {
            start();
            waitUntilSettled();
        }
        SheetDialog* sheet = nullptr;
        {
            // The inner block bounds the hold: Keep Working is clicked while the work still waits,
            // and leaving the block releases the pool so that the results can appear.
            HeldFileWork held;
            ASSERT_TRUE(held.held());
            sheet = startWork();
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(waitFor([&] { return sheet->runningWork().has_value(); }));
            pressQuit(sheet);
            QMessageBox* alert = alertOver(sheet);
            ASSERT_TRUE(alert);
            QTest::mouseClick(buttonOf(alert, "Keep Working"), Qt::LeftButton);
        }
        settle();
        EXPECT_EQ(QGuiApplication::focusWindow(), sheet->windowHandle()) << "the alert did not give the keys back";
        // The Done button marks the results as showing. Ctrl+Q pressed earlier could still meet
        // running work and bring up the alert again.
        ASSERT_TRUE(waitFor([&] { return shownButton(sheet, "Done") != nullptr; }, 30000));
        // The window manager hands the keyboard to the window under the sheet, as it did after
        // a click there: the sheet takes it back.
        window->activateWindow();
        settle();
        pressQuitWhereTheKeysAre();
        ASSERT_TRUE(waitFor([&] { return !window; })) << "the window is still open";
        stop();
    }
}

} // namespace
} // namespace quit_journey_test
