#include "JourneyFixture.h"

#include "library/manager/LibraryManager.h"
#include "platform/FolderListing.h"
#include "support/SharedPools.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/alerts/NewFolderAlert.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/rows/RenameEditor.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/inspector/sample/SampleDetailsTabView.h"
#include "views/main/ContentView.h"
#include "views/main/ContentViewState.h"
#include "views/main/state/ShownSample.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/TransportBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace file_operations_journey_test {
namespace {

using namespace journeys;

class FileOperationsJourneyTest : public JourneyTest {
protected:
    // The Edit menu's Undo and Redo items as they read now.
    QString undoTitle() const { return window->findChild<QMenu*>("editMenu")->actions().at(0)->text(); }
    QString redoTitle() const { return window->findChild<QMenu*>("editMenu")->actions().at(1)->text(); }

    // Waits until Undo names the step (it is registered once the step's work has ended), then
    // chooses it.
    void undo(const QString& step)
    {
        ASSERT_TRUE(waitFor([&] { return undoTitle() == "Undo " + step; })) << undoTitle().toStdString();
        chooseFromEditMenu("Undo " + step);
    }

    void chooseFromEditMenu(const QString& item)
    {
        QAction* found = nullptr;
        for (QAction* action : window->findChild<QMenu*>("editMenu")->actions())
            if (action->text() == item)
                found = action;
        ASSERT_TRUE(found && found->isEnabled()) << "no enabled " << item.toStdString() << " in the Edit menu";
        found->trigger();
        settle();
    }

    // Types a new name into the open rename field and presses Return.
    void typeNewName(const QString& name)
    {
        ASSERT_TRUE(waitFor([&] { return renameFieldOpen(); }));
        QLineEdit* field = list()->renameEditor()->field();
        // A field opened from a menu or after an alert gets the focus once the window is active
        // again; a user would click into it.
        if (!waitFor([&] { return field->hasFocus(); }, 2000)) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::mouseClick(field, Qt::LeftButton);
        }
        ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
    }

    bool renameFieldOpen() const { return list()->renameEditor() && list()->renameEditor()->isVisible(); }

    // The alerts over the window that tell of a failure, "message: details".
    QStringList shownFailures() const
    {
        QStringList shown;
        for (QMessageBox* box : window->findChildren<QMessageBox*>("userMessage"))
            if (box->isVisible())
                shown << box->text() + ": " + box->informativeText();
        return shown;
    }

    // Waits for the failure alerts to show and closes them as the user would; what they said.
    QStringList dismissFailures()
    {
        (void)waitFor([&] { return !shownFailures().isEmpty(); });
        const QStringList shown = shownFailures();
        for (QMessageBox* box : window->findChildren<QMessageBox*>("userMessage"))
            if (box->isVisible())
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        settle();
        return shown;
    }

    // The file the inspector shows.
    QString inspectedPath() const
    {
        SampleDetailsTabView* details = sampleDetails();
        return details ? details->pathLabel()->text() : QString();
    }
};

TEST_F(FileOperationsJourneyTest, RenameMoveByDragAndDeleteWithUndoFromTheEditMenu)
{
    const QString root = homeFolder("Sounds");
    writeDemoLibrary(root, {{"Drums/Kicks", "Kick", 2, 55}, {"Loops", "Break", 2, 110}});
    start();
    chooseFolder = root;
    QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
    waitUntilSettled();
    const SampleLibraryPtr sounds = library("Sounds");

    // Rename in place: Return on the selected row, a new name, Return.
    inspectSample("Kick 01");
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return list()->renameEditor() && list()->renameEditor()->field()->hasFocus()
            && list()->renameEditor()->field()->text() == "Kick 01";
    }));
    QLineEdit* field = list()->renameEditor()->field();
    field->selectAll();
    QTest::keyClicks(field, "Boom");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Kicks/Boom.wav"); }));
    EXPECT_FALSE(QFile::exists(root + "/Drums/Kicks/Kick 01.wav"));

    // Move by drag: a sample onto a folder of the sample library in the sidebar.
    clickSidebarChevron(sounds, rowKey(sounds));
    inspectSample("Break 01");
    dragRowToSidebar("Break 01", sounds, rowKey(sounds, "Drums"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Break 01.wav"); }));
    EXPECT_FALSE(QFile::exists(root + "/Loops/Break 01.wav"));

    // Undo both from the Edit menu, newest first.
    undo("Move File");
    EXPECT_TRUE(waitFor([&] { return QFile::exists(root + "/Loops/Break 01.wav"); }));
    EXPECT_FALSE(QFile::exists(root + "/Drums/Break 01.wav"));
    undo("Rename");
    EXPECT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Kicks/Kick 01.wav"); }));
    EXPECT_FALSE(QFile::exists(root + "/Drums/Kicks/Boom.wav"));

    // Folders: rename one in the tree, drag it onto another folder in the sidebar, undo the move.
    waitUntilSettled();
    QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return listed().contains("Loops"); })) << listed().join(", ").toStdString();
    clickRow("Loops");
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return list()->renameEditor() && list()->renameEditor()->field()->hasFocus()
            && list()->renameEditor()->field()->text() == "Loops";
    })) << (list()->renameEditor() ? list()->renameEditor()->field()->text().toStdString() : "no editor") << " | "
        << listed().join(", ").toStdString();
    field = list()->renameEditor()->field();
    field->selectAll();
    QTest::keyClicks(field, "Grooves");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Grooves/Break 01.wav"); }));
    ASSERT_TRUE(waitFor([&] { return listed().contains("Grooves") && !listed().contains("Loops"); }))
        << listed().join(", ").toStdString();
    dragRowToSidebar("Grooves", sounds, rowKey(sounds, "Drums"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Grooves/Break 01.wav"); }));
    int relocations = 0;
    LibraryFileOperations& operations = app->libraryManager().fileOperations();
    const QMetaObject::Connection counting =
        QObject::connect(&operations, &LibraryFileOperations::relocated, &operations, [&] { ++relocations; });
    undo("Move Folder");
    EXPECT_TRUE(waitFor([&] { return QFile::exists(root + "/Grooves/Break 02.wav"); }));
    EXPECT_FALSE(QFile::exists(root + "/Drums/Grooves"));
    // The folder is back on disk before the undo has rescanned the library, which lists the rows
    // anew: the undo is done once it says where the folder went.
    EXPECT_TRUE(waitFor([&] { return relocations > 0; }));
    QObject::disconnect(counting);
    waitUntilSettled();

    // Delete from the row's menu, confirmed in the alert: the file goes to the Trash.
    inspectSample("Break 02");
    rowMenu("Break 02", "Delete");
    confirmDelete();
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(root + "/Grooves/Break 02.wav"); }));
    EXPECT_TRUE(QFile::exists(home() + "/data/Trash/files/Break 02.wav"));
    EXPECT_TRUE(waitFor([&] { return listedSamples().isEmpty(); })) << listed().join(", ").toStdString();

    // A folder with contents goes to the Trash whole, past undoing: Undo still names the step
    // before it.
    const QString undoBefore = undoTitle();
    QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return listed().contains("Grooves"); })) << listed().join(", ").toStdString();
    rowMenu("Grooves", "Delete");
    QMessageBox* alert = browser()->deleteAlert();
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->text(), "Delete Folder?");
    for (QAbstractButton* each : alert->buttons())
        if (each->text() == "Delete")
            QTest::mouseClick(each, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(root + "/Grooves"); }));
    EXPECT_TRUE(QFile::exists(home() + "/data/Trash/files/Grooves/Break 01.wav"));
    EXPECT_TRUE(waitFor([&] { return !listed().contains("Grooves"); })) << listed().join(", ").toStdString();
    EXPECT_EQ(undoTitle(), undoBefore);

    // An empty folder made with New Folder: undoing its creation deletes it.
    QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    NewFolderAlert* newFolder = browser()->newFolderAlert();
    ASSERT_TRUE(newFolder && newFolder->isVisible());
    QTest::keyClicks(newFolder->nameField(), "Fresh");
    QTest::mouseClick(newFolder->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return QFileInfo(root + "/Fresh").isDir() && listed().contains("Fresh"); }))
        << listed().join(", ").toStdString();
    undo("Create Folder");
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(root + "/Fresh") && !listed().contains("Fresh"); }))
        << listed().join(", ").toStdString();
    // Redo takes back that deletion, under the name the deletion registered.
    ASSERT_TRUE(waitFor([&] { return redoTitle() == "Redo Delete Folder"; })) << redoTitle().toStdString();
    chooseFromEditMenu("Redo Delete Folder");
    EXPECT_TRUE(waitFor([&] { return QFileInfo(root + "/Fresh").isDir() && listed().contains("Fresh"); }))
        << listed().join(", ").toStdString();
}

// The Return that commits a rename field ends there; and undo and redo of renames and of a new
// folder leave the inspector on the file or folder as it now is.
TEST_F(FileOperationsJourneyTest, RenamesReachOnlyTheirRowAndUndoKeepsTheInspectorOnTheFile)
{
    const QString root = homeFolder("Sounds");
    writeDemoLibrary(root, {{"Drums", "Kick", 1, 55}, {"Drums", "Clap", 1, 880}});
    start();
    addFirstFolder(root);

    // Clap inspected, Kick renamed from its menu.
    inspectSample("Clap 01");
    search("01");
    ASSERT_TRUE(waitFor([&] { return listedSamples() == QStringList({"Clap 01", "Kick 01"}); }))
        << listed().join(", ").toStdString();
    rowMenu("Kick 01", "Rename");
    typeNewName("Boom");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Boom.wav"); }));
    settle();
    EXPECT_FALSE(renameFieldOpen()) << "the Return went on to the list and opened a field on Clap";
    if (QWidget* focused = QApplication::focusWidget())
        QTest::keyClick(focused, Qt::Key_Return);
    settle();
    EXPECT_TRUE(QFile::exists(root + "/Drums/Clap 01.wav"));
    EXPECT_EQ(inspectedPath(), root + "/Drums/Clap 01.wav");

    // The inspected sample renamed, the rename undone and redone.
    if (renameFieldOpen())
        QTest::keyClick(list()->renameEditor()->field(), Qt::Key_Escape);
    QTest::keyClick(list(), Qt::Key_Return);
    typeNewName("Snap");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Snap.wav"); }));
    EXPECT_TRUE(waitFor([&] { return inspectedPath() == root + "/Drums/Snap.wav"; })) << inspectedPath().toStdString();
    undo("Rename");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Clap 01.wav"); }));
    EXPECT_TRUE(waitFor([&] { return inspectedPath() == root + "/Drums/Clap 01.wav"; })) << inspectedPath().toStdString();
    EXPECT_EQ(content()->model().selection().inspectedSample()->url(), root + "/Drums/Clap 01.wav");
    ASSERT_TRUE(waitFor([&] { return redoTitle() == "Redo Rename"; })) << redoTitle().toStdString();
    chooseFromEditMenu("Redo Rename");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Snap.wav"); }));
    EXPECT_TRUE(waitFor([&] { return inspectedPath() == root + "/Drums/Snap.wav"; })) << inspectedPath().toStdString();

    // The folder it lies in renamed, and undone.
    QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return listed().contains("Drums"); })) << listed().join(", ").toStdString();
    rowMenu("Drums", "Rename");
    typeNewName("Perc");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Perc/Snap.wav"); }));
    EXPECT_TRUE(waitFor([&] { return inspectedPath() == root + "/Perc/Snap.wav"; })) << inspectedPath().toStdString();
    undo("Rename");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/Drums/Snap.wav"); }));
    EXPECT_TRUE(waitFor([&] { return inspectedPath() == root + "/Drums/Snap.wav"; })) << inspectedPath().toStdString();

    // A new folder, selected, then undone: nothing shows it any more.
    QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    NewFolderAlert* newFolder = browser()->newFolderAlert();
    ASSERT_TRUE(newFolder && newFolder->isVisible());
    QTest::keyClicks(newFolder->nameField(), "Fresh");
    QTest::mouseClick(newFolder->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return listed().contains("Fresh"); })) << listed().join(", ").toStdString();
    clickRow("Fresh");
    ASSERT_TRUE(content()->model().selection().selectedFolderItem());
    ASSERT_EQ(content()->model().selection().selectedFolderItem()->url(), root + "/Fresh");
    undo("Create Folder");
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(root + "/Fresh"); }));
    EXPECT_TRUE(waitFor([&] { return !content()->model().selection().selectedFolderItem(); }))
        << content()->model().selection().selectedFolderItem()->url().toStdString();
}

TEST_F(FileOperationsJourneyTest, DeletingTheSampleThePlayerShowsClearsThePlayer)
{
    const QString root = homeFolder("Sounds");
    writeDemoLibrary(root, {{"", "Hit", 2, 440}});
    start();
    addFirstFolder(root);
    ASSERT_TRUE(inspectSample("Hit 01"));
    ASSERT_TRUE(player() && player()->isVisible());
    ASSERT_EQ(player()->model()->nameText(), "Hit 01");
    ASSERT_TRUE(playerEditor());
    ASSERT_EQ(playerEditor()->state()->sample()->name(), "Hit 01");

    rowMenu("Hit 01", "Delete");
    confirmDelete();
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(root + "/Hit 01.wav"); }));
    EXPECT_TRUE(waitFor([&] { return !player() || !player()->isVisible(); }))
        << "the player still shows " << player()->model()->nameText().toStdString();
    EXPECT_FALSE(content()->model().shownSample().sample());
    // The panel and its editor let go of the file as the library told them it had left.
    EXPECT_FALSE(player()->model()->sample());
    EXPECT_FALSE(playerEditor()->state()->sample());
}

// "x\xff.wav" beside a real "x\u{FFFD}.wav": Qt spells both the same. The first is listed as
// unreadable, says why, and nothing done to its row, nor a drop of such a file, reaches the
// other file.
TEST_F(FileOperationsJourneyTest, ANameThatIsNotUtf8ReachesNoOtherFile)
{
    const QString root = homeFolder("Sounds");
    const QByteArray native = QFile::encodeName(root);
    const QString other = root + QStringLiteral("/x\uFFFD.wav");
    writeTone(root + "/spelt.wav", 440, 0.05);
    ASSERT_EQ(::rename(QFile::encodeName(root + "/spelt.wav").constData(), (native + "/x\xff.wav").constData()), 0);
    writeTone(other, 880, 0.2);
    const QByteArray otherBytes = [&] {
        QFile file(other);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString elsewhere = homeFolder("Elsewhere");
    writeTone(elsewhere + "/spelt.wav", 440, 0.05);
    const QByteArray dropped = QFile::encodeName(elsewhere) + "/z\xfe.wav";
    ASSERT_EQ(::rename(QFile::encodeName(elsewhere + "/spelt.wav").constData(), dropped.constData()), 0);
    writeTone(elsewhere + "/spelt.wav", 440, 0.05);
    const QByteArray droppedToo = QFile::encodeName(elsewhere) + "/y\xfe.wav";
    ASSERT_EQ(::rename(QFile::encodeName(elsewhere + "/spelt.wav").constData(), droppedToo.constData()), 0);
    const auto files = [&] {
        QStringList names;
        FolderListing::names(root, names);
        names.sort();
        return names;
    };
    const QStringList before = files();

    start();
    addFirstFolder(root);
    ASSERT_EQ(listedSamples(), (QStringList{QStringLiteral("x\uFFFD"), QStringLiteral("x\uFFFD")}));
    int row = -1;
    for (int i = 0; i < list()->itemModel()->rowCount(); ++i)
        if (const SamplePtr& sample = list()->itemModel()->row(i).sample(); sample && sample->url() != other)
            row = i;
    ASSERT_GE(row, 0);

    // Its inspector says why it cannot be read.
    testing::internal::CaptureStdout();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, list()->rowRect(row).center());
    ASSERT_TRUE(waitFor([&] { return sampleDetails() != nullptr; }));
    const auto says = [&] {
        for (QLabel* label : sampleDetails()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains("not valid UTF-8"))
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(says));
    EXPECT_EQ(inspectorValue("Duration"), "") << "nothing measured of the other file";
    // So do the player and its editor, in the row's words.
    FloatingPlayerView* player = this->player();
    ASSERT_TRUE(player && player->isVisible());
    EXPECT_TRUE(waitFor([&] { return player->model()->durationText().contains("not valid UTF-8"); }))
        << player->model()->durationText().toStdString();
    if (!browser()->model().insets().isPlayerExpanded())
        QTest::mouseClick(player->transportBar()->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return playerEditor() && playerEditor()->isVisible(); }));
    QLabel* unreadable = playerEditor()->canvas()->unreadableLabel();
    EXPECT_TRUE(waitFor([&] { return unreadable->isVisible(); }));
    EXPECT_EQ(unreadable->text(), player->model()->durationText());
    // The panel and the editor draw no waveform of it: its file is not even tried.
    waitUntilSettled();
    const QString tried = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(tried, "");

    // Delete and rename from its menu reach no file, and say they failed.
    rowMenu(row, "Delete");
    confirmDelete();
    settle();
    waitUntilSettled();
    const QString why = "The file name is not valid UTF-8; rename the file to use it";
    EXPECT_EQ(dismissFailures(), QStringList{"Failed to delete item: " + why});
    EXPECT_EQ(files(), before);
    rowMenu(row, "Rename");
    typeNewName("y");
    settle();
    waitUntilSettled();
    const QStringList renameFailures = dismissFailures();
    EXPECT_EQ(renameFailures, QStringList{"Failed to rename item: " + why});
    EXPECT_EQ(files(), before);
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), otherBytes);

    // A drop of two such files imports nothing, and says so in one alert.
    QMimeData data;
    data.setUrls({QUrl::fromEncoded("file://" + dropped.toPercentEncoding("/")),
                  QUrl::fromEncoded("file://" + droppedToo.toPercentEncoding("/"))});
    const QPoint below(40, list()->rowRect(list()->itemModel()->rowCount() - 1).bottom() + 20);
    testing::internal::CaptureStdout();
    QDragEnterEvent enter(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list()->viewport(), &enter);
    QDragMoveEvent move(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list()->viewport(), &move);
    QDropEvent drop(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list()->viewport(), &drop);
    // The drop's loads answer from the pool, and its task goes on from there.
    for (int i = 0; i < 30; ++i) {
        waitForSharedPools();
        settle();
    }
    waitUntilSettled();
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(printed.contains(QStringLiteral("Failed to import file: The name of \"%1/z\uFFFD.wav\" is not valid "
                                                "UTF-8; rename the file to import it\n")
                                     .arg(elsewhere)))
        << printed.toStdString();
    const QString notSpelt = QStringLiteral("The name of \"%1/%2\uFFFD.wav\" is not valid UTF-8; rename the file to import it");
    EXPECT_TRUE(waitFor([&] { return !shownFailures().isEmpty(); }));
    EXPECT_EQ(shownFailures(), QStringList{"Failed to import file: " + notSpelt.arg(elsewhere, "z") + "\n"
                                           + notSpelt.arg(elsewhere, "y")});
    EXPECT_EQ(files(), before);
}

// Where no file manager can be started (the tests have no session bus and their platform opens
// no documents), the window says so and names the file.
TEST_F(FileOperationsJourneyTest, ShowInFileManagerWithoutOneSaysSoInTheWindow)
{
    const QString root = homeFolder("Sounds");
    writeDemoLibrary(root, {{"", "Kick", 1, 55}});
    start();
    addFirstFolder(root);
    ASSERT_EQ(listed(), QStringList{"Kick 01"});

    rowMenu("Kick 01", "Show in File Manager");
    EXPECT_TRUE(waitFor([&] {
        return shownFailures()
               == QStringList{"Cannot show \"Kick 01.wav\" in a file manager: No file manager could be started to "
                              "show:\n"
                              + root + "/Kick 01.wav"};
    })) << shownFailures().join('\n').toStdString();
}

} // namespace
} // namespace file_operations_journey_test
