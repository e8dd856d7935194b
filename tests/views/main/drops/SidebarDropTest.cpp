/*
 * Drops sample drags, folder payloads, files, text and raw audio on sidebar rows and checks which
 * library action, import or sheet follows. Tests build the sidebar with makeView, whose callbacks
 * either just write lines into calls or are the window's real ones, with effects read back from
 * disk, libraries and model. dropOn sends the enter, move and drop events to a row and reports
 * their answers. The work behind a drop goes on after the event returns, so finishDrops or
 * waitUntil must come before a check of its outcome. Dragged sample IDs sit in a shared object and
 * are cleared around each test. The last test measures the drawn highlights instead, on a
 * hand-stepped animation clock.
 */
#include "../SidebarFixture.h"
#include "support/SharedPools.h"
#include "views/ViewRender.h"
#include "views/common/FakeLibraryActions.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/OutsideMimeData.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/sidebar/SidebarListModel.h"
#include "views/main/sidebar/SidebarListView.h"
#include "views/main/state/ScreenArguments.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

namespace sidebar_drop_test {
namespace {

using namespace mainwindowtest;
using List = LibrarySidebarState::List;

// The path goes into the JSON unescaped, so it must hold no quote or backslash. Both values are
// filled in by one arg call, so a percent sign in the path is not taken for a placeholder.
QByteArray folderPayload(const QString& path, bool isFolder = true)
{
    return QString(R"({"folderPath":"%1","isFolder":%2})").arg(path, isFolder ? "true" : "false").toUtf8();
}

// An entry with "://" becomes a URL as it stands, any other a local file URL. A part passed empty
// is left out, so the data lacks that format altogether instead of offering it without content.
std::unique_ptr<QMimeData> mimeOf(const QList<QString>& files, const QByteArray& folder = {}, const QString& text = {})
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << (file.contains("://") ? QUrl(file) : QUrl::fromLocalFile(file));
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!folder.isEmpty())
        data->setData("com.cratewright.folder-transfer", folder);
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

// Owns the sidebar under test. The recording callbacks write into calls through this fixture, and
// the view is built from the base fixture's model, so the view has to go before either of them.
class SidebarDropTest : public SidebarFixture {
protected:
    std::unique_ptr<LibrarySidebar> view;
    QStringList calls; // what reached the window's callbacks
    QString outside;   // a folder of no library

    void SetUp() override
    {
        SidebarFixture::SetUp();
        outside = makeFolder("Outside", {"a.wav", "c.wav"});
        // Made directly on disk, so the library needs the scan that follows, waited for here,
        // before its tree can give the new folder a row to drop on.
        QDir().mkpath(samplesRoot + "/Drums/Kicks 2");
        QCoro::waitFor(manager->scanLibrary(samplesLibrary(), false));
        SampleDragState::shared().setDraggedSampleIDs({});
    }

    void TearDown() override
    {
        // A test may end with IDs still set; left in the shared state, they would turn the next
        // test's file drop into a sample drag.
        SampleDragState::shared().setDraggedSampleIDs({});
        view.reset();
        SidebarFixture::TearDown();
    }

    // The sidebar with the window's callbacks and library actions, or with ones that only record.
    void makeView(bool recording)
    {
        // Both modes start from the window's own arguments. Recording replaces the samples drop
        // callback and the library actions and leaves the rest as the model set it up.
        SidebarArguments arguments = ScreenArguments(*model).sidebar();
        if (recording) {
            arguments.onSamplesDrop = [this](const SampleLibraryPtr& l, const QString& to, const QList<QUuid>& ids) {
                QStringList names;
                for (const QUuid& id : ids)
                    names << nameOf(id);
                // One line holds the library, the target folder relative to the sandbox and the
                // samples as library/name in the order they arrived, such as "copy sheet Kit
                // Kit/Sub [Kit/one,Samples/top]".
                calls << QString("copy sheet %1 %2 [%3]").arg(l->name(), relative(to), names.join(","));
            };
            auto actions = std::make_shared<FakeLibraryActions>();
            // The fakes must be coroutines to match the actions' signatures. They await nothing,
            // so a call runs straight through to its end once its line is recorded.
            actions->onMoveSamples = [this](QList<SamplePtr> samples, QString to, SampleLibraryPtr l) -> QCoro::Task<> {
                QStringList names;
                for (const SamplePtr& sample : samples)
                    names << sample->name();
                calls << QString("move samples [%1] to %2 %3").arg(names.join(","), l->name(), relative(to));
                co_return;
            };
            actions->onMoveFolder = [this](QString from, QString to, SampleLibraryPtr l) -> QCoro::Task<> {
                calls << QString("move folder %1 to %2 %3").arg(relative(from), l->name(), relative(to));
                co_return;
            };
            actions->onImportFiles = [this](QList<QString> files, SampleLibraryPtr l,
                                            std::optional<QString> to) -> QCoro::Task<> {
                QStringList shown;
                for (const QString& file : files)
                    shown << relative(file);
                // An import without a target folder would show an empty last part, which keeps it
                // apart from one into the library's root folder, shown as "Kit Kit".
                calls << QString("import [%1] to %2 %3").arg(shown.join(","), l->name(), relative(to.value_or("")));
                co_return;
            };
            arguments.libraryActions = actions;
        }
        view = std::make_unique<LibrarySidebar>(std::move(arguments));
        view->resize(260, 700);
        view->show();
        // A failed ASSERT leaves just makeView, not the test that called it, so the test would go
        // on with the view as it is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Folder rows below a library can be dropped on once their parents are open; this gives
        // Drums/Kicks 2 and Kit/Sub their rows.
        expand(samplesLibrary(), {"Drums"});
        expand(library("Kit"));
        settle();
    }

    // Cuts the sandbox root and its slash, so expected lines do not depend on where the sandbox
    // lies. The path of Kit's Sub folder becomes "Kit/Sub"; a path outside the sandbox stays
    // whole.
    QString relative(const QString& path) const
    {
        QString shown = path;
        shown.replace(sandbox.root() + "/", "");
        return shown;
    }

    // Searches the libraries in turn and takes the first sample with the ID. An unknown ID gives
    // "?", which then shows up in the recorded line and fails the comparison there.
    QString nameOf(const QUuid& id) const
    {
        for (const SampleLibraryPtr& each : manager->libraries())
            for (const SamplePtr& sample : each->samples())
                if (sample->id() == id)
                    return each->name() + "/" + sample->name();
        return "?";
    }

    // Asks the sample list first and falls back to the collection list without asking it, so a key
    // with no row in either ends up there and is reported by dropOn.
    SidebarListView* listOf(const QString& key) const
    {
        return view->sampleList()->listModel()->rowOfKey(key) >= 0 ? view->sampleList() : view->collectionList();
    }

    // The answers of one simulated drag. A move that was not accepted leaves proposed at
    // IgnoreAction, whatever action the event held, and highlighted is the state between the move
    // and the drop.
    struct Dropped {
        bool entered = false;
        bool accepted = false;
        Qt::DropAction proposed = Qt::IgnoreAction;
        bool highlighted = false;
    };

    // A drag over the row with the data, and its drop.
    Dropped dropOn(const QString& key, const QMimeData& data, Qt::DropActions offered = Qt::CopyAction)
    {
        SidebarListView* list = listOf(key);
        const int row = list->listModel()->rowOfKey(key);
        // An EXPECT, because the ASSERT macros can't be used in a function that returns a value.
        EXPECT_GE(row, 0) << key.toStdString();
        const QPoint at = list->rowRect(row).center();
        Dropped result;
        // sendEvent returns once the viewport has answered. The move and the drop follow even when
        // the enter was refused, so a refusal can be checked at each stage.
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        result.entered = enter.isAccepted();
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        result.proposed = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        // Read while the drag still hovers, since the drop clears the flag.
        result.highlighted = view->model().drops().highlights().highlight(key).isTargeted;
        // Many callers pass data that is destroyed as soon as dropOn returns, so the receiver has
        // to take what it needs while it handles this event; later loads can't go back to the
        // data.
        QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        result.accepted = drop.isAccepted();
        EXPECT_FALSE(view->model().drops().highlights().highlight(key).isTargeted) << "a drop ends the hover highlight";
        return result;
    }

    // Lets every load of the drops made so far answer and their tasks run to their end.
    static void finishDrops()
    {
        // Each round lets at least one load answer and its task go on to the next.
        for (int i = 0; i < 30; ++i) {
            // The rounds are a fixed number and not a wait for a result, so this also serves drops
            // that must lead to nothing.
            waitForSharedPools();
            settle();
        }
    }

    QString drums() const { return keyOf(samplesLibrary(), "Drums"); }
};

// The IDs live in SampleDragState and not in the mime data, so the test changes from an in-app
// drag to a file drop by clearing them, with the same data object throughout.
TEST_F(SidebarDropTest, InAppSampleDragsComeFirstAndGoWhereTheRowSays)
{
    makeView(true);
    const SampleLibraryPtr kit = library("Kit");
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    const SamplePtr kitOne = sample(kit, "one.wav");
    // Whatever else the drag carries (here a file that would be imported) is not looked at.
    const auto data = mimeOf({outside + "/a.wav"});

    SampleDragState::shared().setDraggedSampleIDs({kitOne->id(), top->id()});
    Dropped onKit = dropOn(keyOf(kit), *data, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(onKit.entered && onKit.accepted && onKit.highlighted);
    EXPECT_EQ(onKit.proposed, Qt::MoveAction);
    // Still set right after the drop, as the strong highlight is let go by a timer that needs the
    // event loop.
    EXPECT_TRUE(view->model().drops().highlights().highlight(keyOf(kit)).dropAccepted);
    EXPECT_EQ(dropOn(keyOf(kit, "Sub"), *data).proposed, Qt::CopyAction) << "move only where the drag allows it";

    Dropped onSampleLibrary = dropOn(keyOf(samplesLibrary()), *data);
    EXPECT_TRUE(onSampleLibrary.accepted);
    EXPECT_TRUE(view->model().drops().highlights().highlight(keyOf(samplesLibrary())).dropAccepted)
        << "acknowledged, nothing done";
    // Of the two dragged samples, top alone belongs to this library, so the move leaves Kit's
    // sample out.
    dropOn(drums(), *data);

    // With Kit's sample alone nothing is left to move, and this drop must add no line.
    SampleDragState::shared().setDraggedSampleIDs({kitOne->id()});
    dropOn(drums(), *data);
    finishDrops();
    // Five drops give three lines: the library's root row and the second drop on Drums leave none.
    EXPECT_EQ(calls, (QStringList{"copy sheet Kit Kit [Kit/one,Samples/top]", "copy sheet Kit Kit/Sub [Kit/one,Samples/top]",
                                  "move samples [top] to Samples Samples/Drums"}));

    calls.clear();
    SampleDragState::shared().setDraggedSampleIDs({});
    EXPECT_EQ(dropOn(keyOf(kit), *data).proposed, Qt::CopyAction);
    finishDrops();
    EXPECT_EQ(calls, QStringList{"import [Outside/a.wav] to Kit Kit"}) << "after the drag ended, the files count";
    EXPECT_TRUE(
        managertest::waitUntil([&] { return !view->model().drops().highlights().highlight(keyOf(kit)).dropAccepted; }))
        << "the strong highlight falls back";
}

TEST_F(SidebarDropTest, FolderPayloadsMoveFoldersOfALibraryAndNothingElse)
{
    const SampleLibraryPtr kitLibrary = library("Kit");
    const QString kit = kitLibrary->url();
    // Made and scanned before the view exists, so that Other has its row when makeView opens Kit.
    QDir().mkpath(kit + "/Other");
    QCoro::waitFor(manager->scanLibrary(kitLibrary, false));
    makeView(true);
    const QString kicks = samplesRoot + "/Drums/Kicks";
    // Link leads out of the library, DrumsLink back into it. Payloads naming a path through either
    // are passed over below, even though DrumsLink/Kicks ends in a real library folder.
    QFile::link(outside, samplesRoot + "/Link");
    QFile::link(samplesRoot + "/Drums", samplesRoot + "/DrumsLink");

    // Decided by the payload: a move, or nothing because it would go into itself or stay put;
    // onto a collection from another library, the copy sheet for the sample library's samples
    // inside it, in their library's order.
    QStringList kickNames;
    // The slash after kicks matters: a path in "Kicks 2" also starts with "Kicks", but not with
    // "Kicks/".
    for (const SamplePtr& each : samplesLibrary()->samples())
        if (each->url().startsWith(kicks + "/"))
            kickNames << "Samples/" + each->name();
    ASSERT_EQ(kickNames.size(), 2);
    // Keeps its %1 for the target folder, which each table entry fills in, with "Kit" or
    // "Kit/Sub".
    const QString copyKicks = "copy sheet Kit %1 [" + kickNames.join(",") + "]";
    // An entry is one drop: the row, the folder in the payload and the expected line, where an
    // empty call means no line at all. The last three drop Kicks on itself, on a folder inside it
    // and on the parent it already lies in.
    const struct {
        QString onRow;
        QString folder;
        QString call;
    } decided[] = {
        {keyOf(samplesLibrary(), "Drums/Kicks 2"), kicks, "move folder Samples/Drums/Kicks to Samples Samples/Drums/Kicks 2"},
        {keyOf(kitLibrary), kicks, copyKicks.arg("Kit")},
        {keyOf(kitLibrary, "Sub"), kicks, copyKicks.arg("Kit/Sub")},
        {keyOf(kitLibrary, "Other"), kit + "/Sub", "move folder Kit/Sub to Kit Kit/Other"},
        {drums(), kit + "/Sub", "move folder Kit/Sub to Samples Samples/Drums"},
        {keyOf(library("Pads")), kit + "/Sub", {}}, // no sample of a sample library in it
        {keyOf(kitLibrary, "Other"), samplesRoot + "/Drums/Kicks 2", {}}, // nothing in it
        {keyOf(samplesLibrary(), "Drums/Kicks"), kicks, {}},
        {keyOf(samplesLibrary(), "Drums/Kicks/Deep"), kicks, {}},
        {drums(), kicks, {}},
    };
    // Kicks has to be open too, or its subfolder Deep would have no row for the entry that drops
    // on it.
    expand(samplesLibrary(), {"Drums", "Drums/Kicks"});
    settle();
    for (const auto& each : decided) {
        calls.clear();
        // The outside file shows whether the drop went on to import: it must not.
        dropOn(each.onRow, *mimeOf({outside + "/a.wav"}, folderPayload(each.folder)));
        // Needed for the entries that expect nothing as well: a late call would otherwise go
        // unseen here and land among the next entry's lines.
        finishDrops();
        EXPECT_EQ(calls, each.call.isEmpty() ? QStringList{} : QStringList{each.call}) << each.onRow.toStdString();
    }

    // Passed over as undecodable: the same drop goes on to import the file it also carries.
    const QByteArray hostile[] = {
        folderPayload(outside),
        folderPayload(samplesRoot + "/Drums/../../Outside"),
        folderPayload(samplesRoot + "/Drums/./Kicks"),
        folderPayload(samplesRoot + "/Link"),
        folderPayload(samplesRoot + "/DrumsLink/Kicks"),
        folderPayload(samplesRoot + "/top.wav"),
        folderPayload(samplesRoot + "/Missing"),
        folderPayload(samplesRoot),
        folderPayload("Drums/Kicks"),
        folderPayload(kicks, false),
        R"({"folderPath":3,"isFolder":true})",
        R"({"folderPath":"/x"})",
        R"(["folderPath"])",
        "not json",
    };
    // The payloads cover paths outside the library, dot segments, links, a plain file, a missing
    // folder, the library root, a relative path, isFolder false and JSON of the wrong shape. Each
    // must leave exactly the import, so a refused payload neither ends the drop nor adds a move.
    for (const QByteArray& payload : hostile) {
        calls.clear();
        dropOn(keyOf(library("Kit")), *mimeOf({outside + "/a.wav"}, payload));
        finishDrops();
        EXPECT_EQ(calls, QStringList{"import [Outside/a.wav] to Kit Kit"}) << payload.toStdString();
    }
    EXPECT_TRUE(QFileInfo(kicks).isDir());
}

// The real actions run here. Kicks must arrive as a folder inside Kicks 2 with its own subfolder
// kept, not be merged into it.
TEST_F(SidebarDropTest, KicksMovesIntoKicks2OnDisk)
{
    makeView(false);
    dropOn(keyOf(samplesLibrary(), "Drums/Kicks 2"), *mimeOf({}, folderPayload(samplesRoot + "/Drums/Kicks")));
    ASSERT_TRUE(managertest::waitUntil([&] { return QFileInfo::exists(samplesRoot + "/Drums/Kicks 2/Kicks/Deep/kick.wav"); }));
    // Asked once, without waiting: the old folder has to be gone by the time the file shows at its
    // new place.
    EXPECT_FALSE(QFileInfo::exists(samplesRoot + "/Drums/Kicks"));
    // The library's tree may follow the disk later, so it gets a wait of its own.
    EXPECT_TRUE(managertest::waitUntil([&] {
        return LibraryTree::findFolderItem(samplesRoot + "/Drums/Kicks 2/Kicks", samplesLibrary()->rootItems())
               != nullptr;
    }));
}

TEST_F(SidebarDropTest, AFolderMovedIntoAnotherLibraryLeavesTheOneItCameFrom)
{
    makeView(false);
    const SampleLibraryPtr kit = library("Kit");
    const QString sub = kit->url() + "/Sub";
    const QString moved = samplesRoot + "/Drums/Sub";
    // True while either the folder tree or the flat sample list still knows the folder. Its
    // negation therefore needs both to have let go, which catches a library that updates just one
    // of them.
    const auto kitListsSub = [&] {
        const bool inTree = LibraryTree::findFolderItem(sub, kit->rootItems()) != nullptr;
        const QList<SamplePtr> samples = kit->samples();
        return inTree || std::any_of(samples.cbegin(), samples.cend(), [&](const SamplePtr& sample) {
                   return sample->url().startsWith(sub + "/");
               });
    };
    // Without this and the row check after it, the later checks that Sub is gone could pass
    // without anything having moved.
    ASSERT_TRUE(kitListsSub());
    ASSERT_GE(view->collectionList()->listModel()->rowOfKey(keyOf(kit, "Sub")), 0);

    // From a collection onto a sample library's folder: a move.
    dropOn(drums(), *mimeOf({}, folderPayload(sub)));
    ASSERT_TRUE(managertest::waitUntil(
        [&] { return LibraryTree::findFolderItem(moved, samplesLibrary()->rootItems()) != nullptr; }));
    EXPECT_TRUE(managertest::waitUntil([&] { return !kitListsSub(); })) << "the collection still lists it";
    // The step is recorded once the move has ended.
    ASSERT_TRUE(managertest::waitUntil([&] { return manager->canUndo(); }));
    EXPECT_EQ(manager->undoActionName(), "Move Folder");
    // Lets the sidebar take up the changed library before its rows are asked; a negative row means
    // the key is not listed.
    settle();
    EXPECT_LT(view->collectionList()->listModel()->rowOfKey(keyOf(kit, "Sub")), 0);

    // Undone, the folder goes back to the library it came from, and that one lists it again.
    manager->undoManager()->undo();
    manager->updateUndoState();
    // Both must hold in the same check: the file back on disk and the library listing its folder
    // again.
    EXPECT_TRUE(managertest::waitUntil([&] { return QFileInfo(sub + "/two.wav").isFile() && kitListsSub(); }));
    EXPECT_TRUE(managertest::waitUntil(
        [&] { return LibraryTree::findFolderItem(moved, samplesLibrary()->rootItems()) == nullptr; }));
}

// A sample library's folder dropped on a collection is copied through the copy sheet; the
// library keeps its folder.
TEST_F(SidebarDropTest, ASampleLibraryFolderOnACollectionOpensTheCopySheet)
{
    makeView(false);
    const SampleLibraryPtr kit = library("Kit");
    const QString kicks = samplesRoot + "/Drums/Kicks";
    const int samplesBefore = samplesLibrary()->samples().size();
    dropOn(keyOf(kit, "Sub"), *mimeOf({}, folderPayload(kicks)));
    ASSERT_TRUE(managertest::waitUntil([&] { return model->sheets().showingCopyToLibrarySheet(); }));
    EXPECT_EQ(model->sheets().dropTargetLibrary(), kit);
    EXPECT_EQ(model->sheets().dropTargetFolderURL(), kit->url() + "/Sub");
    QStringList offered;
    // Skips the library root and the slash after it, which leaves a path such as
    // "Drums/Kicks/Deep/kick.wav".
    for (const SamplePtr& each : model->samplesForCopySheet())
        offered << each->url().mid(samplesRoot.size() + 1);
    // Sorted because this test is about which samples are offered, not their order.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"Drums/Kicks/Deep/kick.wav", "Drums/Kicks/Deep/kick2.wav"}));
    // The sheet is already open; the extra rounds give a move wrongly started beside it time to
    // show in the checks that follow.
    finishDrops();
    EXPECT_TRUE(QFileInfo(kicks + "/Deep/kick.wav").isFile());
    EXPECT_EQ(samplesLibrary()->samples().size(), samplesBefore);
    EXPECT_FALSE(manager->canUndo()) << "nothing was moved";
}

TEST_F(SidebarDropTest, AFolderFromOutsideIsImportedWithEverythingInIt)
{
    makeView(false);
    const SampleLibraryPtr kit = library("Kit");
    const QString copied = kit->url() + "/Sub/Outside";
    dropOn(keyOf(kit, "Sub"), *mimeOf({outside}));
    // Waits for both samples, a and c, to be listed and analysed. The files alone would appear on
    // disk earlier, while the import is still at work.
    ASSERT_TRUE(managertest::waitUntil([&] {
        const QList<SamplePtr> samples = kit->samples();
        return std::count_if(samples.cbegin(), samples.cend(), [&](const SamplePtr& sample) {
                   return sample->url().startsWith(copied + "/") && sample->isAnalyzed();
               }) == 2;
    }));
    EXPECT_TRUE(QFileInfo(copied + "/a.wav").isFile());
    EXPECT_TRUE(QFileInfo(copied + "/c.wav").isFile());
    EXPECT_TRUE(QFileInfo(outside + "/a.wav").isFile()) << "a copy: the dropped folder stays";
    EXPECT_TRUE(LibraryTree::findFolderItem(copied, kit->rootItems()));
}

// Each drop also carries an importable file. When the text is exactly the path of a sample in the
// row's library, the move is the one call and the file is left alone.
TEST_F(SidebarDropTest, TextNamingASampleOfTheRowsLibraryMovesIt)
{
    makeView(true);
    const QString kitOne = library("Kit")->url() + "/one.wav";
    const struct {
        QString text;
        const char* call;
    } cases[] = {
        {samplesRoot + "/top.wav", "move samples [top] to Samples Samples/Drums"},
        // Not a sample of this library, or not exactly its path: the files are imported.
        {kitOne, "import [Outside/a.wav] to Samples Samples/Drums"},
        {samplesRoot + "/top.wav\n", "import [Outside/a.wav] to Samples Samples/Drums"},
    };
    for (const auto& each : cases) {
        calls.clear();
        dropOn(drums(), *mimeOf({outside + "/a.wav"}, {}, each.text));
        finishDrops();
        EXPECT_EQ(calls, QStringList{each.call}) << each.text.toStdString();
    }
}

TEST_F(SidebarDropTest, FilesThatLoadAreImportedInOneCall)
{
    makeView(true);
    // The https entry stays a web URL without audio data behind it, so it drops out; the two local
    // files keep their order and share one import.
    dropOn(keyOf(library("Kit"), "Sub"), *mimeOf({outside + "/a.wav", "https://example.com/b.wav", outside + "/c.wav"}));
    finishDrops();
    EXPECT_EQ(calls, QStringList{"import [Outside/a.wav,Outside/c.wav] to Kit Kit/Sub"});

    calls.clear();
    // With a format the sidebar doesn't take, the refusal has to come at the enter already, with
    // no highlight on the way.
    auto other = std::make_unique<QMimeData>();
    other->setData("application/x-something-else", "data");
    const Dropped refused = dropOn(keyOf(library("Kit")), *other);
    EXPECT_FALSE(refused.entered || refused.accepted || refused.highlighted);
    finishDrops();
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SidebarDropTest, AnOutsideDragIsReadOnlyWhenDropped)
{
    makeView(true);
    OutsideMimeData data({outside + "/a.wav"});
    const Dropped dropped = dropOn(keyOf(library("Kit"), "Sub"), data);
    EXPECT_TRUE(dropped.entered && dropped.highlighted && dropped.accepted);
    // Counted before finishDrops, so the one read happened inside the drop event itself.
    EXPECT_EQ(data.reads(), 1) << "the enter and the move ask the formats alone";
    finishDrops();
    EXPECT_EQ(calls, QStringList{"import [Outside/a.wav] to Kit Kit/Sub"});
}

TEST_F(SidebarDropTest, AudioDataIsImportedFromATemporaryCopyThatGoesAfterTheImport)
{
    makeView(false);
    QFile source(outside + "/a.wav");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // As a web page's audio link comes: a URL that is no local file, and the audio itself.
    auto data = mimeOf({"https://example.com/loops/kick%202.wav"});
    data->setData("audio/x-wav", source.readAll());
    // The copies go to a temporary folder of this test's own.
    const QString temporary = sandbox.path("tmp/");
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    // Must be set before the drop, which is when the temporary folder gets looked up, and holds
    // for the whole process.
    qputenv("TMPDIR", QFile::encodeName(temporary));
    // Runs on every way out, including a failed ASSERT. A null saved value means the variable was
    // not set, so it is unset again instead of being left empty.
    const auto restore = qScopeGuard([&] {
        if (savedTemporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemporary);
    });

    const SampleLibraryPtr kit = library("Kit");
    dropOn(keyOf(kit), *data);
    // The sample's name comes from the link: kick%202.wav is decoded to "kick 2.wav" on disk and
    // listed as "kick 2".
    ASSERT_TRUE(managertest::waitUntil([&] {
        return std::any_of(kit->samples().cbegin(), kit->samples().cend(),
                           [](const SamplePtr& s) { return s->name() == "kick 2"; });
    }));
    EXPECT_TRUE(QFileInfo(kit->url() + "/kick 2.wav").isFile());
    // The import is over once it has analysed what it added; then the copy goes.
    EXPECT_TRUE(managertest::waitUntil([&] {
        // Hidden entries count too, so a leftover whose name starts with a dot would also fail the
        // test.
        return QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    })) << "no copy is left behind";
}

// Drives every animation started while it lives by a clock the test advances.
class SteppedAnimationClock : public QAnimationDriver {
public:
    // Once installed, animations of this thread take their time from elapsed() instead of the
    // system clock, until the destructor uninstalls it.
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    // Animations start from a queued call: deliver those, but run no timer.
    static void startPending()
    {
        // A null receiver takes in the queued calls of all objects in the thread; other kinds of
        // events stay in the queue.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    void advance(qint64 milliseconds)
    {
        // Has to come before the time moves: an animation still waiting to start then begins at
        // the old time and gets the whole step.
        startPending();
        now_ += milliseconds;
        QAnimationDriver::advance();
    }

private:
    qint64 now_ = 0;
};

TEST_F(SidebarDropTest, RenderTheDropHighlights)
{
    makeView(false);
    // Sets the hover state directly, without a drag, so it stays until it is measured.
    view->model().drops().highlights().setTargeted(keyOf(library("Kit")), true);
    const auto shownAt = [&](const QString& key) {
        SidebarListView* list = listOf(key);
        const QRect row = list->rowRect(list->listModel()->rowOfKey(key));
        // Between the name and the counts.
        return list->viewport()->grab().toImage().pixelColor(row.left() + row.width() * 2 / 3, row.center().y());
    };
    const QColor accent = view->palette().color(QPalette::Highlight);
    // Adds up red and blue. If the row has gone 60 of 200 in red and 30 of 100 in blue, the result
    // is 90 / 300 = 0.3. The Pads row serves as the plain one, so it must carry no highlight.
    const auto strength = [&](const QColor& shown) {
        // How far the row's colour has gone from a plain row's towards the accent.
        const QColor base = shownAt(keyOf(library("Pads")));
        return double(std::abs(shown.red() - base.red()) + std::abs(shown.blue() - base.blue()))
               / (std::abs(accent.red() - base.red()) + std::abs(accent.blue() - base.blue()));
    };
    EXPECT_NEAR(strength(shownAt(keyOf(library("Kit")))), 0.3, 0.08) << "a hovered row: the accent at 0.3";

    // An accepted drop fades in over 0.15 s to the accent at 0.6 and lets go after 0.3 s; its
    // colour stays the accent's all the while. The fade runs on a clock the test steps, so a busy
    // machine cannot make the samples miss it; the let-go timer fires only when the loop runs.
    SteppedAnimationClock clock;
    view->model().drops().highlights().setAccepted(drums(), true);
    // Tells a tint of the accent from a detour through another colour. Shares of 0.30, 0.32 and
    // 0.29 lie 0.03 apart and pass; 0.5, 0.2 and 0.1 lie 0.4 apart and count as off. The accent
    // must differ from the plain row in every channel, as each difference is a divisor.
    const auto offHue = [&](const QColor& shown) {
        // Each channel the same share of the way from a plain row to the accent.
        const QColor base = shownAt(keyOf(library("Pads")));
        const double red = double(shown.red() - base.red()) / (accent.red() - base.red());
        const double green = double(shown.green() - base.green()) / (accent.green() - base.green());
        const double blue = double(shown.blue() - base.blue()) / (accent.blue() - base.blue());
        // Very faint colours are not judged, because rounding to whole colour values could alone
        // push their shares apart.
        return strength(shown) > 0.1 && std::max({red, green, blue}) - std::min({red, green, blue}) > 0.1;
    };
    double previous = strength(shownAt(drums()));
    // Six steps of 30 ms reach 180 ms, past the 150 ms fade, so the last value kept in previous is
    // the final colour.
    for (int step = 1; step <= 6; ++step) {
        clock.advance(30);
        const QColor shown = shownAt(drums());
        EXPECT_FALSE(offHue(shown)) << "no grey on the way, at " << step * 30 << " ms";
        EXPECT_GE(strength(shown), previous - 0.02) << "fading in, at " << step * 30 << " ms";
        // At 60 of 150 ms an even fade would stand at 0.24; the wide band leaves room for an
        // easing curve while still ruling out a jump to either end.
        if (step == 2) {
            EXPECT_TRUE(strength(shown) > 0.15 && strength(shown) < 0.55) << "part way at 60 ms: " << strength(shown);
        }
        previous = strength(shown);
    }
    saveRender(*view, "sidebar-drop-highlights");
    EXPECT_NEAR(previous, 0.6, 0.08) << "the fade ends at the accent at 0.6";

    // Waiting runs the event loop, so the let-go timer can fire in real time while the animation
    // clock stands still.
    ASSERT_TRUE(
        managertest::waitUntil([&] { return !view->model().drops().highlights().highlight(drums()).dropAccepted; }));
    // The fade back also hangs on the stepped clock, so without this step the row would keep its
    // strong colour.
    clock.advance(200);
    EXPECT_LT(strength(shownAt(drums())), 0.05) << "let go: back to a plain row";
}

} // namespace

} // namespace sidebar_drop_test
