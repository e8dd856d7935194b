/*
 * Drives the real main window with simulated mouse and key input and checks what the browser in
 * its middle shows, paints and does to files. Each test gets a fresh window over the base
 * fixture's libraries, reaches the browser's parts through the accessors of BrowserViewTest and
 * finds rows by name, since their positions shift as folders open. Input is handled at once, but
 * reloads, file work and playback finish later, so the tests call settle() or wait for a condition
 * before they read the result.
 */
#include "BrowserTestSupport.h"

#include "audio/player/AudioPlayer.h"
#include "support/AudioFixtures.h"
#include "views/ViewRender.h"
#include "views/browser/BrowserStyle.h"
#include "views/browser/ContentPlaceholderView.h"
#include "views/browser/alerts/NewFolderAlert.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/BrowserHeader.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/browser/header/LibraryValidationBanner.h"
#include "views/browser/rows/BrowserRowDelegate.h"
#include "views/browser/rows/RenameEditor.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/inspector/InspectorView.h"
#include "views/inspector/sample/SampleInspector.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindowFixture.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace browser_view_test {
namespace {

using namespace mainwindowtest;
using Content = SampleBrowserState::Content;

// The whole window over the fixture's two scanned libraries, the browser in its middle.
class BrowserViewTest : public LibrariesFixture {
protected:
    std::unique_ptr<ContentView> view;

    void SetUp() override
    {
        // The base comes first because the window is built on its manager and audio outputs.
        LibrariesFixture::SetUp();
        view = std::make_unique<ContentView>(*manager, outputs.factory());
        view->resize(1200, 760);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Without animation an opened folder's rows stand in their final place at once, so tests
        // can read row positions right after a click.
        browser().setAnimated(false);
        settle();
    }

    void TearDown() override
    {
        // The window uses the manager and outputs of the base fixture, so it has to be gone before
        // they are taken down.
        view.reset();
        LibrariesFixture::TearDown();
    }

    SampleBrowserView& browser() { return *static_cast<SampleBrowserView*>(view->browser()); }
    SampleBrowserState& model() { return browser().model(); }
    BrowserListView* list() { return browser().list(); }
    FilterBar* filterBar() { return browser().header()->filterBar(); }

    // The names on screen, in order (as the list's items read them).
    QStringList listed()
    {
        QStringList out;
        // The model may still hold rows while a placeholder covers for the list, so a hidden list
        // counts as showing nothing. Rows scrolled out of view are included.
        if (!list()->isVisible())
            return out;
        for (int row = 0; row < list()->itemModel()->rowCount(); ++row)
            out << list()->itemModel()->index(row).data().toString();
        return out;
    }

    QPoint rowPoint(const QString& name, int x = -1)
    {
        // Gives a point in the viewport's coordinates, at the middle of the first row with that
        // name; x replaces only the horizontal middle. An unknown name fails the test and gives
        // (0, 0).
        for (int row = 0; row < list()->itemModel()->rowCount(); ++row)
            if (list()->itemModel()->index(row).data().toString() == name) {
                const QRect rect = list()->rowRect(row);
                return QPoint(x < 0 ? rect.center().x() : x, rect.center().y());
            }
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }

    void click(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // An item view takes its mouse events on the viewport, not on the view itself, and
        // rowPoint() counts from there.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, rowPoint(name));
    }

    // A 3-second file written into the samples' folder, rescanned until it is listed and analysed.
    void addThreeSeconds()
    {
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_TRUE(AudioFixtures::write(samplesRoot + "/three seconds.wav", AudioFixtures::Spec::seconds(3.0)));
        QCoro::waitFor(manager->rescanFolder(samplesRoot, samplesLibrary()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listed().contains("three seconds"); }));
        // The row appears before the analysis has filled in the duration, so being listed is not
        // enough for tests that show times.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sample(samplesLibrary(), "three seconds.wav")->duration().has_value(); }));
    }
};

TEST_F(BrowserViewTest, TheTreeListsTheLibraryAndTheTitleIsItsName)
{
    EXPECT_EQ(view->toolbar()->titleLabel()->text(), "Samples");
    EXPECT_TRUE(list()->isVisible());
    EXPECT_FALSE(browser().placeholder()->isVisible());
    // Folders come before the sample, and "top.wav" is listed without its extension.
    EXPECT_EQ(listed(), (QStringList{"Drums", "Empty", "top"}));
    // The list begins behind the header's lower edge, and no player takes room yet.
    EXPECT_EQ(list()->viewport()->geometry().top(), browser().header()->height() - 4);
    // QRect::bottom() is the last row inside the rectangle, hence the minus one: a list 500 high
    // ends at 499.
    EXPECT_EQ(list()->viewport()->geometry().bottom(), list()->height() - 1);

    // A double click opens a folder; its rows come in below it.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint("Drums"));
    // The rows of Drums stand between it and Empty. Kicks is a folder too but stays closed, so its
    // own samples are not listed.
    EXPECT_EQ(listed(), (QStringList{"Drums", "Kicks", "snare", "Empty", "top"}));
    saveRender(*view, "window-tree");
}

// Whether some pixel of the area is near the colour (each channel within the tolerance).
bool shows(const QImage& image, const QRect& area, const QColor& color, int tolerance = 60)
{
    // The edges of a QRect are inclusive, so the loops run up to and including bottom() and
    // right(). An empty area has no pixels and gives false. With a tolerance of 40, a channel of
    // 140 matches 100, and 141 does not.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance
                && std::abs(pixel.blue() - color.blue()) <= tolerance)
                return true;
        }
    return false;
}

// Whether something is drawn in the area: a pixel well away from the row's background.
bool drawn(const QImage& image, const QRect& area)
{
    // The background is read at the row's left edge, which must be free of drawing at that height.
    // The three channel differences are added up: 20 + 20 + 20 is still background, 61 counts as
    // drawn.
    const QColor background = image.pixelColor(1, area.center().y());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                    + std::abs(pixel.blue() - background.blue())
                > 60)
                return true;
        }
    return false;
}

TEST_F(BrowserViewTest, FolderAndSampleRowsPaintTheirPartsInPlace)
{
    // One picture serves all the checks below. Layout rectangles are used as its pixel
    // coordinates, which agree when the screen's pixel ratio is 1.
    const QImage image = list()->viewport()->grab().toImage();
    const auto layoutOf = [&](const QString& name) {
        const int row = list()->indexAt(rowPoint(name)).row();
        // The rectangles come from the delegate's own layout, so this test checks that each part
        // is painted inside its rectangle, not where the layout puts it.
        return BrowserRowDelegate::layoutFor(list()->itemModel()->row(row), list()->rowRect(row), false);
    };

    const RowLayout drums = layoutOf("Drums");
    EXPECT_TRUE(drawn(image, drums.disclosure));
    EXPECT_TRUE(shows(image, drums.icon, BrowserStyle::named("blue"), 40)); // the folder symbol
    // Only the first 30 pixels are looked at, so a short name is enough.
    EXPECT_TRUE(drawn(image, QRect(drums.text.topLeft(), QSize(30, drums.text.height())))); // its name
    // The badge of three valid samples at the trailing end, clear of the name.
    const QRect badges(drums.text.right() - 40, drums.text.top(), 41, drums.text.height());
    EXPECT_TRUE(shows(image, badges, BrowserStyle::named("green"), 40));
    // adjusted() moves both edges inwards, past the name on the left and the badge on the right: a
    // text area from 100 to 500 is checked from 180 to 440.
    EXPECT_FALSE(drawn(image, drums.text.adjusted(80, 0, -60, 0)));

    const RowLayout top = layoutOf("top");
    EXPECT_TRUE(shows(image, top.statusMark, BrowserStyle::named("green"), 40)); // analysed, no errors
    // The text area is cut to its first 20 pixels so that the name itself has to be drawn, not
    // merely the badge after it.
    for (const QRect& part : {top.selectionCircle, top.playButton, top.duration, top.format, top.size,
                              QRect(top.text.topLeft(), QSize(20, top.text.height()))})
        EXPECT_TRUE(drawn(image, part)) << "nothing drawn at " << part.x();
    // Between the name with its badge and the columns: nothing.
    EXPECT_FALSE(drawn(image, QRect(top.text.left() + 120, top.text.top(), 80, top.text.height())));
    // The four pixels right after the play button must stay empty, so the button does not spill
    // over its rectangle.
    EXPECT_FALSE(drawn(image, QRect(top.playButton.right() + 1, top.text.top(), 4, top.text.height())));
}

// In the window at its first width (1000 × 700): a short name at the top and, three folders
// down, names that need the size column's room there, then one longer than a row.
TEST_F(BrowserViewTest, TheColumnsGiveWayInEveryRowAlikeAndANameLastInItsMiddle)
{
    view->resize(1000, 676);
    settle();
    // The order matters: each folder has a row only once its parent is open. The point is looked
    // up anew each time because the rows move.
    for (const QString folder : {"Drums", "Kicks", "Deep"})
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(folder));
    // Asks the list again at each call, so the same helper serves before and after the rescan and
    // the closing of the folder.
    const auto fitOf = [&](const QString& name) { return list()->rowFit(list()->indexAt(rowPoint(name)).row()); };
    QStringList samples{"top", "snare", "kick", "kick2"};
    // Gives left edge and width for each of the three columns. A hidden column reads -1 whatever
    // its left edge was, so rows that hide the same columns compare equal.
    const auto columnsOf = [&](const QString& name) {
        const RowLayout layout = fitOf(name).layout;
        QList<int> edges;
        for (const QRect& column : {layout.duration, layout.format, layout.size})
            edges << (column.isEmpty() ? -1 : column.left()) << column.width();
        return edges;
    };

    // The deepest names take the size column's room, in every row: the others line up.
    const BrowserRowDelegate::Fit deepest = fitOf("kick2");
    EXPECT_EQ(deepest.name, "kick2");
    EXPECT_TRUE(deepest.showsBadges);
    EXPECT_TRUE(deepest.layout.size.isEmpty());
    EXPECT_FALSE(deepest.layout.duration.isEmpty() || deepest.layout.format.isEmpty());
    // Rows at every depth are compared with the deepest one, so a column that gives way in one row
    // has to give way in all of them.
    for (const QString& name : samples)
        EXPECT_EQ(columnsOf(name), columnsOf("kick2")) << name.toStdString();
    saveRender(*view, "window-deep-names");

    // One longer than a row: no row keeps a column, and that name is cut in its middle, both
    // ends still showing.
    const QString deep = samplesRoot + "/Drums/Kicks/Deep";
    const QString longest = "Dusty Groove Loop In Four Bars At Ninety Two Beats A Minute, Second Take";
    // The file is written behind the manager's back; only the rescan of its folder brings it into
    // the list.
    managertest::writeAudio(deep + "/" + longest + ".wav");
    QCoro::waitFor(manager->rescanFolder(deep, samplesLibrary()));
    settle();
    ASSERT_TRUE(listed().contains(longest)) << listed().join(", ").toStdString();
    const BrowserRowDelegate::Fit take = fitOf(longest);
    EXPECT_TRUE(take.nameCut);
    EXPECT_FALSE(take.showsBadges);
    EXPECT_TRUE(take.name.startsWith("Dusty Groove")) << take.name.toStdString();
    EXPECT_TRUE(take.name.endsWith("Take")) << take.name.toStdString();
    // The shortened name has to fit the width left for text, measured in the list's own font.
    EXPECT_LE(QFontMetrics(list()->font()).horizontalAdvance(take.name), take.layout.text.width());
    // The << adds the long name to samples itself, so the list holds all five names from here on.
    // The expected value is three hidden columns, each -1 with width 0.
    for (const QString& name : samples << longest)
        EXPECT_EQ(columnsOf(name), (QList<int>{-1, 0, -1, 0, -1, 0})) << name.toStdString();
    // The columns are gone from this row too, yet its short name is left whole.
    EXPECT_EQ(fitOf("top").name, "top");

    // Its tool tip holds the whole name; a whole name needs none.
    const auto tipAt = [&](const QString& name) {
        // A tool tip may linger after hideText(), so the helper waits until it is gone; otherwise
        // the tip of the previous row would be read as this row's.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QPoint at = rowPoint(name);
        // Sending the event directly spares the hover delay. The answer is an empty string when no
        // tip comes up.
        QHelpEvent help(QEvent::ToolTip, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(longest), longest);
    EXPECT_EQ(tipAt("kick2"), "");
    QToolTip::hideText();
    saveRender(*view, "window-long-names");

    // Closed away, the deep names leave the list: the columns come back to every row.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint("Drums"));
    settle();
    const RowLayout top = fitOf("top").layout;
    EXPECT_FALSE(top.duration.isEmpty() || top.format.isEmpty() || top.size.isEmpty());
}

TEST_F(BrowserViewTest, ClicksSelectAndTheKeysMoveAndRename)
{
    click("top");
    // One click has to reach both the inspector and the player, without a double click or a key.
    EXPECT_EQ(model().arguments().inspectedSample.value(), sample(samplesLibrary(), "top.wav"));
    EXPECT_EQ(view->model().audioPlayer().displayedSample(), sample(samplesLibrary(), "top.wav"));
    ASSERT_TRUE(browser().player());
    EXPECT_TRUE(browser().player()->isVisible());
    // The player floats over the bottom, and the list keeps clear of it.
    EXPECT_EQ(list()->viewport()->geometry().bottom(), list()->height() - 1 - model().insets().playerInsetHeight());

    // The selection starts on "top", the last row, so one step up lands on the folder above it.
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(model().arguments().selectedFolderItem.value()->name(), "Empty");
    QTest::keyClick(list(), Qt::Key_Right);
    // A folder without children still counts as expanded after the Right key.
    EXPECT_TRUE(model().rowList().expandedFolderIDs().contains(folder(samplesLibrary(), "Empty")->id()));

    QTest::keyClick(list(), Qt::Key_Return);
    RenameEditor* editor = list()->renameEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->field()->text(), "Empty");
    // The focus arrives by a timer, so it is waited for; Escape and the later focus check rely on
    // the field having had it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->field()->hasFocus(); })); // 0.1 s after the rename began
    // The old name is selected so that the typed text replaces it. The slash makes the result
    // invalid, which has to show in the message and switch off the confirm button.
    editor->field()->selectAll();
    QTest::keyClicks(editor->field(), "Dr/ums");
    EXPECT_EQ(editor->messageLabel()->text(), "Name cannot contain / or :");
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    saveRender(browser(), "browser-rename");
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    // The model drops the rename with the key itself, while the editor is looked for only after
    // events have run. The editor pointer must not be used from there on.
    EXPECT_FALSE(model().rename().editingItemID());
    settle();
    EXPECT_FALSE(list()->renameEditor());
    EXPECT_TRUE(list()->hasFocus()); // the keys are the list's again
}

TEST_F(BrowserViewTest, CtrlASelectsEverySampleOfTheListButInTheSearchFieldItsText)
{
    click("top");
    // The expected set comes from the filter, not from the rows on screen.
    QSet<QUuid> all;
    for (const SamplePtr& sample : model().filter().filteredSamples())
        all.insert(sample->id());
    // Drums is closed, so "top" is the only sample with a row. More than one sample here means the
    // shortcut has to reach into closed folders as well.
    ASSERT_GT(all.size(), 1);
    QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model().arguments().selectedSampleIDs.value(), all);
    EXPECT_EQ(view->toolbar()->selectionCountLabel()->text(), QString::number(all.size()) + " selected");

    // Starts the second half with nothing selected, so any sample selected later could only come
    // from the shortcut in the field.
    model().filter().selectNone();
    QLineEdit* search = filterBar()->searchField();
    search->setFocus();
    QTest::keyClicks(search, "to");
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    // The same keys now have to select the typed text and leave the samples alone.
    EXPECT_EQ(search->selectedText(), "to");
    EXPECT_TRUE(model().arguments().selectedSampleIDs.value().isEmpty());
}

TEST_F(BrowserViewTest, TheInspectorsPlayerShowsThePositionAndTheDurationWhilePlaying)
{
    ASSERT_NO_FATAL_FAILURE(addThreeSeconds());
    click("three seconds");
    auto* inspector = static_cast<InspectorView*>(view->inspector());
    // The inspector builds its sample part some time after the click, and the play button shows
    // later still, so both are waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->sampleInspector() != nullptr; }));
    auto* compact = qobject_cast<SamplePlayerView*>(inspector->sampleInspector()->player());
    ASSERT_TRUE(compact);
    ASSERT_TRUE(QTest::qWaitFor([&] { return compact->playButton()->isVisible(); }));
    EXPECT_EQ(compact->timeText(), "0:03");

    QTest::mouseClick(compact->playButton(), Qt::LeftButton);
    AudioPlayer& player = view->model().audioPlayer();
    ASSERT_TRUE(player.isPlaying());
    // The spy has to exist before the output advances, and wait() counts only a signal that
    // arrives while it runs the event loop.
    QSignalSpy moved(&player, &AudioPlayer::playbackPositionChanged);
    // Playback moves only as far as the test advances the output. This is one and a half seconds
    // of frames, 66150 at a rate of 44100, and the readout counts whole seconds, so it shows 0:01.
    outputs.latest()->advance(outputs.latest()->format().sampleRate * 3 / 2);
    ASSERT_TRUE(moved.wait(2000));
    EXPECT_EQ(compact->timeText(), "0:01 / 0:03");
    // Ends playback before the window is taken down.
    player.stop();
}

// While playing, the expanded panel's readout and playhead repaint small areas of the panel,
// and of the list and browser beneath its see-through body, at every frame: what the screen
// then holds must be what a whole repaint draws.
TEST_F(BrowserViewTest, ThePanelPlayingOverTheListLeavesTheScreenAsAWholeRepaintWould)
{
    ASSERT_NO_FATAL_FAILURE(addThreeSeconds());
    // Set before the click, so the player already opens as the expanded panel.
    model().insets().setIsPlayerExpanded(true);
    click("three seconds");
    auto* panel = qobject_cast<FloatingPlayerView*>(browser().player());
    ASSERT_TRUE(panel && panel->isVisible());
    auto* editor = dynamic_cast<WaveformEditorView*>(panel->editor());
    ASSERT_TRUE(editor && editor->isVisible());
    // A waveform that arrives later would change the panel between the two pictures, so loading
    // has to be over first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->state()->isLoadingWaveform(); }, 10000));
    settle();

    AudioPlayer& player = view->model().audioPlayer();
    player.play(sample(samplesLibrary(), "three seconds.wav"));
    ASSERT_TRUE(player.isPlaying());
    QSignalSpy moved(&player, &AudioPlayer::playbackPositionChanged);
    // Uneven steps move the playhead by different distances. Together they are 56460 frames, about
    // 1.3 seconds at 44100 a second, so the three-second file is still playing when the pictures
    // are taken.
    for (int frames : {4410, 13230, 8820, 30000}) {
        outputs.latest()->advance(frames);
        ASSERT_TRUE(moved.wait(2000));
        // Events run after every step so that each move is painted on its own; otherwise several
        // small repaints could merge into one large one and hide what they leave behind.
        settle();
    }
    EXPECT_TRUE(list()->isVisible());
    EXPECT_TRUE(listed().contains("three seconds"));
    // The panel and the browser's strip below it, where the list's own margin lies.
    const QPoint panelTop = panel->mapTo(view.get(), QPoint(0, 0));
    // The corner mapped from the browser's width and height lies one pixel outside it, and this
    // QRect constructor takes the last pixel inside: (900, 700) becomes (899, 699).
    const QRect area(QPoint(0, panelTop.y()), browser().mapTo(view.get(), QPoint(browser().width(), browser().height()))
                                                  - QPoint(1, 1));
    // Makes sure the compared area really holds the whole editor and more, so the comparison
    // cannot pass on a thin strip.
    ASSERT_TRUE(area.height() > editor->height());
    // grabWindow() reads what is already on the screen, while grab() below makes the widgets paint
    // everything afresh. That difference is what the test compares.
    const QImage screen = view->screen()->grabWindow(view->winId()).toImage();
    saveImage(screen, "browser-panel-playing-on-screen");
    // Both pictures are brought to one format without transparency, so that only visible colours
    // can differ.
    const QImage onScreen = screen.copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage whole = view->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    // Stopping earlier would change the panel between the pictures. It stands before the ASSERT so
    // that a failure does not leave the player running.
    player.stop();
    ASSERT_EQ(onScreen.size(), whole.size());
    EXPECT_EQ(onScreen, whole);
}

TEST_F(BrowserViewTest, EscapeThenFocusLossRenamesNothing)
{
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint("Drums"));
    click("snare");
    QTest::keyClick(list(), Qt::Key_Return);
    RenameEditor* editor = list()->renameEditor();
    ASSERT_TRUE(editor);
    // The field must really hold the focus, or moving it to the search field would cause no focus
    // loss to test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->field()->hasFocus(); }));
    QTest::keyClicks(editor->field(), "abandoned");
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    // The field then loses its focus: that must not commit the abandoned text.
    filterBar()->searchField()->setFocus();
    settle();
    const QString snare = sample(samplesLibrary(), "Drums/snare.wav")->url();
    EXPECT_TRUE(QFile::exists(snare));
    // The typed text is added to the old name, so this is the file that a commit would have left
    // behind.
    EXPECT_FALSE(QFile::exists(QFileInfo(snare).absolutePath() + "/snareabandoned.wav"));
    EXPECT_FALSE(model().rename().editingItemID());
}

TEST_F(BrowserViewTest, EachStateShowsItsOwnContent)
{
    const SampleLibraryPtr library = samplesLibrary();
    // Searching with folders hidden: the flat list of matches from the whole library.
    model().filter().setHideFolders(true);
    filterBar()->searchField()->setFocus();
    // Both samples lie two folders or more down; in the flat list they appear without their
    // folders.
    QTest::keyClicks(filterBar()->searchField(), "kick");
    EXPECT_TRUE(filterBar()->searchClearButton()->isVisible());
    EXPECT_EQ(model().content(), Content::flatList);
    EXPECT_EQ(listed(), (QStringList{"kick", "kick2"}));
    EXPECT_TRUE(filterBar()->hideFoldersToggle()->isVisible());
    // The tool tip names what a click would do now, not the present state.
    EXPECT_EQ(filterBar()->hideFoldersToggle()->toolTip(), "Show folders");
    saveRender(browser(), "browser-flat");

    // No match.
    QTest::keyClicks(filterBar()->searchField(), "zz");
    ContentPlaceholderView* placeholder = browser().placeholder();
    EXPECT_FALSE(list()->isVisible());
    ASSERT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->titleLabel()->text(), "No Samples");
    // The field still holds "kick", so the added letters make it "kickzz", and the message quotes
    // the whole text.
    EXPECT_EQ(placeholder->descriptionLabel()->text(), "No samples match \"kickzz\"");
    // Its symbol is drawn only now, as it was drawn when the browser was made.
    ASSERT_TRUE(placeholder->iconLabel()->isVisible());
    const qreal ratio = placeholder->devicePixelRatioF();
    // The expected symbol is made with the same size, colour and pixel ratio, so the images can be
    // compared pixel by pixel.
    EXPECT_EQ(placeholder->iconLabel()->pixmap().toImage(),
              SymbolIcons::pixmap("waveform", QSize(40, 40), secondaryColor(), ratio).toImage());
    saveRender(browser(), "browser-no-match");
    filterBar()->searchClearButton()->click();
    EXPECT_FALSE(filterBar()->searchClearButton()->isVisible());
    EXPECT_TRUE(list()->isVisible());

    // A filter loading, then a scan.
    browsertest::PoolHold hold;
    // With the pool held, the query for this filter cannot answer yet, so the loading text is sure
    // to be seen.
    model().arguments().sampleFilters.set({{"nothing"}, {}, {}});
    EXPECT_EQ(placeholder->descriptionLabel()->text(), "Loading samples...");
    EXPECT_TRUE(placeholder->isVisible());
    hold.release();
    // The answer comes from the pool after the release, so the text changes only once events have
    // run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return placeholder->descriptionLabel()->text() == "No samples match this filter"; }))
        << placeholder->descriptionLabel()->text().toStdString();
    model().arguments().sampleFilters.set({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->isVisible(); }));
    // The phase is set before the scan begins, so the placeholder has its text as soon as it
    // appears.
    library->setScanPhase("Analyzing samples...");
    library->setIsScanning(true);
    settle();
    // All four samples of the library are analysed already: 4 of 4 gives 100%.
    EXPECT_EQ(placeholder->titleLabel()->text(), "100%");
    EXPECT_EQ(placeholder->descriptionLabel()->text(), "Analyzing samples...");
    EXPECT_EQ(placeholder->detailLabel()->text(), "4 / 4 samples");
    saveRender(browser(), "browser-scanning");
    library->setIsScanning(false);
    settle();
    EXPECT_TRUE(list()->isVisible());
}

// Typed as a user types, each key to whatever holds the focus: a search that matches nothing,
// then another in its place, with a sample selected that Space would play.
TEST_F(BrowserViewTest, TheSearchFieldKeepsTheKeysAfterASearchThatMatchesNothing)
{
    click("top");
    // The keys below go to the application's focus widget, which exists only while the window is
    // active.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QLineEdit* search = filterBar()->searchField();
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(search->hasFocus());
    // A null widget sends each key to whatever holds the focus at that moment. Events run after
    // every key, so the list can hide, and the focus could move, between two letters. toLatin1()
    // limits the text to Latin-1 characters.
    const auto type = [](const QString& text) {
        for (const QChar key : text) {
            QTest::keyClick(static_cast<QWidget*>(nullptr), key.toLatin1());
            settle();
        }
    };
    type("zz");
    ASSERT_FALSE(list()->isVisible());
    // Selects the text in the field, so the next search replaces "zz" instead of adding to it.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A, Qt::ControlModifier);
    // The space is the point here: had the focus slipped to the list, it would start the selected
    // sample and be missing from the text. "kick2" does not match because of it.
    type("kick 02");
    EXPECT_EQ(search->text(), "kick 02");
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(browser().placeholder()->descriptionLabel()->text(), "No samples match \"kick 02\"");
    EXPECT_FALSE(view->model().audioPlayer().isPlaying());

    // The list's own focus comes back to it with its rows.
    filterBar()->searchClearButton()->click();
    click("top");
    ASSERT_TRUE(list()->hasFocus());
    // The search is set through the state, not typed, so that the list itself holds the focus when
    // it is hidden.
    model().arguments().searchText.set("zz");
    settle();
    ASSERT_FALSE(list()->isVisible());
    model().arguments().searchText.set("");
    settle();
    EXPECT_TRUE(list()->hasFocus());
}

TEST_F(BrowserViewTest, TheDeleteAlertAsksThenTrashes)
{
    // The path is kept now, because the sample is gone from the library by the time the file is
    // checked.
    const QString top = sample(samplesLibrary(), "top.wav")->url();
    // "top" is the last row of the list, so the menu is the one for a sample rather than a folder.
    QMenu* menu = list()->makeContextMenu(list()->itemModel()->rowCount() - 1, list());
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, (QStringList{"Play", "-", "Rename", "Show in File Manager", "-", "Ignore", "-", "Delete"}));
    // The last entry is Delete. Triggering it only opens the alert; the file stays until the
    // alert's own button is clicked.
    menu->actions().last()->trigger();
    // The menu is deleted before the alert is looked at, so the alert must not depend on it.
    delete menu;

    QMessageBox* alert = browser().deleteAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), "Delete Sample?");
    // The window manager draws the title in bold beside its buttons and the application's icon
    // (120 points at the least): the alert is wide enough to hold it whole there.
    EXPECT_EQ(alert->windowTitle(), "Delete Sample?");
    QFont titleFont = alert->font();
    // The width is measured in bold, as bold letters usually take more room than the alert's own
    // font.
    titleFont.setBold(true);
    EXPECT_GE(alert->width(), QFontMetrics(titleFont).horizontalAdvance(alert->windowTitle()) + 120);
    // The file's name, as the tree's row leaves its extension out.
    EXPECT_EQ(alert->informativeText(), "Are you sure you want to delete \"top.wav\"? This cannot be undone.");
    saveRender(*alert, "browser-delete-alert");
    // The button is found by its text, so neither the order of the buttons nor their roles matter.
    // It stays null if there is none.
    QPushButton* remove = nullptr;
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Delete")
            remove = static_cast<QPushButton*>(button);
    ASSERT_TRUE(remove);
    remove->click();
    settle();
    EXPECT_FALSE(browser().deleteAlert());
    // The Trash is reached off the main thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(top); }));
    // The window rescans the folder; the row goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"Drums", "Empty"}; }))
        << listed().join(", ").toStdString();
}

TEST_F(BrowserViewTest, TheFilterBarsControlsLieApartAtTheFirstAndTheLeastWidth)
{
    // Every control shown, the longest status title among them.
    model().filter().setFilterStatus(FilterStatus::needsConversion);
    filterBar()->searchField()->setFocus();
    QTest::keyClicks(filterBar()->searchField(), "kick");
    // Both widths run the same checks, and the narrower one comes from the view itself, so the
    // test follows if that limit changes.
    for (const int width : {1000, view->leastWidth()}) {
        view->resize(width, 676);
        settle();
        QList<QWidget*> shown;
        // Only direct children are taken; parts inside a control lie within it and would count as
        // overlaps.
        for (QWidget* child : filterBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                shown << child;
        // The fixed count keeps the checks below from passing because a control was hidden.
        ASSERT_EQ(shown.size(), 8) << width; // search, four chips, hide folders, Clear, Select
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(filterBar()->rect().contains(shown[i]->geometry())) << width << " " << i;
            // Starting at i + 1 compares each pair once, 28 pairs for eight controls.
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << width << " " << i << " " << j;
        }
        EXPECT_GE(filterBar()->searchField()->width(), 80) << width;
        // The chip keeps its full title even at the least width.
        EXPECT_EQ(filterBar()->statusChip()->chipTitle(), "Needs Conversion");
        // The list begins under the bar, however many rows it took.
        EXPECT_GE(list()->viewport()->geometry().top(), browser().header()->height() - 4);
        saveRender(browser(), "browser-filter-bar-" + QString::number(width));
    }
}

TEST_F(BrowserViewTest, ACollectionsStructureIssuesShowInTheBanner)
{
    LibraryValidation validation;
    validation.isValid = false;
    validation.issues = {LibraryIssue::tooManyFolders(12, 8), LibraryIssue::nestedTooDeep("Card/a/b"),
                         LibraryIssue::invalidSamplesInFolder("Sub", 2)};
    validation.info = {"Project 01", "12 folders"};
    // The browser has to show this library before its validation can appear in the header.
    manager->setSelectedLibrary(cardLibrary());
    cardLibrary()->setStructureValidation(validation);
    settle();
    LibraryValidationBanner* banner = browser().header()->banner();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    // Three issues give one error and one warning: the remaining one is in neither count, though
    // the opened banner lists it.
    EXPECT_EQ(banner->summaryLabel()->text(), "1 error, 1 warning");
    EXPECT_EQ(banner->infoTexts(), (QStringList{"Project 01", "12 folders"}));
    EXPECT_TRUE(banner->issueTexts().isEmpty());
    // Taken while the banner is closed, to compare with the list's place once it is open.
    const int closedTop = list()->viewport()->geometry().top();
    saveRender(browser(), "browser-banner");

    QTest::mouseClick(banner->headerLine(), Qt::LeftButton);
    settle();
    EXPECT_EQ(banner->issueTexts(), (QStringList{"Too many folders: 12/8", "Folder nested too deep: Card/a/b",
                                                 "Sub contains 2 invalid samples"}));
    EXPECT_GT(list()->viewport()->geometry().top(), closedTop); // the list moves down with the header
    saveRender(browser(), "browser-banner-open");

    // A validation without issues removes the banner altogether, so the pointer above must not be
    // used after this.
    cardLibrary()->setStructureValidation(LibraryValidation{});
    settle();
    EXPECT_FALSE(browser().header()->banner());
}

TEST_F(BrowserViewTest, ChipsAndMenusFollowTheFilters)
{
    model().arguments().sampleFilters.set({{"dark", "loud"}, {3, 5}, {}});
    settle();
    EXPECT_EQ(filterBar()->tagsChip()->chipCount(), 2);
    EXPECT_TRUE(filterBar()->tagsChip()->isChipActive());
    // The ratings are shown from the highest down, five stars before three, whichever order they
    // were given in.
    EXPECT_EQ(filterBar()->ratingChip()->chipTitle(), QString::fromUtf8("★★★★★, ★★★"));
    EXPECT_TRUE(filterBar()->clearButton()->isVisible());
    QMenu menu;
    filterBar()->fillTagsMenu(&menu);
    // The menu offers the tags that are available, not those being filtered by, so it stays empty
    // although two tags are set. The one entry is a disabled notice.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), "No tags available");
    EXPECT_FALSE(menu.actions().first()->isEnabled());
    // Each fill adds to the menu it is given, so it is emptied in between and the counts belong to
    // one fill alone.
    menu.clear();
    filterBar()->fillPitchMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().first()->text(), "Clear Pitches");
    // No pitch is being filtered by, so there is nothing to clear.
    EXPECT_FALSE(menu.actions().first()->isEnabled());
    menu.clear();
    filterBar()->fillStatusMenu(&menu);
    QStringList statuses;
    for (QAction* action : menu.actions())
        statuses << action->text();
    EXPECT_EQ(statuses, (QStringList{"All", "Valid", "Needs Conversion", "Invalid"}));
    saveRender(*browser().header(), "browser-filters-active");
    // One click has to drop the tags and ratings together, and the button then hides itself.
    filterBar()->clearButton()->click();
    EXPECT_FALSE(filterBar()->clearButton()->isVisible());
    EXPECT_FALSE(filterBar()->tagsChip()->isChipActive());
}

TEST_F(BrowserViewTest, TheNewFolderAlertNamesItsPlaceAndRefusesDotNames)
{
    // Nothing is selected yet, so the new folder's place is the library root.
    QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(browser().newFolderAlert());
    NewFolderAlert* alert = browser().newFolderAlert();
    EXPECT_EQ(alert->messageLabel()->text(), "Create a new folder in the library root");
    QTest::keyClicks(alert->nameField(), "..");
    EXPECT_FALSE(alert->createButton()->isEnabled());
    EXPECT_EQ(alert->errorLabel()->text(), "Name cannot be \".\" or \"..\"");
    saveRender(*alert, "browser-new-folder");
    alert->cancelButton()->click();
    settle();
    EXPECT_FALSE(browser().newFolderAlert());
    // Cancelling empties the typed name in the state as well, so the ".." is not left for the next
    // alert.
    EXPECT_EQ(model().alerts().newFolderName(), "");
}

} // namespace

} // namespace browser_view_test
