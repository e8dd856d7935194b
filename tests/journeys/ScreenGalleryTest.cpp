#include "JourneyFixture.h"

#include "views/TextFit.h"
#include "views/ViewRender.h"
#include "library/manager/LibraryManager.h"
#include "views/browser/ContentPlaceholderView.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/inspector/InspectorView.h"
#include "views/inspector/metadata/MetadataEditorState.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SampleInfoView.h"
#include "views/player/TransportBar.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/editor/controls/EditorControlRow.h"
#include "views/settings/SettingsView.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace screen_gallery_test {
namespace {

using namespace journeys;

// Brings the window through its main states over a small generated library, at its first size
// and at its least, checking that each state shows with no label or button cut off or covered,
// and saves a picture of each when CW_RENDER_DIR names a folder (scripts/screens).
class ScreenGalleryTest : public JourneyTest, public testing::WithParamInterface<bool> {
protected:
    bool atLeastSize() const { return GetParam(); }

    void shot(QWidget& widget, const QString& name)
    {
        settle();
        EXPECT_EQ(cutOffOrOverlapping(widget).join('\n'), "") << name.toStdString();
        // The browser's rows are painted: their names are checked as drawn.
        if (&widget == window.data() && list()->isVisible()) {
            for (int row = 0; row < list()->itemModel()->rowCount(); ++row) {
                EXPECT_FALSE(list()->rowFit(row).nameCut)
                    << name.toStdString() << ": " << listed().value(row).toStdString();
            }
        }
        // So is the player's sample name.
        if (&widget == window.data() && browser()->player() && browser()->player()->isVisible()) {
            const SampleInfoView* info = player()->transportBar()->infoView();
            EXPECT_FALSE(info->shownName().contains(u'…')) << name.toStdString();
        }
        saveRender(widget, (atLeastSize() ? "app-least-" : "app-") + name);
    }

    // Opens a folder row of the browser's tree as a double click does.
    void openFolder(const QString& name)
    {
        ASSERT_TRUE(listed().contains(name)) << name.toStdString();
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list()->rowRect(listed().indexOf(name)).center());
        settle();
    }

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

TEST_P(ScreenGalleryTest, EveryMainStateOfTheWindow)
{
    const QString sounds = homeFolder("Sounds");
    writeDemoLibrary(sounds, smallDemoFolders(), {"Textures/Broken.wav"});
    writeSlicedSample(sounds + "/Loops/Chopped Break.wav");
    // A sample four folders down, with a name of some length.
    writeTone(sounds + "/Loops/Grooves/Slow/Dusty/Dusty Groove Loop 92 BPM.wav", 220);
    writeMorphageneCard(homeFolder("Card"));

    start();
    if (atLeastSize()) {
        window->resize(window->minimumSize());
        settle();
        ASSERT_EQ(window->size(), window->minimumSize());
    } else {
        ASSERT_EQ(window->size(), QSize(1000, 700));
    }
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
    openFolder("Drums");
    ASSERT_TRUE(listed().contains("Kicks"));
    ASSERT_TRUE(content()->inspector()->isVisible());
    shot(*window, "library-tree");
    // Deep in the tree the names still show.
    for (const QString folder : {"Loops", "Grooves", "Slow", "Dusty"})
        openFolder(folder);
    ASSERT_TRUE(listed().contains("Dusty Groove Loop 92 BPM"));
    shot(*window, "deep-tree");
    for (const QString folder : {"Dusty", "Slow", "Grooves", "Loops"})
        openFolder(folder); // closed again

    // A folder chosen in the sidebar: the folder's inspector.
    clickSidebarRow(library, rowKey(library, "Drums"));
    shot(*window, "folder-inspector");
    // Back to the whole library: a folder chosen in the sidebar also bounds what a search finds.
    clickSidebarRow(library, rowKey(library));

    // Filters: the status menu open, then a flat list of matches.
    chooseFromMenu(filterBar()->statusChip(), "Valid", [&](QMenu* menu) { shot(*menu, "status-menu"); });
    search("a");
    if (!browser()->model().filter().hideFolders())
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
    FloatingPlayerView* player = this->player();
    ASSERT_TRUE(player && player->isVisible());
    ASSERT_TRUE(waitFor([&] { return player->editor() && player->editor()->isVisible(); }));
    ASSERT_TRUE(browser()->model().insets().isPlayerExpanded());
    ASSERT_TRUE(waitFor([&] { return !playerEditor()->state()->isLoadingWaveform(); }));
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
    // A parked playhead and a selection: their times join the control row.
    QWidget* canvas = playerEditor()->canvas();
    const int y = canvas->height() / 2;
    // Clear of the cue markers at a quarter, half and three quarters of the sample.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(canvas->width() * 35 / 100, y));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(canvas->width() * 55 / 100, y));
    QMouseEvent drag(QEvent::MouseMove, QPointF(canvas->width() * 7 / 10, y),
                     canvas->mapToGlobal(QPointF(canvas->width() * 7 / 10, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &drag);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(canvas->width() * 7 / 10, y));
    settle();
    ASSERT_TRUE(playerEditor()->controlRow()->selectionLabel()->isVisible());
    shot(*window, "editor-selection");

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

INSTANTIATE_TEST_SUITE_P(ScreenGallery, ScreenGalleryTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "AtTheLeastSize" : "AtTheFirstSize";
                         });

} // namespace
} // namespace screen_gallery_test
