/*
 * Drives the sidebar through real widgets: synthetic mouse and menu events go in, and the results
 * are read back from the list models, the row geometry, the layout state and grabbed pixels. A
 * fresh sidebar is built over the fixture's model before a test and destroyed ahead of it
 * afterwards; the add menu test swaps in its own, and the last test uses the one inside a whole
 * main window. Rows are addressed by key, and their rectangles are worked out anew from the list's
 * current state, because expanding, scrolling and resizing all move them. Where work finishes in
 * later turns of the event loop, the tests settle or wait before they look.
 */
#include "views/main/sidebar/LibrarySidebar.h"

#include "SidebarFixture.h"
#include "views/ViewRender.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/common/style/ColorNames.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/sidebar/SidebarListModel.h"
#include "views/main/sidebar/SidebarListView.h"
#include "views/main/sidebar/SidebarRowDelegate.h"
#include "views/main/sidebar/SidebarRowGeometry.h"
#include "views/main/sidebar/SidebarStatusRow.h"
#include "views/main/state/ScreenArguments.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

namespace library_sidebar_test {
namespace {

using namespace mainwindowtest;

// Delivers one left-button event synchronously, so its effect can be checked on the next line.
// `buttons` is what is held after the event: the left button for a press or a drag, none for a
// release.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
{
    // Window and screen positions are derived from where the widget is now, so a caller dragging a
    // moving widget has to work out `local` again for each step. A move carries no button of its
    // own, as Qt expects.
    QMouseEvent event(type, local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Pixels in `area` near `color` (each channel within 40).
int pixelsLike(const QImage& image, const QRect& area, const QColor& color)
{
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops; an empty rectangle counts 0. The area is taken as image pixels.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The limit is exclusive: a channel off by 39 still matches, one off by 40 does not.
            // The slack lets in blended edge pixels of icons and digits.
            if (std::abs(pixel.red() - color.red()) < 40 && std::abs(pixel.green() - color.green()) < 40
                && std::abs(pixel.blue() - color.blue()) < 40)
                ++count;
        }
    }
    return count;
}

class LibrarySidebarTest : public SidebarFixture {
protected:
    std::unique_ptr<LibrarySidebar> view;

    void SetUp() override
    {
        SidebarFixture::SetUp();
        view = makeView(ScreenArguments(*model).sidebar());
    }

    void TearDown() override
    {
        // The reverse order of SetUp: the sidebar was built from the model, so it goes before the
        // base fixture is taken down.
        view.reset();
        SidebarFixture::TearDown();
    }

    // Shows a sidebar at the fixed size of 260 by 600 that the divider test's numbers count on.
    static std::unique_ptr<LibrarySidebar> makeView(SidebarArguments arguments)
    {
        auto made = std::make_unique<LibrarySidebar>(std::move(arguments));
        made->resize(260, 600);
        made->show();
        // Painting and screen grabs need a window that is really up. EXPECT is used because
        // gtest's ASSERT macros cannot stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }

    // A missing key fails the test but does not end it: the caller carries on with row -1.
    static int rowOf(SidebarListView* list, const QString& key)
    {
        const int row = list->listModel()->rowOfKey(key);
        EXPECT_GE(row, 0) << key.toStdString();
        return row;
    }

    // The geometry of a row as it stands now, in viewport coordinates, so it can be clicked or
    // compared with a grab of the viewport. Ask again after anything that scrolls, opens or
    // changes rows.
    static SidebarRowGeometry geometryOf(SidebarListView* list, const QString& key)
    {
        const int row = rowOf(list, key);
        return rowGeometry(list->rowRect(row), list->font(), list->listModel()->row(row));
    }

    // The rows' texts from the top: section titles, library and folder names.
    static QStringList shownTexts(SidebarListView* list)
    {
        QStringList texts;
        for (int row = 0; row < list->listModel()->rowCount(); ++row)
            texts << list->listModel()->index(row).data().toString();
        return texts;
    }

    // The sample library's list with every sample valid, the library, Drums and Kicks open.
    SidebarListView* openValidSamples()
    {
        // Samples are given an empty validation and marked analyzed, so that all of them count as
        // valid and the badge numbers are known: two in Deep, none in Empty.
        const SampleLibraryPtr samples = samplesLibrary();
        for (const SamplePtr& each : samples->samples()) {
            each->setValidation(SampleValidation());
            each->setIsAnalyzed(true);
        }
        expand(samples, {"Drums", "Drums/Kicks"});
        return view->sampleList();
    }

    // Mouse input of a scroll area arrives at its viewport, so the event goes there and not to the
    // list itself.
    static void click(SidebarListView* list, const QPoint& at)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

} // namespace

// Checks the computed geometry first and then that the pixels agree with it. From Drums, Kicks
// lies 14 + 4 = 18 points to the right and Deep 14 more, 32 in all.
TEST_F(LibrarySidebarTest, FolderRowsIndentFourteenPointsALevelAndBadgesTakeNoSpaceAtZero)
{
    const SampleLibraryPtr samples = samplesLibrary();
    SidebarListView* list = openValidSamples();
    ASSERT_EQ(list->listModel()->rowCount(), 6) << "header, library, Drums, Kicks, Deep, Empty";
    const SidebarRowGeometry drums = geometryOf(list, keyOf(samples, "Drums"));
    const SidebarRowGeometry kicks = geometryOf(list, keyOf(samples, "Drums/Kicks"));
    const SidebarRowGeometry deep = geometryOf(list, keyOf(samples, "Drums/Kicks/Deep"));
    const SidebarRowGeometry empty = geometryOf(list, keyOf(samples, "Empty"));

    EXPECT_EQ(kicks.icon.left() - drums.icon.left(), 14 + 4) << "the first level adds the spacer and its spacing";
    EXPECT_EQ(deep.icon.left() - kicks.icon.left(), 14);
    // Deep holds only files, so there is nothing to open and no chevron.
    EXPECT_FALSE(deep.hasDisclosure);
    EXPECT_EQ(empty.icon.left(), drums.icon.left()) << "a 16-point gap stands in for the chevron";
    // Index 0 is the badge for valid samples; kick.wav and kick2.wav give it a number, while the
    // other three counts are zero and their rectangles empty.
    EXPECT_FALSE(deep.badges[0].isEmpty()) << "two valid samples";
    EXPECT_TRUE(deep.badges[1].isEmpty() && deep.badges[2].isEmpty() && deep.badges[3].isEmpty());
    EXPECT_TRUE(std::all_of(empty.badges.cbegin(), empty.badges.cend(), [](const QRect& r) { return r.isEmpty(); }));
    EXPECT_GT(empty.name.right(), deep.name.right()) << "a row without badges gives its name their room";
    EXPECT_EQ(empty.name.right(), empty.frame.right() - SidebarMetrics::trailingPadding);

    // What is painted is where the geometry says.
    const QImage image = list->viewport()->grab().toImage();
    const QColor blue = colorForName("blue");
    EXPECT_GT(pixelsLike(image, kicks.icon, blue), 10) << "the folder icon of level 1";
    // The same rectangle one level further left must hold no blue, which shows that the icon is
    // painted at its indented place.
    EXPECT_EQ(pixelsLike(image, kicks.icon.translated(-14, 0), blue), 0);
    const QColor green = colorForName("green");
    EXPECT_GT(pixelsLike(image, deep.badges[0], green), 3) << "the badge's number";
    // Takes the columns of Deep's badge and the height of Empty's row, so it looks at the very
    // spot where a badge would stand.
    EXPECT_EQ(pixelsLike(image, QRect(deep.badges[0].left(), empty.frame.top(), deep.badges[0].width(),
                                      empty.frame.height()), green),
              0)
        << "no badge where a folder has no samples";
    saveRender(*view, "sidebar-expanded");
}

// Ignoring kick.wav changes the counts of Deep and of everything above it: Kicks, Drums and the
// library. Those four rows must repaint, while Empty and the section header must stay untouched.
TEST_F(LibrarySidebarTest, ASamplesChangeRepaintsOnlyTheRowsWhoseCountsMoved)
{
    const SampleLibraryPtr samples = samplesLibrary();
    SidebarListView* list = openValidSamples();
    ASSERT_EQ(list->listModel()->rowCount(), 6) << "header, library, Drums, Kicks, Deep, Empty";
    // Paints still pending from opening the folders have to be over before recording starts, or
    // they would be taken for the change's own.
    settle();

    struct PaintRecorder : QObject {
        // The union of all regions painted since the filter was installed.
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            // False lets the event go on to the viewport, so recording does not stop the painting.
            return false;
        }
    } recorder;
    list->viewport()->installEventFilter(&recorder);
    sample(samples, "Drums/Kicks/Deep/kick.wav")->setIsIgnored(true);
    // The new counts arrive later, so the test waits for the first paint; the settle after it
    // collects paints that follow in further turns.
    ASSERT_TRUE(managertest::waitUntil([&] { return !recorder.painted.isEmpty(); }));
    settle();

    // Given a rectangle, QRegion::contains is true on any overlap, so this asks that the row was
    // painted at, not that the region covers it whole.
    for (const QString& moved : {keyOf(samples), keyOf(samples, "Drums"), keyOf(samples, "Drums/Kicks"),
                                 keyOf(samples, "Drums/Kicks/Deep")})
        EXPECT_TRUE(recorder.painted.contains(list->rowRect(rowOf(list, moved)))) << moved.toStdString();
    EXPECT_FALSE(recorder.painted.intersects(list->rowRect(rowOf(list, keyOf(samples, "Empty")))));
    EXPECT_FALSE(recorder.painted.intersects(list->rowRect(0))) << "the section header";
    // Two before the change, one after it.
    EXPECT_EQ(list->listModel()->row(rowOf(list, keyOf(samples, "Drums/Kicks/Deep"))).folder.stats.valid, 1)
        << "an ignored sample counts nowhere";

    // What the screen shows after partial repaints is what the whole sidebar draws afresh: after
    // the change, and after a selection restyles every row, with the list scrolled by part of a row.
    const auto expectScreenAsDrawnAfresh = [&](const char* what) {
        // Reads the pixels really on the screen, with whatever the partial repaints left there,
        // whereas view->grab() below renders the widget anew. Both go to RGB32 so that a
        // difference in pixel format cannot make them unequal.
        const QImage onScreen =
            view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A failed ASSERT leaves only this lambda; the test itself goes on.
        ASSERT_EQ(onScreen.size(), whole.size());
        EXPECT_EQ(onScreen, whole) << what;
        saveImage(onScreen, QStringLiteral("sidebar-%1-on-screen").arg(what));
    };
    expectScreenAsDrawnAfresh("changed");
    // At half the height the rows no longer fit, which gives the scroll bar a range.
    view->resize(260, 300);
    settle();
    // The library's row, whose background shows a selected folder, partly out of view at the top.
    QScrollBar* bar = list->verticalScrollBar();
    // rowRect follows the scroll position, so the bar's value is added to get a position in the
    // content. With the bar at 0 and the row's top at 30, the value is 33, which puts the top 3
    // pixels above the viewport.
    const int libraryRowPartlyHidden = bar->value() + list->rowRect(1).top() + 3;
    ASSERT_GE(bar->maximum(), libraryRowPartlyHidden) << "rows out of view";
    bar->setValue(libraryRowPartlyHidden);
    settle();
    click(list, geometryOf(list, keyOf(samples, "Drums/Kicks")).name.center());
    settle();
    // The selected folder lies inside the library, so the half-hidden library row changes its
    // background too.
    EXPECT_TRUE(view->model().hasSelectedChild(*samples));
    expectScreenAsDrawnAfresh("selected");
}

// The cases fix the order of the rules: highlighted gives white, then the sample library gives
// yellow, then a chosen colour, then the collection type's. A chosen name that the table lacks
// ends at the secondary colour and does not fall back to the type's.
TEST_F(LibrarySidebarTest, LibraryIconColourTakesTheFirstRuleThatApplies)
{
    const SampleLibraryPtr samples = samplesLibrary();
    const SampleLibraryPtr kit = library("Kit");
    const QColor octatrack = colorForName(kit->collectionType().colorName());
    // If the two were equal, the last case could not tell the secondary colour from the type's.
    ASSERT_NE(octatrack, secondaryColor());
    struct Case {
        SampleLibraryPtr library;
        // No value means no colour was chosen, which is not the same as a chosen name that is not
        // in the table.
        std::optional<QString> override;
        bool highlighted;
        QColor expected;
        const char* why;
    };
    for (const Case& c : {
             Case{samples, "pink", false, colorForName("yellow"), "the sample library is yellow whatever its colour"},
             Case{samples, "pink", true, Qt::white, "a highlighted row"},
             Case{kit, "pink", true, Qt::white, "a highlighted row"},
             Case{kit, std::nullopt, false, octatrack, "the collection type's colour"},
             Case{kit, "pink", false, colorForName("pink"), "a chosen colour before the type's"},
             Case{kit, "black", false, secondaryColor(), "a name outside the table"},
         }) {
        // Set anew for every case, so nothing is left over from the one before on the shared
        // library objects.
        c.library->setCustomColorOverride(c.override);
        EXPECT_EQ(SidebarRowDelegate::libraryIconColor(*c.library, c.highlighted), c.expected) << c.why;
    }
}

// Keeps opening and selecting apart: a chevron only opens, a click on the name only selects, and a
// double click on a folder opens it while it stays selected.
TEST_F(LibrarySidebarTest, ChevronsToggleAndContentClicksSelect)
{
    const SampleLibraryPtr samples = samplesLibrary();
    const SampleLibraryPtr kit = library("Kit");
    // Starting from another library makes an unwanted selection by the chevron visible.
    manager->setSelectedLibrary(kit);
    SidebarListView* list = view->sampleList();

    // What the rows are drawn from: the list model's roles.
    const auto role = [&](const QString& key, SidebarListModel::Role which) {
        // The row is looked up by key on each call, because its number changes as rows open and
        // close.
        const SidebarListModel* rows = list->listModel();
        return rows->index(rows->rowOfKey(key)).data(which).toBool();
    };
    click(list, geometryOf(list, keyOf(samples)).disclosure.center());
    EXPECT_EQ(model->sidebarExpansion().expandedLibraryPaths(), QSet<QString>{samplesRoot});
    EXPECT_TRUE(role(keyOf(samples), SidebarListModel::ExpandedRole));
    EXPECT_EQ(manager->selectedLibrary(), kit) << "the chevron does not select";
    EXPECT_FALSE(role(keyOf(samples), SidebarListModel::HighlightedRole));
    click(list, geometryOf(list, keyOf(samples)).name.center());
    EXPECT_EQ(manager->selectedLibrary(), samples);
    EXPECT_TRUE(role(keyOf(samples), SidebarListModel::HighlightedRole));

    const QPoint drums = geometryOf(list, keyOf(samples, "Drums")).name.center();
    click(list, drums);
    EXPECT_EQ(model->sidebarSelectedFolder(), folder(samples, "Drums"));
    EXPECT_TRUE(role(keyOf(samples, "Drums"), SidebarListModel::SelectedRole));
    EXPECT_TRUE(role(keyOf(samples), SidebarListModel::SelectedChildRole));
    EXPECT_FALSE(model->sidebarExpansion().expandedFolders().contains(samplesRoot + "/Drums"));
    EXPECT_FALSE(role(keyOf(samples, "Drums"), SidebarListModel::ExpandedRole));
    // The point found earlier still lies on Drums, since the single click opened nothing and so
    // moved no row.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, drums);
    EXPECT_TRUE(model->sidebarExpansion().expandedFolders().contains(samplesRoot + "/Drums"))
        << "a double click opens it";
    EXPECT_TRUE(role(keyOf(samples, "Drums"), SidebarListModel::ExpandedRole));
    EXPECT_EQ(model->sidebarSelectedFolder(), folder(samples, "Drums"));

    // The collections list: a section header folds its section.
    SidebarListView* collections = view->collectionList();
    const int octatrack = rowOf(collections, "section:octatrack");
    click(collections, collections->rowRect(octatrack).center());
    // -1 means no row: Kit belongs to the Octatrack section, whose rows are gone once it is
    // folded.
    EXPECT_EQ(collections->listModel()->rowOfKey(keyOf(kit)), -1);
    EXPECT_TRUE(view->model().layoutState().collapsedSections().contains("octatrack"));
}

TEST_F(LibrarySidebarTest, DividerSetsTheSampleListHeightAndFollowsThePointer)
{
    // The height of whatever lies below the collections list. If the list's bottom() were 559, the
    // strip would be 600 - 559 - 1 = 40 and 560 would be available.
    const int strip = view->height() - view->collectionList()->geometry().bottom() - 1;
    const int available = view->height() - strip;
    EXPECT_EQ(view->sampleList()->height(), 68);
    EXPECT_EQ(view->divider()->geometry(), QRect(0, 68, 260, 1));
    // The handle is wider than the one-pixel line so that it can be grabbed: it covers 65 to 72,
    // three pixels above the line at 68 and four below.
    EXPECT_EQ(view->dividerHandle()->geometry(), QRect(0, 65, 260, 8));
    EXPECT_EQ(view->collectionList()->y(), 69 + 8);

    expand(samplesLibrary());
    // Opening the library grows the list to at most 200, and always leaves 140 of the available
    // height. The drag below starts from 200.
    EXPECT_EQ(view->sampleList()->height(), std::min(200, available - 140));

    // The pointer moves 30 points down in three steps; the handle keeps up with it.
    QWidget* handle = view->dividerHandle();
    // The screen height of the grabbed point, the fixed reference for the whole drag.
    const int grabbed = handle->mapToGlobal(QPoint(0, 4)).y();
    sendMouse(handle, QEvent::MouseButtonPress, QPointF(100, 4), Qt::LeftButton);
    for (int step = 1; step <= 3; ++step) {
        // The handle moves along with the divider, so the local position is worked out against its
        // current place. Step 1 gives 4 + 10 = 14; the handle then follows by 10, and step 2 gives
        // 14 again. A fixed local position counted from the start would drift.
        const double local = grabbed + 10 * step - handle->mapToGlobal(QPoint(0, 0)).y();
        sendMouse(handle, QEvent::MouseMove, QPointF(100, local), Qt::LeftButton);
    }
    EXPECT_EQ(view->sampleList()->height(), 230);
    EXPECT_EQ(handle->mapToGlobal(QPoint(0, 4)).y(), grabbed + 30);
    // Dragging alone does not mark the divider as adjusted by the user; the release does.
    EXPECT_FALSE(view->model().layoutState().dividerUserAdjusted());
    sendMouse(handle, QEvent::MouseButtonRelease, QPointF(100, 4), Qt::NoButton);
    EXPECT_TRUE(view->model().layoutState().dividerUserAdjusted());

    // Without a sample library the collections take the whole height.
    manager->unsetAsSampleLibrary(samplesLibrary());
    EXPECT_FALSE(view->sampleList()->isVisible());
    EXPECT_FALSE(view->divider()->isVisible());
    EXPECT_FALSE(handle->isVisible());
    // The list starts 8 below the top, the same gap it had beneath the divider.
    EXPECT_EQ(view->collectionList()->geometry(), QRect(0, 8, 260, available - 8));
}

TEST_F(LibrarySidebarTest, AddMenuCallsItsThreeCallbacks)
{
    QStringList called;
    // The callbacks are replaced before the sidebar is built, since it receives its arguments on
    // construction. Assigning the new sidebar to `view` then destroys the one from SetUp.
    SidebarArguments arguments = ScreenArguments(*model).sidebar();
    arguments.onAddMasterLibrary = [&] { called << "sample library"; };
    arguments.onAddLibrary = [&] { called << "collection"; };
    arguments.onNewLibrary = [&] { called << "new"; };
    view = makeView(arguments);

    QToolButton* add = view->addButton();
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->text(), "Add");
    QStringList texts;
    for (QAction* action : add->menu()->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"Add Sample Library...", "-", "Add Collection...", "New Collection..."}));
    // The separator is triggered as well but calls nothing, so four actions leave three entries.
    for (QAction* action : add->menu()->actions())
        action->trigger();
    EXPECT_EQ(called, (QStringList{"sample library", "collection", "new"}));
    EXPECT_EQ(view->windowTitle(), "Cratewright");
}

TEST_F(LibrarySidebarTest, StatusRowShowsAScanWithItsSpinner)
{
    SidebarStatusRow* status = view->statusRow();
    EXPECT_FALSE(status->isVisible());
    const SampleLibraryPtr kit = library("Kit");
    // The colour, the open folders and the selection are not checked; they only put varied rows
    // into the saved images.
    kit->setCustomColorOverride("pink");
    expand(kit, {"Sub"});
    expand(samplesLibrary(), {"Drums"});
    model->selectFolder(samplesLibrary(), folder(samplesLibrary(), "Drums/Kicks"));
    kit->setIsScanning(true);
    kit->setScanPhase("Analyzing samples");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->shown().title, "Kit");
    EXPECT_EQ(status->shown().detail, "Analyzing samples");
    // The status row begins on the first pixel line beneath the list, without a gap or an overlap.
    EXPECT_EQ(view->collectionList()->geometry().bottom() + 1, status->mapTo(view.get(), QPoint(0, 0)).y());
    EXPECT_FALSE(geometryOf(view->collectionList(), keyOf(kit)).spinner.isEmpty());
    saveRender(*view, "sidebar-scanning");

    // The scan ends first, so that the caching alone has the row.
    kit->setIsScanning(false);
    manager->waveformPrecacher().setIsPrecachingWaveforms(true);
    manager->waveformPrecacher().setPrecachingLibraryName("Kit");
    // 42.7 percent shows as 42%: the fraction is cut off, not rounded up.
    manager->waveformPrecacher().setPrecachingProgress(0.427);
    EXPECT_EQ(status->shown().detail, "Caching waveforms... 42%");
    saveRender(*view, "sidebar-precaching");
    manager->waveformPrecacher().setIsPrecachingWaveforms(false);
    EXPECT_FALSE(status->isVisible());
}

TEST_F(LibrarySidebarTest, ScrollRequestCentresTheFolderRow)
{
    const SampleLibraryPtr pads = library("Pads");
    QList<FileSystemItemPtr> folders;
    // Forty folders, F00 to F39, are enough to overflow the list. They exist only as items handed
    // to the library. Each has a child, so that a folder without a row can be asked for later.
    for (int i = 0; i < 40; ++i) {
        FileSystemItemPtr item = FileSystemItem::create(pads->url() + QStringLiteral("/F%1").arg(i, 2, 10, QChar('0')), true);
        item->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create(item->url() + "/Inner", true)});
        folders << item;
    }
    pads->setRootItems(folders);
    expand(pads);
    SidebarListView* list = view->collectionList();
    QScrollBar* bar = list->verticalScrollBar();
    settle(); // the list lays its rows out a turn later
    ASSERT_GT(bar->maximum(), 0);

    model->sidebarExpansion().setScrollToFolderID(pads->url() + "/F25");
    // The request is used up at once, while the scrolling itself may take longer.
    EXPECT_FALSE(model->sidebarExpansion().scrollToFolderID());
    // The second condition keeps a bar that has not moved yet from passing.
    ASSERT_TRUE(managertest::waitUntil([&] { return bar->value() == list->scrollTarget() && bar->value() > 0; }));
    const QRect row = list->rowRect(rowOf(list, keyOf(pads, "F25")));
    // Halving whole pixels can lose one, hence the tolerance of 1.
    EXPECT_LE(std::abs(row.center().y() - list->viewport()->height() / 2), 1);

    const int before = bar->value();
    // F03 is closed, so Inner has no row to scroll to; the request must still be cleared and the
    // target left alone.
    model->sidebarExpansion().setScrollToFolderID(pads->url() + "/F03/Inner");
    EXPECT_FALSE(model->sidebarExpansion().scrollToFolderID()) << "reset also when no row shows the folder";
    EXPECT_EQ(list->scrollTarget(), before);
}

// What a user meets in the main window: the libraries under their section titles (the Generic
// card nowhere), a click that opens a library and a folder in the browser, the context menu that
// recolours and removes, and the add menu that opens the new-collection sheet.
TEST_F(LibrarySidebarTest, TheWindowsSidebarListsOpensAndChangesLibraries)
{
    // Only the window's own sidebar should work on this manager. TearDown's later reset of the
    // empty pointer does nothing.
    view.reset();
    ContentView window(*manager, outputs.factory());
    window.resize(1100, 650);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sidebar = qobject_cast<LibrarySidebar*>(window.sidebar());
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(window.splitter()->widget(0), sidebar);
    EXPECT_TRUE(sidebar->isVisible());
    SidebarListView* collections = sidebar->collectionList();
    // The first entry is the section's title, the second the library of the same name.
    EXPECT_EQ(shownTexts(sidebar->sampleList()), (QStringList{"Samples", "Samples"}));
    EXPECT_EQ(shownTexts(collections), (QStringList{"Morphagene", "Reels", "Octatrack", "Kit", "Pads"}));
    auto* browserTitle = window.findChild<QLabel*>(QStringLiteral("columnTitle"));
    auto* browser = qobject_cast<SampleBrowserView*>(window.browser());
    ASSERT_TRUE(browserTitle && browser);
    const auto browserRows = [&] {
        QStringList names;
        const BrowserItemModel* rows = browser->list()->itemModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            names << rows->index(row).data().toString();
        return names;
    };

    const SampleLibraryPtr reels = library("Reels");
    click(collections, geometryOf(collections, keyOf(reels)).name.center());
    EXPECT_EQ(browserTitle->text(), "Reels");
    EXPECT_EQ(browserRows(), (QStringList{"one", "Sub"}));
    click(collections, geometryOf(collections, keyOf(reels)).disclosure.center());
    EXPECT_EQ(shownTexts(collections), (QStringList{"Morphagene", "Reels", "Sub", "Octatrack", "Kit", "Pads"}));
    click(collections, geometryOf(collections, keyOf(reels, "Sub")).name.center());
    EXPECT_EQ(browserRows(), QStringList{"two"});
    EXPECT_TRUE(sidebar->model().hasSelectedChild(*reels));
    saveRender(window, "window");

    // The context menu, opened with the mouse over Reels' row.
    const auto chooseFromMenu = [&](const QStringList& path) {
        QStringList shown;
        QTimer opened; // goes with this call even when no menu opens
        opened.setSingleShot(true);
        QObject::connect(&opened, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "a menu is open";
            for (QAction* action : menu->actions())
                shown << (action->isSeparator() ? "-" : action->text());
            QMenu* from = menu;
            // For "Set Color", "Pink" the first step has a submenu, which becomes the place to
            // search; the second has none and is triggered.
            for (const QString& step : path) {
                const QList<QAction*> actions = from->actions();
                const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                                [&](QAction* action) { return action->text() == step; });
                ASSERT_NE(found, actions.cend()) << step.toStdString();
                if ((*found)->menu()) {
                    from = (*found)->menu();
                    continue;
                }
                // Triggering an action from code does not close its menu, and sendEvent would not
                // return while it is open.
                menu->close();
                (*found)->trigger();
            }
        });
        opened.start(0);
        const QPoint at = geometryOf(collections, keyOf(reels)).name.center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, collections->viewport()->mapToGlobal(at));
        QApplication::sendEvent(collections->viewport(), &event);
        return shown;
    };
    EXPECT_EQ(chooseFromMenu({"Set Color", "Pink"}),
              (QStringList{"Set as Sample Library", "-", "Set Collection Type", "-", "Set Color", "-", "Remove",
                           "Show in File Manager"}));
    // The stored value is the colour table's name, not the menu's text.
    EXPECT_EQ(reels->customColorOverride(), "pink");
    const QImage painted = collections->viewport()->grab().toImage();
    EXPECT_GT(pixelsLike(painted, geometryOf(collections, keyOf(reels)).icon, colorForName("pink")), 10);
    chooseFromMenu({"Remove"});
    // Reels was the only Morphagene library, so the section's title goes with it.
    EXPECT_EQ(shownTexts(collections), (QStringList{"Octatrack", "Kit", "Pads"}));

    QAction* newCollection = sidebar->addButton()->menu()->actions().last();
    EXPECT_EQ(newCollection->text(), "New Collection...");
    newCollection->trigger();
    ASSERT_TRUE(window.newLibrarySheet());
    EXPECT_TRUE(window.newLibrarySheet()->isVisible());
}

} // namespace library_sidebar_test
