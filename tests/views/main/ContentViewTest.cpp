/*
 * Shows the real window content and checks that its widgets and its state object keep each other
 * up to date. Tests act on one side, through a toolbar action, a button, a key press or a call on
 * the state, and look for the effect on the other. The view is built on the fixture's manager and
 * audio outputs and has to be on screen before a test starts, since many checks are about
 * visibility and focus. Closed sheets disappear with a delay, so tests wait for them.
 */
#include "views/main/ContentView.h"

#include "MainWindowFixture.h"
#include "audio/player/AudioPlayer.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentViewState.h"
#include "views/main/state/ScreenArguments.h"
#include "views/sheets/CopyToLibrarySheet.h"
#include "views/sheets/ExportSheet.h"
#include "views/sheets/NewLibrarySheet.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

namespace {

using namespace mainwindowtest;

// Gives each test a shown view of its own on top of the fixture's libraries.
class ContentViewTest : public LibrariesFixture {
protected:
    std::unique_ptr<ContentView> view;

    void SetUp() override
    {
        LibrariesFixture::SetUp();
        // Needs the manager, so the base class is set up first. The fixed size leaves room for the
        // three columns at the widths the layout test expects.
        view = std::make_unique<ContentView>(*manager, outputs.factory());
        view->resize(1000, 700);
        view->show();
        // Visibility and keyboard focus can be relied on only once the window system has exposed
        // the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override
    {
        // The view was built on the fixture's manager and outputs, so it has to go before the base
        // class takes those down.
        view.reset();
        LibrariesFixture::TearDown();
    }

    ContentViewState& model() { return view->model(); }

    // The toolbar's items the user can see, in order, by text.
    QStringList visibleToolbarItems()
    {
        QStringList items;
        ContentToolbar* toolbar = view->toolbar();
        // An action's own visible flag does not depend on whether its toolbar is shown, so a
        // hidden toolbar is handled separately and gives an empty list.
        if (!toolbar->isVisible())
            return items;
        for (QAction* action : toolbar->actions()) {
            if (!action->isVisible())
                continue;
            // The count is shown by a label, so its text is read there. Other actions without
            // text, which would add empty entries, are skipped.
            if (action == toolbar->selectionCountAction())
                items << toolbar->selectionCountLabel()->text();
            else if (!action->text().isEmpty())
                items << action->text();
        }
        return items;
    }

    // Null when the toolbar shows something other than a tool button for the action, such as the
    // count's label.
    QToolButton* toolButton(QAction* action) { return qobject_cast<QToolButton*>(view->toolbar()->widgetForAction(action)); }
};

} // namespace

TEST_F(ContentViewTest, LaysOutTheColumnsToolbarAndEmptyState)
{
    QSplitter* splitter = view->splitter();
    ASSERT_EQ(splitter->count(), 3);
    EXPECT_EQ(splitter->widget(0), view->sidebar());
    EXPECT_EQ(view->sidebar()->minimumWidth(), 200);
    EXPECT_EQ(view->sidebar()->maximumWidth(), 350);
    EXPECT_EQ(splitter->widget(2), view->inspector());
    EXPECT_EQ(view->inspector()->minimumWidth(), 200);
    EXPECT_EQ(view->inspector()->maximumWidth(), 300);
    // The outer columns start at 250, which lies within the limits of both: 200 to 350 for the
    // sidebar and 200 to 300 for the inspector.
    EXPECT_EQ(splitter->sizes().first(), 250);
    EXPECT_EQ(splitter->sizes().last(), 250);
    EXPECT_TRUE(view->browser()->isVisible());
    EXPECT_FALSE(view->emptyState()->isVisible());

    EXPECT_EQ(visibleToolbarItems(), (QStringList{"Refresh", "Inspector"}));
    ContentToolbar* toolbar = view->toolbar();
    EXPECT_EQ(toolbar->refreshAction()->toolTip(), "Rescan library");
    EXPECT_EQ(toolButton(toolbar->refreshAction())->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(toolButton(toolbar->refreshAction())->icon().isNull());
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    // Three ids of which one is a real sample. The label counts ids, so it reads "3 selected".
    model().selection().setSelectedSampleIDs({top->id(), QUuid::createUuid(), QUuid::createUuid()});
    EXPECT_EQ(visibleToolbarItems(), (QStringList{"Refresh", "3 selected", "Copy to Library", "Export", "Inspector"}));
    EXPECT_EQ(toolbar->copyToLibraryAction()->toolTip(), "Copy selected samples to a module library");
    EXPECT_EQ(toolbar->exportAction()->toolTip(), "Export selected samples");
    for (QAction* action : toolbar->actions())
        EXPECT_TRUE(action->isEnabled()) << "items are left out, never disabled";

    EXPECT_EQ(toolbar->inspectorAction()->toolTip(), "Hide Inspector");
    toolButton(toolbar->inspectorAction())->click();
    EXPECT_FALSE(view->inspector()->isVisible());
    EXPECT_EQ(toolbar->inspectorAction()->toolTip(), "Show Inspector");
    toolButton(toolbar->inspectorAction())->click();
    EXPECT_TRUE(view->inspector()->isVisible());

    // Without a library the empty state takes the place of the browser, and the toolbar and
    // inspector are hidden as well.
    manager->setSelectedLibrary(nullptr);
    EXPECT_FALSE(view->toolbar()->isVisible());
    EXPECT_FALSE(view->inspector()->isVisible());
    EXPECT_FALSE(view->browser()->isVisible());
    ASSERT_TRUE(view->emptyState()->isVisible());
    EXPECT_EQ(view->emptyState()->findChild<QLabel*>("emptyStateTitle")->text(), "No Library Selected");
    EXPECT_EQ(view->emptyState()->findChild<QLabel*>("emptyStateDescription")->text(),
              "Add a sample folder to get started");
    int asked = 0;
    // Answers like a cancelled dialog, so the click adds no library. The message shows that the
    // button asks for a collection folder, and the counter that it asks once.
    model().libraryRequests().setFolderChooser([&](const QString& message, const QString&) -> std::optional<QString> {
        EXPECT_EQ(message, "Select a folder containing audio samples");
        ++asked;
        return std::nullopt;
    });
    auto* add = view->emptyState()->findChild<QPushButton*>("addFolder");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), "Add Folder");
    add->click();
    EXPECT_EQ(asked, 1);
}

TEST_F(ContentViewTest, SheetsAreWindowModalAndCloseThroughTheirFlag)
{
    model().selection().setSelectedSampleIDs({sample(samplesLibrary(), "top.wav")->id()});
    view->toolbar()->exportAction()->trigger();
    QDialog* sheet = view->exportSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), view.get());

    // Rejecting the dialog has to clear the flag at once, or the state would still claim an open
    // sheet. The dialog itself goes away later, hence the wait.
    sheet->reject(); // Escape or the window's close button
    EXPECT_FALSE(model().sheets().showingExportSheet());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->exportSheet(); }));

    model().sheets().openNewLibrarySheet();
    ASSERT_TRUE(view->newLibrarySheet());
    // The opposite direction: clearing the flag in the state closes the dialog without any action
    // on the widget.
    model().sheets().setShowingNewLibrarySheet(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->newLibrarySheet(); }));
}

TEST_F(ContentViewTest, TheToolbarAndTheAddMenuOpenTheSheets)
{
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    model().selection().setSelectedSampleIDs({top->id()});
    // Finds the button by object name and clicks it. A failed assertion in here leaves just the
    // lambda, so the checks after each call still run.
    auto cancel = [](QDialog* sheet, const char* name) {
        auto* button = sheet->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_TRUE(button);
        button->click();
    };

    view->toolbar()->copyToLibraryAction()->trigger();
    auto* copying = qobject_cast<CopyToLibrarySheet*>(view->copyToLibrarySheet());
    ASSERT_TRUE(copying);
    EXPECT_TRUE(copying->isVisible());
    EXPECT_EQ(copying->state().samples(), QList<SamplePtr>{top});
    // Nothing was dropped, so no target was given in advance, and the sheet still starts with the
    // card library chosen.
    EXPECT_EQ(copying->state().selectedLibrary(), cardLibrary());
    cancel(copying, "leadingButton");
    EXPECT_FALSE(model().sheets().showingCopyToLibrarySheet());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->copyToLibrarySheet(); }));

    view->toolbar()->exportAction()->trigger();
    auto* exporting = qobject_cast<ExportSheet*>(view->exportSheet());
    ASSERT_TRUE(exporting);
    EXPECT_EQ(exporting->state().samples(), QList<SamplePtr>{top});
    cancel(exporting, "cancelButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->exportSheet(); }));

    // Calls the sidebar's callback directly, so the menu does not have to be opened.
    ScreenArguments(model()).sidebar().onNewLibrary(); // the add menu's "New Collection..."
    auto* creating = qobject_cast<NewLibrarySheet*>(view->newLibrarySheet());
    ASSERT_TRUE(creating);
    cancel(creating, "closeButton");
    EXPECT_FALSE(model().sheets().showingNewLibrarySheet());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->newLibrarySheet(); }));
}

TEST_F(ContentViewTest, SpacePlaysFromTheListButTypesIntoATextField)
{
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    model().selection().setInspectedSample(top);
    auto* list = view->browser()->findChild<BrowserListView*>();
    ASSERT_TRUE(list);
    // The field is placed inside the inspector, so its key presses pass through the same window as
    // the list's.
    auto* field = new QLineEdit(view->inspector());
    field->show();

    field->setFocus();
    // The space must end up as text and the player stay silent, even though a sample is inspected
    // and ready to play.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), " ");
    EXPECT_FALSE(model().audioPlayer().isPlaying());

    list->setFocus();
    // The same key with the focus in the list starts the inspected sample, although no row of the
    // list was selected by the test.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(model().audioPlayer().isPlaying());
    EXPECT_EQ(model().audioPlayer().currentSample(), top);

    // Leaving the screen stops the player.
    view->hide();
    EXPECT_FALSE(model().audioPlayer().isPlaying());
}
