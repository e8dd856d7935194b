/*
 * Plays drags over the browser's list by sending Qt events to its viewport, then checks the hover
 * target, the accept flag and what was requested or moved. ListDrops turns a row's name into a
 * point and plays enter, move and drop there. The first fixture's actions only log strings into
 * `calls`; the second works on real files. Drags that start in the list reach a lambda given to
 * SampleDragPayload::setRunner. The runner and the dragged sample IDs are shared between tests, so
 * they must be reset. Drops finish asynchronously: wait before checking their results.
 */
#include "../BrowserTestSupport.h"

#include "model/library/FolderTransferable.h"
#include "support/SharedPools.h"
#include "views/ViewRender.h"
#include "views/browser/BrowserStyle.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/rows/BrowserRowDelegate.h"
#include "views/browser/rows/FolderDragPreviewView.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/OutsideMimeData.h"
#include "views/common/drops/SampleDragPayload.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindowFixture.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace browser_list_drop_test {
namespace {

using namespace mainwindowtest;
using Kind = BrowserDropTarget::DropSpot::Kind;

// The caller owns the data and must keep it until the events that carry it are done, because a Qt
// drop event holds only a pointer to it.
std::unique_ptr<QMimeData> filesMime(const QStringList& files)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return data;
}

// Carries the folder type and no URLs, so a place that takes only files has nothing to accept. The
// case of a folder payload below the rows rests on this.
std::unique_ptr<QMimeData> folderMime(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(folderTransferType(), FolderTransferable{path, true}.toJson());
    return data;
}

// Drags over a list of the browser and drops on it, as the platform would.
struct ListDrops {
    // Not owned. It must be set before at() or drop() is called, which the fixture does once its
    // view exists.
    BrowserListView* list = nullptr;

    // A point on the row with this name; a null point for none. "(below)" is under the last row.
    QPoint at(const QString& name) const
    {
        BrowserItemModel* rows = list->itemModel();
        // Measured from the last row, so the list must hold at least one row and must be settled,
        // or the point may fall on a row that is still to move.
        if (name == "(below)")
            return QPoint(40, list->rowRect(rows->rowCount() - 1).bottom() + 20);
        // The first exact match wins, so a name used here must be unique among the listed rows.
        // The text is what the list displays: a sample is found as "hit", other files with their
        // ending, as "info.txt". Rows inside a closed folder are not in the model and are not
        // found.
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row).data().toString() == name)
                return list->rowRect(row).center();
        // Records a failure but does not stop the test, which goes on with the point (0, 0). Later
        // failures may follow from this one alone.
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }

    // What the list showed just before the drop, and whether it took the drop itself. The answers
    // to the enter and the move are not kept.
    struct Dropped {
        Kind hovered = Kind::none;
        QString hoveredID;
        bool accepted = false;
    };

    // Returns once the list has handled the drop, but the work that the drop starts may still be
    // running. Call finishDrops or wait for the result before looking at it.
    Dropped drop(const QPoint& point, const QMimeData& data, SampleBrowserState& model) const
    {
        Dropped result;
        // The enter has to come first: QApplication passes later moves and drops to the widget
        // that accepted the enter, not simply to the one named in sendEvent.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        // Read between the move and the drop, because the drop resets the hover to none, as the
        // check below demands.
        result.hovered = model.drops().dropHover().kind;
        result.hoveredID = model.drops().dropHover().targetID;
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        // A QDropEvent starts out ignored, so true means that a handler took it.
        result.accepted = drop.isAccepted();
        EXPECT_EQ(model.drops().dropHover().kind, Kind::none) << "a drop ends the hover";
        return result;
    }
};

// Lets every load of the drops made so far answer and their tasks run to their end.
void finishDrops()
{
    // A finished load may post an event whose handler starts another load, so one pass is not
    // enough. The number of rounds is fixed and nothing here checks that all work has ended: a
    // chain that needs more rounds would show up as a request missing from `calls`.
    for (int i = 0; i < 30; ++i) {
        waitForSharedPools();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// `held` is the button state after the event, as Qt defines it: the left button for a press and
// for a move during a drag, no button for a release.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    // No button causes a move, so it names none; the button that is down during the drag is passed
    // in `held` instead.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The scanned libraries of LibrariesFixture, with a bank folder that holds a sample and its name
// file, under a browser whose callbacks only record what reached them.
class BrowserListDropTest : public LibrariesFixture {
protected:
    AudioPlayer player{outputs.factory()};
    browsertest::Window window;
    // Declared after the player and the window that its arguments refer to, so it would be
    // destroyed before them even without the reset in TearDown.
    std::unique_ptr<SampleBrowserView> view;
    ListDrops drops;
    QString outside;
    // One line for each request that reached an action, in order, with paths relative to the
    // sandbox so that the tests can compare plain text.
    QStringList calls;

    void SetUp() override
    {
        // The base comes first because the sandbox, samplesRoot and the manager are used from here
        // on.
        LibrariesFixture::SetUp();
        outside = makeFolder("Outside", {"loop.wav"});
        QFile notes(outside + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        makeFolder("Samples/Bank 1", {"hit.wav"});
        QFile bank(samplesRoot + "/Bank 1/info.txt");
        ASSERT_TRUE(bank.open(QIODevice::WriteOnly));
        bank.write("DRUMS");
        // Flushes the name to disk before the scan below can read the file.
        bank.close();
        // "Bank 1" was made after the base fixture's set-up, so the library is scanned again, and
        // waited for, before the view lists it.
        QCoro::waitFor(manager->scanLibrary(samplesLibrary(), false));
        // The dragged IDs are shared by the whole process, and an earlier test may have left some
        // behind.
        SampleDragState::shared().setDraggedSampleIDs({});

        window.library.set(samplesLibrary());
        BrowserArguments arguments = window.arguments(&player);
        arguments.libraries = Observed<QList<SampleLibraryPtr>>([this] { return manager->libraries(); }, {});
        // Every request is for the library the browser shows.
        const SampleLibraryPtr shownLibrary = samplesLibrary();
        // The logging actions contain no co_await, so the line is in `calls` as soon as the action
        // has been called.
        window.actions->onMoveSamples = [this, shownLibrary](QList<SamplePtr> samples, QString to,
                                                             SampleLibraryPtr l) -> QCoro::Task<> {
            EXPECT_EQ(l, shownLibrary);
            QStringList names;
            for (const SamplePtr& sample : samples)
                names << sample->name();
            calls << QString("move [%1] to %2").arg(names.join(","), relative(to));
            co_return;
        };
        window.actions->onMoveFolder = [this, shownLibrary](QString from, QString to, SampleLibraryPtr l) -> QCoro::Task<> {
            EXPECT_EQ(l, shownLibrary);
            calls << QString("move folder %1 to %2").arg(relative(from), relative(to));
            co_return;
        };
        window.actions->onImportFiles = [this, shownLibrary](QList<QString> files, SampleLibraryPtr l,
                                                             std::optional<QString> to) -> QCoro::Task<> {
            EXPECT_EQ(l, shownLibrary);
            QStringList shown;
            for (const QString& file : files)
                shown << relative(file);
            // Keeps a missing target apart from an explicit one. A drop on the sample "top" names
            // the root folder and logs "to Samples"; a drop below the rows passes no folder and
            // logs "to the library root".
            calls << QString("import [%1] to %2").arg(shown.join(","), to ? relative(*to) : "the library root");
            co_return;
        };
        view = std::make_unique<SampleBrowserView>(std::move(arguments));
        view->resize(700, 520);
        view->show();
        // Row rectangles and grabbed pixels are used later, so the window must really be shown and
        // laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        drops.list = view->list();
        // Folders are identified by their full path. "Kicks" is left closed, so its own row is
        // listed but nothing inside it is.
        view->model().rowList().setExpandedFolderIDs({samplesRoot + "/Bank 1", samplesRoot + "/Drums"});
        settle();
    }

    void TearDown() override
    {
        // A runner set by a test captures that test's local variables by reference, and these are
        // gone by now.
        SampleDragPayload::setRunner({});
        SampleDragState::shared().setDraggedSampleIDs({});
        // The view reads its libraries through the manager, so it goes before the base fixture is
        // torn down.
        view.reset();
        LibrariesFixture::TearDown();
    }

    // Takes a copy because replace() changes the string in place. With the root /tmp/box,
    // "/tmp/box/Samples/Drums" becomes "Samples/Drums".
    QString relative(QString path) const { return path.replace(sandbox.root() + "/", ""); }
    SampleBrowserState& model() { return view->model(); }

    QStringList listed()
    {
        QStringList out;
        for (int row = 0; row < drops.list->itemModel()->rowCount(); ++row)
            out << drops.list->itemModel()->index(row).data().toString();
        return out;
    }
};

// The cases run in order on one view and build on each other: what `arrange` sets stays set for
// the cases after it. The drop below the rows that goes into "Drums", for example, needs the
// sidebar folder chosen one case earlier. Moving or removing a case can change the result of the
// next.
TEST_F(BrowserListDropTest, EachPlaceInTheListTakesWhatItsRowMeans)
{
    // The cases find their targets by these names, so a different list stops the test here rather
    // than failing in each case.
    ASSERT_EQ(listed(), (QStringList{"Bank 1", "hit", "info.txt", "Drums", "Kicks", "snare", "Empty", "top"}));
    const SamplePtr snare = sample(samplesLibrary(), "Drums/snare.wav");
    const QStringList outsideFiles{outside + "/loop.wav", outside + "/notes.txt"};
    const QString drums = samplesRoot + "/Drums";

    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<std::unique_ptr<QMimeData>()> data;
        QString row;
        Kind hovered;
        // The full path of the folder or sample under the drag, or empty for the library root and
        // for no target.
        QString hoveredID;
        QStringList calls;
    };
    // Offers one audio file and one text file, so the logged request shows whether the target
    // filtered them: "Kicks" gets loop.wav alone, while the open "Bank 1" gets both.
    const auto files = [&] { return filesMime(outsideFiles); };
    const auto nothing = [] {};
    const Case cases[] = {
        {"files on a folder row: its audio files", nothing, files, "Kicks", Kind::folderRow, drums + "/Kicks",
         {"import [Outside/loop.wav] to Samples/Drums/Kicks"}},
        {"files on a file in an open folder: the folder's content takes all", nothing, files, "info.txt",
         Kind::folderContent, samplesRoot + "/Bank 1", {"import [Outside/loop.wav,Outside/notes.txt] to Samples/Bank 1"}},
        {"files on a sample row: into the sample's folder", nothing, files, "snare", Kind::sampleRow,
         drums + "/snare.wav", {"import [Outside/loop.wav] to Samples/Drums"}},
        {"files on a top-level sample: the library's root", nothing, files, "top", Kind::sampleRow,
         samplesRoot + "/top.wav", {"import [Outside/loop.wav] to Samples"}},
        {"files below the rows: the list's own import", nothing, files, "(below)", Kind::libraryRoot, "",
         {"import [Outside/loop.wav] to the library root"}},
        {"a folder of a library onto another folder", nothing, [&] { return folderMime(drums + "/Kicks"); }, "Empty",
         Kind::folderRow, samplesRoot + "/Empty", {"move folder Samples/Drums/Kicks to Samples/Empty"}},
        {"a folder payload below the rows: the list takes files only", nothing,
         [&] { return folderMime(drums + "/Kicks"); }, "(below)", Kind::none, "", {}},
        {"a sample drag under way onto a folder", [&] { SampleDragState::shared().setDraggedSampleIDs({snare->id()}); },
         [&] { return SampleDragPayload::mimeData({snare->id()}, {snare->url()}); }, "Empty", Kind::folderRow,
         samplesRoot + "/Empty", {"move [snare] to Samples/Empty"}},
        {"with a folder chosen in the sidebar, its top-level samples lie in it",
         [&] {
             // Ends the sample drag of the case before, so that the files that follow are not
             // taken for dragged samples.
             SampleDragState::shared().setDraggedSampleIDs({});
             window.sidebarRootFolder.set(folder(samplesLibrary(), "Drums"));
         },
         files, "snare", Kind::sampleRow, drums + "/snare.wav", {"import [Outside/loop.wav] to Samples/Drums"}},
        {"and files below the rows go into it", nothing, files, "(below)", Kind::libraryRoot, "",
         {"import [Outside/loop.wav] to Samples/Drums"}},
        {"in the flat list a sample row takes files into the sample's folder",
         [&] {
             window.sidebarRootFolder.set(nullptr);
             // With folders hidden and the search set to "kick", the list shows "kick2" directly,
             // although the folders above it were never opened.
             model().filter().setHideFolders(true);
             window.searchText.set("kick");
         },
         files, "kick2", Kind::sampleRow, drums + "/Kicks/Deep/kick2.wav",
         {"import [Outside/loop.wav] to Samples/Drums/Kicks/Deep"}},
        {"the flat list itself takes nothing", nothing, files, "(below)", Kind::none, "", {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        each.arrange();
        // The rows must reflect the new state before at() measures them. The log is emptied only
        // afterwards, so it holds this drop's requests alone.
        settle();
        calls.clear();
        const std::unique_ptr<QMimeData> data = each.data();
        const ListDrops::Dropped dropped = drops.drop(drops.at(each.row), *data, model());
        finishDrops();
        EXPECT_EQ(dropped.hovered, each.hovered);
        EXPECT_EQ(dropped.hoveredID, each.hoveredID);
        // Ties the two answers together: a place that shows no target must also refuse the drop,
        // and one that shows a target must take it.
        EXPECT_EQ(dropped.accepted, each.hovered != Kind::none);
        EXPECT_EQ(calls, each.calls);
    }
    model().filter().setHideFolders(false);
}

// The colour of `base` with `color` laid over it at `alpha`.
QColor over(const QColor& base, const QColor& color, double alpha)
{
    return QColor::fromRgbF(base.redF() * (1 - alpha) + color.redF() * alpha,
                            base.greenF() * (1 - alpha) + color.greenF() * alpha,
                            base.blueF() * (1 - alpha) + color.blueF() * alpha);
}

void expectNear(const QColor& got, const QColor& wanted, const char* where)
{
    // In steps of 0 to 255 for each channel, to absorb rounding when colours are blended: 100
    // against 103 passes, 100 against 104 fails.
    const int tolerance = 3;
    EXPECT_TRUE(std::abs(got.red() - wanted.red()) <= tolerance && std::abs(got.green() - wanted.green()) <= tolerance
                && std::abs(got.blue() - wanted.blue()) <= tolerance)
        << where << ": got " << got.name().toStdString() << ", wanted " << wanted.name().toStdString();
}

// Whether the list takes a drag is asked at every move: from the formats alone, since reading
// tens of thousands of URLs from another program each time would hold the window.
TEST_F(BrowserListDropTest, AnOutsideDragIsReadOnlyWhenDropped)
{
    // Counts how often its contents are read, which is what this test is about.
    OutsideMimeData data({outside + "/loop.wav"});
    const QPoint below = drops.at("(below)");
    QDragEnterEvent enter(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drops.list->viewport(), &enter);
    // One enter followed by several moves, as in a real drag that crosses the list. The last move
    // is where the drop then happens.
    for (const char* over : {"Drums", "snare", "(below)"}) {
        QDragMoveEvent move(drops.at(over), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(drops.list->viewport(), &move);
        EXPECT_TRUE(move.isAccepted()) << over;
    }
    // Every one of these moves was accepted, yet nothing has been read; the drop may then read the
    // URLs once and no more.
    EXPECT_EQ(data.reads(), 0);
    QDropEvent drop(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drops.list->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(data.reads(), 1);
    finishDrops();
    EXPECT_EQ(calls, QStringList{"import [Outside/loop.wav] to the library root"});
}

// Takes the plain colours first, then computes what each tint should give over them: 0.3 of the
// accent for a folder row, 0.15 for the content of a folder and 0.1 for the whole list. Comparing
// with measured colours spares the test from knowing the backgrounds.
TEST_F(BrowserListDropTest, AHoveringDragTintsWhereItWouldDrop)
{
    BrowserListView* list = drops.list;
    const auto files = filesMime({outside + "/loop.wav"});
    const QColor accent = BrowserStyle::accent();
    // A spot on each row where nothing is drawn but its background.
    const auto spot = [&](const QString& name) { return QPoint(list->viewport()->width() / 2, drops.at(name).y()); };
    const auto pixel = [&](const QPoint& at) { return list->viewport()->grab().toImage().pixelColor(at); };
    // Stops short of the drop, so the hover stays in place while the pixels are read. The next
    // hover simply enters again.
    const auto hover = [&](const QString& name) {
        QDragEnterEvent enter(drops.at(name), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(drops.at(name), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    };
    const auto leave = [&] {
        QDragLeaveEvent left;
        QApplication::sendEvent(list->viewport(), &left);
    };

    // These must be read before anything is selected or hovered, as they are the bases for the
    // blends below.
    const QColor bankFolder = pixel(spot("Bank 1"));
    const QColor drums = pixel(spot("Drums"));
    const QColor kicks = pixel(spot("Kicks"));
    const QColor snare = pixel(spot("snare"));
    const QColor bank = pixel(spot("info.txt"));
    const QColor below = pixel(drops.at("(below)"));
    // The selected folder is drawn in the accent; a drag over it takes that place.
    window.selectedFolderItem.set(folder(samplesLibrary(), "Drums/Kicks"));
    settle();
    expectNear(pixel(spot("Kicks")), accent, "a selected folder");

    hover("Kicks");
    EXPECT_TRUE(model().drops().isRowDropTargeted(list->indexAt(drops.at("Kicks")).row()));
    // The base is the unselected colour, although "Kicks" is still selected. If the selection were
    // drawn beneath the tint, accent over accent would give the plain accent and this would fail.
    expectNear(pixel(spot("Kicks")), over(kicks, accent, 0.3), "a folder row under the drag");
    saveRender(*view, "browser-drop-folder-row");

    window.selectedFolderItem.set(nullptr);
    window.inspectedSample.set(sample(samplesLibrary(), "Bank 1/hit.wav"));
    settle();
    // "info.txt" lies in the open "Bank 1", so the target is the folder's content. That covers
    // "hit" as well, but the selected row keeps its accent.
    hover("info.txt");
    expectNear(pixel(spot("hit")), accent, "the selection over the content");
    expectNear(pixel(spot("info.txt")), over(bank, accent, 0.15), "a file in the content");
    expectNear(pixel(spot("Bank 1")), bankFolder, "the folder's own row");
    expectNear(pixel(spot("Drums")), drums, "a row outside the folder");
    saveRender(*view, "browser-drop-folder-content");

    hover("(below)");
    EXPECT_TRUE(model().drops().isLibraryRootDropTargeted());
    expectNear(pixel(drops.at("(below)")), over(below, accent, 0.1), "the list under the drag");
    expectNear(pixel(spot("snare")), over(snare, accent, 0.1), "rows under the list's tint");
    saveRender(*view, "browser-drop-root");

    leave();
    EXPECT_FALSE(model().drops().isLibraryRootDropTargeted());
    expectNear(pixel(drops.at("(below)")), below, "after the drag left");
    expectNear(pixel(spot("snare")), snare, "a row after the drag left");
}

TEST_F(BrowserListDropTest, RowsDragTheirSamplesAndFolders)
{
    BrowserListView* list = drops.list;
    QWidget* viewport = list->viewport();
    const SamplePtr snare = sample(samplesLibrary(), "Drums/snare.wav");
    const SamplePtr top = sample(samplesLibrary(), "top.wav");

    struct Seen {
        QList<QUrl> urls;
        QString text;
        QStringList formats;
        QByteArray ids;
        QByteArray folder;
        QList<QUuid> dragState;
        Qt::DropActions offered;
        QSize image;
    };
    QList<Seen> seen;
    QString dropOn; // a row of the list that the drag is dropped on, when set
    // Stands in for the platform's drag loop. It runs while the drag is under way, the one moment
    // when the dragged IDs are set and the payload exists, so everything to be checked is copied
    // into `seen` here.
    SampleDragPayload::setRunner([&](QDrag& drag, Qt::DropActions offered) {
        const QMimeData& data = *drag.mimeData();
        seen << Seen{data.urls(), data.text(), data.formats(), data.data("public.json"), data.data(folderTransferType()),
                     SampleDragState::shared().draggedSampleIDs(), offered, drag.pixmap().deviceIndependentSize().toSize()};
        // The drop happens inside the runner for the same reason: the dragged IDs are emptied once
        // the drag ends.
        if (!dropOn.isEmpty())
            drops.drop(drops.at(dropOn), data, model());
        return Qt::CopyAction;
    });
    // Presses on the row's body and moves the pointer by `distance` to the right, then lets go.
    const auto dragBy = [&](const QString& name, double distance, int x = 200) {
        const QPoint from(x, drops.at(name).y());
        sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Built by hand because sendMouse takes whole pixels, which would lose the 0.1 that
        // separates the two threshold checks. The global position stays at the press, so the
        // distance shows only in the local one.
        QMouseEvent move(QEvent::MouseMove, QPointF(from) + QPointF(distance, 0), viewport->mapToGlobal(QPointF(from)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        sendMouse(viewport, QEvent::MouseButtonRelease, from, Qt::NoButton);
    };

    dragBy("snare", BrowserListView::dragThreshold - 0.1);
    EXPECT_TRUE(seen.isEmpty()) << "not yet far enough";
    // A press and release short of the threshold is a click and may select the sample. This is
    // cleared so that the check that a drag is no click sees the drag alone.
    window.inspectedSample.set(nullptr);
    window.selectedSampleIDs.set({});
    seen.clear();

    // Exactly the threshold is already enough to start a drag.
    dragBy("snare", BrowserListView::dragThreshold);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].urls, QList<QUrl>{QUrl::fromLocalFile(snare->url())});
    EXPECT_EQ(seen[0].text, snare->url());
    EXPECT_EQ(seen[0].ids, SampleDragPayload::sampleIDsJson({snare->id()}));
    EXPECT_EQ(seen[0].dragState, QList<QUuid>{snare->id()});
    EXPECT_EQ(seen[0].offered, Qt::CopyAction) << "a file browser never moves a library's file away";
    EXPECT_EQ(seen[0].image, SampleDragPayload::dragImage({snare->id()}, {"snare"}).deviceIndependentSize().toSize());
    EXPECT_TRUE(SampleDragState::shared().draggedSampleIDs().isEmpty()) << "emptied when the drag ends";
    EXPECT_TRUE(window.selectedSampleIDs.value.isEmpty() && !window.inspectedSample.value) << "a drag is no click";

    // A selected sample carries the selection; its file is its own alone. An unselected one
    // carries itself.
    window.selectedSampleIDs.set({top->id(), snare->id()});
    seen.clear();
    dragBy("top", 10);
    dragBy("Kicks", 10); // not a sample: the selection stays out of it
    // Now "snare" is outside the selection, so the third drag must carry it alone and leave "top"
    // behind.
    window.selectedSampleIDs.set({top->id()});
    dragBy("snare", 10);
    ASSERT_EQ(seen.size(), 3);
    // Compared as sets, since the order of the selected samples does not matter.
    EXPECT_EQ(QSet<QUuid>(seen[0].dragState.cbegin(), seen[0].dragState.cend()), (QSet<QUuid>{top->id(), snare->id()}));
    EXPECT_EQ(seen[0].urls, QList<QUrl>{QUrl::fromLocalFile(top->url())});
    EXPECT_EQ(seen[2].dragState, QList<QUuid>{snare->id()});

    // The folder carries its payload alone, under its picture, and no samples.
    const Seen& kicks = seen[1];
    // With no other format present, the folder offers no file URLs or sample IDs that another
    // target could take.
    EXPECT_EQ(kicks.formats, QStringList{folderTransferType()});
    const std::optional<FolderTransferable> payload = FolderTransferable::fromJson(kicks.folder);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->folderPath, samplesRoot + "/Drums/Kicks");
    EXPECT_TRUE(kicks.dragState.isEmpty());
    EXPECT_EQ(kicks.image, FolderDragPreviewView("Kicks").sizeHint());

    // Dropped on the list's own folders: the sample drag moves, the folder drag moves the folder.
    dropOn = "Empty";
    calls.clear();
    dragBy("snare", 10);
    dragBy("Kicks", 10);
    finishDrops();
    EXPECT_EQ(calls, (QStringList{"move [snare] to Samples/Empty", "move folder Samples/Drums/Kicks to Samples/Empty"}));

    // The buttons and the triangle click; they do not drag.
    dropOn.clear();
    seen.clear();
    // Takes the positions from the delegate's own layout, so the presses still hit the button and
    // the triangle if the drawing changes.
    const auto layoutOf = [&](const QString& name) {
        const int row = list->indexAt(drops.at(name)).row();
        return BrowserRowDelegate::layoutFor(list->itemModel()->row(row), list->rowRect(row), false);
    };
    // "snare" goes first: its row is listed only while "Drums" is open, and the click on the
    // triangle may close that folder.
    dragBy("snare", 10, layoutOf("snare").playButton.center().x());
    dragBy("Drums", 10, layoutOf("Drums").disclosure.center().x());
    EXPECT_TRUE(seen.isEmpty());
}

// The whole window over the real library manager: what is dragged in the browser's list moves
// and imports files on disk.
class BrowserListDropWindowTest : public LibrariesFixture {};

TEST_F(BrowserListDropWindowTest, DraggingInTheListMovesAndImportsFiles)
{
    const QString outside = makeFolder("Outside", {"loop.wav"});
    ContentView window(*manager, outputs.factory());
    window.resize(1200, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto& browser = *static_cast<SampleBrowserView*>(window.browser());
    // Without animation the rows are in their final places once settled, so the points measured by
    // name are right.
    browser.setAnimated(false);
    browser.model().rowList().setExpandedFolderIDs({samplesRoot + "/Drums"});
    settle();
    ListDrops drops{browser.list()};

    SampleDragPayload::setRunner([&](QDrag& drag, Qt::DropActions) {
        drops.drop(drops.at("Empty"), *drag.mimeData(), browser.model());
        return Qt::CopyAction;
    });
    // Declared after the objects that the runner captures, so it clears the runner before they are
    // destroyed, also when an ASSERT leaves the test early.
    const auto cleanup = qScopeGuard([] { SampleDragPayload::setRunner({}); });
    const auto dragOntoEmpty = [&](const QString& name) {
        QWidget* viewport = browser.list()->viewport();
        const QPoint from(200, drops.at(name).y());
        sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // 20 pixels to the right on the same row; the drop point comes from the runner, not from
        // the pointer.
        sendMouse(viewport, QEvent::MouseMove, from + QPoint(20, 0), Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, from + QPoint(20, 0), Qt::NoButton);
    };

    const auto shownNames = [&] {
        QStringList names;
        const QAbstractItemModel* rows = browser.list()->itemModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            names << rows->index(row, 0).data().toString();
        return names;
    };
    ASSERT_TRUE(shownNames().contains("snare"));

    dragOntoEmpty("snare");
    EXPECT_TRUE(managertest::waitUntil([&] { return QFile::exists(samplesRoot + "/Empty/snare.wav"); }));
    EXPECT_FALSE(QFile::exists(samplesRoot + "/Drums/snare.wav"));
    // The open folder no longer lists it; "Empty" is closed, so no row shows it.
    EXPECT_TRUE(managertest::waitUntil([&] { return !shownNames().contains("snare"); })) << shownNames().join(", ").toStdString();
    // A library that is being scanned refuses drops, so the next drag has to wait for the scan to
    // end.
    ASSERT_TRUE(managertest::waitUntil([&] { return !samplesLibrary()->isScanning(); }));
    settle();

    // The folder is on disk well before the move ends: its stored entries move and the library
    // is scanned again (a scan that refuses drops) before its undo step is registered.
    dragOntoEmpty("Kicks");
    // Waits for the undo step, the last part of the move, rather than for the folder to appear;
    // otherwise the import below could meet the scan and be refused.
    ASSERT_TRUE(managertest::waitUntil([&] { return manager->undoActionName() == "Move Folder"; }));
    EXPECT_TRUE(QFile::exists(samplesRoot + "/Empty/Kicks/Deep/kick.wav"));
    EXPECT_FALSE(samplesLibrary()->isScanning());
    settle();

    const auto files = filesMime({outside + "/loop.wav"});
    const auto below = drops.drop(drops.at("(below)"), *files, browser.model());
    EXPECT_TRUE(below.accepted);
    EXPECT_EQ(below.hovered, Kind::libraryRoot) << below.hoveredID.toStdString();
    // The hover and the accept flag are known at once, but the copy is made later, so the file is
    // waited for.
    EXPECT_TRUE(managertest::waitUntil([&] { return QFile::exists(samplesRoot + "/loop.wav"); }));
    EXPECT_TRUE(QFile::exists(outside + "/loop.wav")) << "copied, not moved";
}

} // namespace

} // namespace browser_list_drop_test
