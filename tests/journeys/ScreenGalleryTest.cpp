#include "JourneyFixture.h"

#include "views/ViewRender.h"
#include "library/manager/LibraryManager.h"
#include "views/browser/ContentPlaceholderView.h"
#include "views/browser/SampleBrowserModel.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/inspector/InspectorView.h"
#include "views/inspector/metadata/MetadataEditorModel.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/player/FloatingPlayerView.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/settings/SettingsView.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace screen_gallery_test {
namespace {

using namespace journeys;

// Brings the window through its main states over a small generated library, checking that each
// state shows, and saves a picture of each when CW_RENDER_DIR names a folder (scripts/screens).
class ScreenGalleryTest : public JourneyTest {
protected:
    void shot(QWidget& widget, const QString& name) { saveRender(widget, "app-" + name); }

    // The toolbar's button for one of its actions, clicked.
    void clickToolbar(QAction* action)
    {
        QWidget* button = content()->toolbar()->widgetForAction(action);
        ASSERT_TRUE(button && button->isVisible()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Renders the sheet that opened, then closes it as Cancel does.
    void shootSheet(const std::function<QDialog*()>& sheet, const QString& name)
    {
        ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->isVisible(); })) << name.toStdString();
        settle();
        shot(*sheet(), name);
        sheet()->reject();
        EXPECT_TRUE(waitFor([&] { return !sheet(); })) << name.toStdString();
    }
};

TEST_F(ScreenGalleryTest, EveryMainStateOfTheWindow)
{
    const QString sounds = homeFolder("Sounds");
    writeDemoLibrary(sounds, smallDemoFolders(), {"Textures/Broken.wav"});
    writeSlicedSample(sounds + "/Loops/Chopped Break.wav");
    writeMorphageneCard(homeFolder("Card"));

    start();
    window->resize(1200, 760);
    settle();
    ASSERT_TRUE(content()->emptyState()->isVisible());
    shot(*window, "empty-state");

    chooseFolder = sounds;
    QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
    waitUntilSettled();
    chooseFolder = home() + "/Card";
    chooseFromMenu(sidebar()->addButton(), "Add Collection...", [&](QMenu* menu) { shot(*menu, "add-menu"); });
    ASSERT_TRUE(waitFor([&] { return library("Card") != nullptr; }));
    waitUntilSettled();
    const SampleLibraryPtr library = this->library("Sounds");
    clickSidebarRow(library, rowKey(library));
    clickSidebarChevron(library, rowKey(library));
    clickSidebarChevron(library, rowKey(library, "Drums"));

    // The library as a tree, with the library's inspector.
    browser()->list()->setFocus();
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list()->rowRect(listed().indexOf("Drums")).center());
    settle();
    ASSERT_TRUE(listed().contains("Kicks"));
    ASSERT_TRUE(content()->inspector()->isVisible());
    shot(*window, "library-tree");

    // A folder chosen in the sidebar: the folder's inspector.
    clickSidebarRow(library, rowKey(library, "Drums"));
    shot(*window, "folder-inspector");
    // Back to the whole library: a folder chosen in the sidebar also bounds what a search finds.
    clickSidebarRow(library, rowKey(library));

    // Filters: the status menu open, then a flat list of matches.
    chooseFromMenu(filterBar()->statusChip(), "Valid", [&](QMenu* menu) { shot(*menu, "status-menu"); });
    search("a");
    if (!browser()->model().hideFolders())
        QTest::mouseClick(filterBar()->hideFoldersToggle(), Qt::LeftButton);
    settle();
    ASSERT_FALSE(listedSamples().isEmpty());
    ASSERT_EQ(listed(), listedSamples());
    shot(*window, "library-flat-filtered");
    chooseFromMenu(filterBar()->statusChip(), "All");

    // One sample: its inspector and the floating player; then several.
    ASSERT_TRUE(inspectSample("Kick 01"));
    MetadataEditorView* editor = metadataEditor();
    QTest::keyClicks(editor->tagField(), "punchy");
    QTest::keyClick(editor->tagField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return editor->model()->isIdle(); }));
    ASSERT_TRUE(browser()->player() && browser()->player()->isVisible());
    shot(*window, "sample-inspector");
    search("Kick");
    clickRow("Kick 01");
    clickRow("Kick 03", Qt::ShiftModifier);
    EXPECT_EQ(content()->toolbar()->selectionCountLabel()->text(), "3 selected");
    shot(*window, "multiple-samples");

    // The sheets, from the toolbar and the sidebar's add menu.
    clickToolbar(content()->toolbar()->copyToLibraryAction());
    shootSheet([&] { return content()->copyToLibrarySheet(); }, "copy-sheet");
    clickToolbar(content()->toolbar()->exportAction());
    shootSheet([&] { return content()->exportSheet(); }, "export-sheet");
    chooseFromMenu(sidebar()->addButton(), "New Collection...");
    shootSheet([&] { return content()->newLibrarySheet(); }, "new-collection-sheet");

    // The expanded editor with the slices between a sample's cue points.
    inspectSample("Chopped Break");
    FloatingPlayerView* player = browser()->player();
    ASSERT_TRUE(player && player->isVisible());
    ASSERT_TRUE(waitFor([&] { return player->editor() && player->editor()->isVisible(); }));
    ASSERT_TRUE(browser()->model().isPlayerExpanded());
    ASSERT_TRUE(waitFor([&] { return !player->editor()->state()->isLoadingWaveform(); }));
    // The library around it, the sample still selected.
    QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return listed().contains("Loops"); }));
    if (!listed().contains("Chopped Break"))
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list()->rowRect(listed().indexOf("Loops")).center());
    ASSERT_TRUE(waitFor([&] { return listed().contains("Chopped Break"); })) << listed().join(", ").toStdString();
    settle();
    ASSERT_TRUE(player->isVisible() && player->editor()->isVisible());
    shot(*window, "editor-expanded");

    // The settings window, pane by pane.
    SettingsView* settings = app->showSettings();
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::conversion, SettingsTab::templates,
                                  SettingsTab::updates}) {
        settings->setSelectedTab(tab);
        settle();
        ASSERT_TRUE(settings->currentPane() && settings->currentPane()->isVisible());
        shot(*settings, "settings-" + toString(tab).toLower());
    }
    settings->close();
}

} // namespace
} // namespace screen_gallery_test
