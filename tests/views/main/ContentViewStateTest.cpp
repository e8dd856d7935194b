/*
 * Drives a window's state object without any widgets and checks what its parts publish to one
 * another. A test usually sets up the selection, sidebar folder, browse options or shown sample,
 * triggers one event such as a library switch, a jump, a rescan or a rename, then reads back the
 * derived values: the inspector selection, the toolbar and the argument bundles for the screens.
 * The manager and the two prepared libraries, one of samples and one a collection, are shared
 * through the fixture. Much of the work is deferred, so a test has to drain events, wait for a
 * task or wait for the pools before it checks results.
 */
#include "views/main/ContentViewState.h"

#include "MainWindowFixture.h"
#include "RecordingLibraryActions.h"
#include "audio/player/AudioPlayer.h"
#include "library/services/LibraryTree.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/SharedPools.h"
#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/state/ScreenArguments.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace content_view_model_test {
namespace {

using namespace mainwindowtest;
using Kind = InspectorSelection::Kind;

// Adds to the window fixture a way to wait for counts that run on the shared thread pools and hand
// their results back later.
class ContentViewStateTest : public WindowModelFixture {
protected:
    // Every off-thread count has published.
    static void finishCounts()
    {
        // The pools are drained before the events, because a finished count still has to be
        // delivered. One round covers just the work queued when it starts; the repeats allow for a
        // count that a delivery sets off in turn.
        for (int i = 0; i < 3; ++i) {
            waitForSharedPools();
            settle();
        }
    }
};

} // namespace

// Climbs the order of precedence one step at a time without undoing the earlier steps: library,
// sidebar folder, the browser's folder, the inspected sample, several selected samples. Each
// stronger choice must therefore hide the weaker ones that are still set.
TEST_F(ContentViewStateTest, InspectorShowsTheFirstSelectionThatApplies)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr kick = sample(library, "Drums/Kicks/Deep/kick.wav");
    const SamplePtr snare = sample(library, "Drums/snare.wav");
    const FileSystemItemPtr drums = folder(library, "Drums");
    const FileSystemItemPtr deep = folder(library, "Drums/Kicks/Deep");

    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::ofLibrary(library));
    model->selectFolder(library, drums);
    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::ofFolder(drums));
    model->selection().setSelectedFolderItem(deep);
    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::ofFolder(deep)) << "the browser's folder wins";
    // Selecting an id is separate from inspecting a sample. With one id selected and no inspected
    // sample, the folder stays in the inspector.
    model->selection().setSelectedSampleIDs({kick->id()});
    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::ofFolder(deep)) << "one sample is not several";
    model->selection().setInspectedSample(kick);
    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::ofSample(kick));
    // Three ids go in and two resolve, which is still enough to count as several. The set has no
    // order of its own, so the expected kick before snare comes from the library, and the random
    // id drops out.
    model->selection().setSelectedSampleIDs({snare->id(), kick->id(), QUuid::createUuid()});
    EXPECT_EQ(model->inspectorSelection().kind, Kind::multipleSamples);
    EXPECT_EQ(model->inspectorSelection().samples, (QList<SamplePtr>{kick, snare}))
        << "in library order; ids of no sample of the library are left out";

    // Switching libraries keeps the remembered sidebar folder, so the test drops that as well
    // before it expects an empty inspector.
    manager->setSelectedLibrary(nullptr);
    model->sidebarFolderSelection().select(nullptr, nullptr);
    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::none());
}

// Separates state that belongs to one library from state that belongs to the window. Selected ids,
// the browser's folder and the inspected sample go with the library; filter, search text and
// expansion stay.
TEST_F(ContentViewStateTest, ChoosingAnotherLibraryClearsTheSelectionOnly)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr kick = sample(library, "Drums/Kicks/Deep/kick.wav");
    model->selectFolder(library, folder(library, "Drums"));
    model->selection().setSelectedSampleIDs({kick->id()});
    model->selection().setSelectedFolderItem(folder(library, "Drums/Kicks"));
    model->selection().setInspectedSample(kick);
    // Each option gets a value other than its default, so that a reset during the switch would
    // show up in the checks below.
    model->browseOptions().setBrowseFilter(BrowseFilter::tag("kick"));
    model->browseOptions().setSampleFilters({{"dark"}, {4}, {"C"}});
    model->browseOptions().setSearchText("ki");
    model->sidebarExpansion().setExpandedFolders({"x"});

    manager->setSelectedLibrary(cardLibrary());
    EXPECT_TRUE(model->selection().selectedSampleIDs().isEmpty());
    EXPECT_FALSE(model->selection().selectedFolderItem());
    EXPECT_FALSE(model->selection().inspectedSample());
    EXPECT_EQ(model->browseOptions().browseFilter(), BrowseFilter::tag("kick"));
    EXPECT_EQ(model->browseOptions().sampleFilters(), (SampleFilters{{"dark"}, {4}, {"C"}}));
    EXPECT_EQ(model->browseOptions().searchText(), "ki");
    EXPECT_EQ(model->sidebarExpansion().expandedFolders(), QSet<QString>{"x"});
    // The remembered folder is kept as a reference with a path, while the selected folder is that
    // reference resolved against the library now shown. The first survives the switch and the
    // second is null for the card.
    ASSERT_TRUE(model->sidebarFolderSelection().reference());
    EXPECT_EQ(model->sidebarFolderSelection().reference()->path, samplesRoot + "/Drums") << "remembered";
    EXPECT_FALSE(model->sidebarSelectedFolder()) << "but it is no folder of the library now shown";

    // Nothing is chosen again here: going back to the first library is enough for the kept
    // reference to resolve to Drums once more.
    manager->setSelectedLibrary(library);
    EXPECT_EQ(model->sidebarSelectedFolder(), folder(library, "Drums"));
}

// Choosing a library inspects its remembered folder straight away, not the bare library first;
// without a remembered folder it is the library.
TEST_F(ContentViewStateTest, ChoosingALibraryInspectsOnlyWhatItEndsOn)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr kick = sample(library, "Drums/Kicks/Deep/kick.wav");
    model->selectFolder(library, folder(library, "Drums"));
    manager->setSelectedLibrary(cardLibrary());
    // The card gets both a selected and an inspected sample, so the switch back has something to
    // clear from the inspector and a count to take off the toolbar.
    const SamplePtr a = sample(cardLibrary(), "a.wav");
    model->selection().setSelectedSampleIDs({a->id()});
    model->selection().setInspectedSample(a);
    // Stores the value read at each signal instead of counting signals. A passing state, such as
    // the bare library before its folder, would show as an extra entry.
    QList<InspectorSelection> seen;
    int toolbarChanges = 0;
    QObject::connect(model.get(), &ContentViewState::inspectorSelectionChanged, model.get(),
                     [&] { seen.append(model->inspectorSelection()); });
    QObject::connect(model.get(), &ContentViewState::toolbarChanged, model.get(), [&] { ++toolbarChanges; });

    // Three things change at once here: the library, the cleared selection and the folder that
    // resolves again. Listeners must hear of them as one inspector change and one toolbar change,
    // both sent after the final state is in place.
    manager->setSelectedLibrary(library);
    EXPECT_EQ(seen, QList<InspectorSelection>{InspectorSelection::ofFolder(folder(library, "Drums"))});
    EXPECT_EQ(toolbarChanges, 1);
    EXPECT_FALSE(model->toolbar().selectionText);

    seen.clear();
    // Inspecting kick makes the first entry. The switch makes the second, and it is the bare card
    // library, since the remembered Drums folder belongs to the other one.
    model->selection().setInspectedSample(kick);
    manager->setSelectedLibrary(cardLibrary());
    EXPECT_EQ(seen, (QList<InspectorSelection>{InspectorSelection::ofSample(kick),
                                               InspectorSelection::ofLibrary(cardLibrary())}));
}

// A folder chosen in the sidebar never leads the browser (or an import) into another library's
// folder or a folder no longer in the tree.
TEST_F(ContentViewStateTest, TheSidebarFolderFollowsRescansAndNeverNamesAForeignFolder)
{
    const SampleLibraryPtr library = samplesLibrary();
    // The arguments are taken once and kept for the whole test. Their folder value is read afresh
    // at each call, so it has to follow rescans, tree edits and the removal of the library.
    BrowserArguments browser = ScreenArguments(*model).browser();
    QSignalSpy changed(model.get(), &ContentViewState::sidebarSelectedFolderChanged);
    model->selectFolder(library, folder(library, "Drums/Kicks"));
    const FileSystemItemPtr before = browser.sidebarRootFolder.value();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->id(), samplesRoot + "/Drums/Kicks");

    // A scan builds new tree nodes, so a stored node pointer would go stale here. The reference is
    // looked up again by its path, which makes two change signals so far: one for the choice and
    // one for the replaced node.
    QCoro::waitFor(manager->scanLibrary(library, false));
    const FileSystemItemPtr after = browser.sidebarRootFolder.value();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before) << "the rescan's new node, not the orphaned one";
    EXPECT_EQ(after, folder(library, "Drums/Kicks"));
    EXPECT_EQ(changed.size(), 2);

    // The tree's own edits, no rescan: the folder taken out of its parent, then put back.
    LibraryTree::removeTreeItem(library, samplesRoot + "/Drums/Kicks");
    EXPECT_FALSE(browser.sidebarRootFolder.value());
    // The same node goes back under Drums, and the folder shows again without a new choice,
    // because the reference outlived the time the node was out of the tree.
    LibraryTree::placeTreeItem(library, after, samplesRoot + "/Drums");
    EXPECT_EQ(browser.sidebarRootFolder.value(), after);

    // Gone from disk and rescanned: nothing to show.
    ASSERT_TRUE(QDir(samplesRoot + "/Drums/Kicks").removeRecursively());
    QCoro::waitFor(manager->scanLibrary(library, false));
    EXPECT_FALSE(browser.sidebarRootFolder.value());

    // Once the directory exists again, the next scan brings the folder back to the browser. A scan
    // that misses the folder therefore does not make the window forget it.
    QDir().mkpath(samplesRoot + "/Drums/Kicks");
    QCoro::waitFor(manager->scanLibrary(library, false));
    EXPECT_TRUE(browser.sidebarRootFolder.value());
    // Removing the library selects the other one: its browser shows no folder of the removed one.
    const SampleLibraryPtr card = cardLibrary();
    // The removed library's folder was still resolving a moment ago. After the removal neither the
    // browser nor the inspector may hold on to it, so the inspector falls back to the card library
    // itself.
    manager->removeLibrary(library);
    EXPECT_EQ(manager->selectedLibrary(), card);
    EXPECT_FALSE(browser.sidebarRootFolder.value());
    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::ofLibrary(card));
}

TEST_F(ContentViewStateTest, ToolbarLeavesOutWhatDoesNotApply)
{
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    const SamplePtr a = sample(cardLibrary(), "a.wav");
    // One row of the table: a library, the ids selected in it and the toolbar expected. Copying
    // needs a sample library and a selection, while exporting needs just a selection.
    struct Case {
        const char* what;
        SampleLibraryPtr library;
        QSet<QUuid> selection;
        std::optional<QString> text;
        bool copy;
        bool exports;
    };
    // An id that belongs to no sample. The toolbar counts ids without resolving them, so top and
    // this one give "2 selected", although one sample can be exported.
    const QUuid stale = QUuid::createUuid();
    const Case cases[] = {
        {"nothing selected", samplesLibrary(), {}, std::nullopt, false, false},
        {"a sample of a sample library", samplesLibrary(), {top->id()}, "1 selected", true, true},
        {"a sample of a collection", cardLibrary(), {a->id()}, "1 selected", false, true},
        {"ids of no sample still count", samplesLibrary(), {top->id(), stale}, "2 selected", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The library comes first, because choosing another one clears the selection. In the
        // opposite order the ids would be lost before the toolbar is read.
        manager->setSelectedLibrary(c.library);
        model->selection().setSelectedSampleIDs(c.selection);
        const ContentViewState::ToolbarState& toolbar = model->toolbar();
        EXPECT_TRUE(toolbar.isPresent);
        EXPECT_EQ(toolbar.selectionText, c.text);
        EXPECT_EQ(toolbar.showsCopyToLibrary, c.copy);
        EXPECT_EQ(toolbar.showsExport, c.exports);
    }
    // Builds on what the last row of the table left behind: the sample library with top and the
    // stale id selected. The sheet gets resolved samples, hence one entry and not two.
    EXPECT_EQ(ScreenArguments(*model).exportSheet().samples, QList<SamplePtr>{top}) << "only the ids that resolve";

    EXPECT_EQ(model->toolbar().inspectorToolTip, "Hide Inspector");
    model->toggleInspector();
    EXPECT_FALSE(model->showingInspector());
    EXPECT_EQ(model->toolbar().inspectorToolTip, "Show Inspector");

    manager->setSelectedLibrary(nullptr);
    EXPECT_FALSE(model->toolbar().isPresent);
}

// Follows a jump through its stages. The library, folder, filter and expansion change within the
// call itself; the sample is selected one event delivery later, and the flag that marks the jump
// as running falls after another.
TEST_F(ContentViewStateTest, JumpingToASampleShowsItsLibraryFolderAndThenTheSample)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr kick = sample(library, "Drums/Kicks/Deep/kick.wav");
    const SamplePtr a = sample(cardLibrary(), "a.wav");
    // Sets up the opposite of what the jump should end with: another library, a selected sample
    // there, a filter that could hide the target, a hidden inspector and an open browser folder.
    manager->setSelectedLibrary(cardLibrary());
    model->selection().setSelectedSampleIDs({a->id()});
    model->browseOptions().setBrowseFilter(BrowseFilter::rating(5));
    model->setShowingInspector(false);
    model->selection().setSelectedFolderItem(folder(cardLibrary(), "Sub"));

    model->relatedSampleJump().navigateToSample(kick->url());
    EXPECT_TRUE(model->relatedSampleJump().isNavigatingProgrammatically());
    EXPECT_EQ(manager->selectedLibrary(), library);
    EXPECT_EQ(model->selection().selectedSampleIDs(), QSet<QUuid>{a->id()}) << "left alone while the jump runs";
    EXPECT_TRUE(model->browseOptions().browseFilter().isNone());
    EXPECT_TRUE(model->sidebarExpansion().expandedLibraryPaths().contains(samplesRoot));
    // Each folder between the root and the sample has to be open for the row to be reachable. For
    // Drums/Kicks/Deep/kick.wav that makes three paths, and the library's own path is kept in a
    // separate set.
    EXPECT_EQ(model->sidebarExpansion().expandedFolders(),
              (QSet<QString>{samplesRoot + "/Drums", samplesRoot + "/Drums/Kicks", samplesRoot + "/Drums/Kicks/Deep"}));
    EXPECT_EQ(model->sidebarSelectedFolder(), folder(library, "Drums/Kicks/Deep"));
    EXPECT_FALSE(model->selection().selectedFolderItem());
    EXPECT_EQ(model->sidebarExpansion().scrollToFolderID(), samplesRoot + "/Drums/Kicks/Deep");
    EXPECT_TRUE(model->showingInspector());
    EXPECT_FALSE(model->selection().inspectedSample());

    // Delivers just the events queued for the model, so the test can stop between the two stages.
    // A full settle would run through both and hide the state in between.
    QCoreApplication::sendPostedEvents(model.get());
    EXPECT_EQ(model->selection().selectedSampleIDs(), QSet<QUuid>{kick->id()});
    EXPECT_EQ(model->scrollToSampleID(), kick->id());
    EXPECT_EQ(model->selection().inspectedSample(), kick);
    EXPECT_TRUE(model->relatedSampleJump().isNavigatingProgrammatically()) << "until one more turn";
    QCoreApplication::sendPostedEvents(model.get());
    EXPECT_FALSE(model->relatedSampleJump().isNavigatingProgrammatically());

    // The scroll request clears itself after a while, so the test polls for that with a limit of
    // five seconds. The selection must outlast it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->scrollToSampleID(); }, 5000)) << "a one-shot request";
    EXPECT_EQ(model->selection().selectedSampleIDs(), QSet<QUuid>{kick->id()});
}

// The library's previous folder, however large, is not inspected on the way to the jump's own;
// within the selected library the folder follows the jump too.
TEST_F(ContentViewStateTest, AJumpInspectsOnlyItsOwnFolderOnTheWay)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr kick = sample(library, "Drums/Kicks/Deep/kick.wav");
    const SamplePtr snare = sample(library, "Drums/snare.wav");
    manager->setSelectedLibrary(library);
    // Leaves Drums as the remembered folder and then moves away. A plain switch back would restore
    // Drums, which is just what the jump has to skip.
    model->selectFolder(library, folder(library, "Drums"));
    manager->setSelectedLibrary(cardLibrary());
    QList<InspectorSelection> seen;
    QObject::connect(model.get(), &ContentViewState::inspectorSelectionChanged, model.get(),
            [&] { seen.append(model->inspectorSelection()); });

    // Two entries are expected: the folder holding kick, then kick. If the remembered Drums folder
    // were restored on the way, it would stand in front of them as a third.
    model->relatedSampleJump().navigateToSample(kick->url());
    settle();
    EXPECT_EQ(seen, (QList<InspectorSelection>{InspectorSelection::ofFolder(folder(library, "Drums/Kicks/Deep")),
                                               InspectorSelection::ofSample(kick)}));

    // The library does not change this time, so the new folder has to come from the jump alone:
    // from Drums/Kicks/Deep up to Drums, where snare lies.
    model->relatedSampleJump().navigateToSample(snare->url());
    settle();
    EXPECT_EQ(model->sidebarSelectedFolder(), folder(library, "Drums"));
    EXPECT_EQ(model->selection().inspectedSample(), snare);
}

TEST_F(ContentViewStateTest, JumpingToASampleAtALibraryRootSelectsNoFolder)
{
    // This sample lies directly in the library's root, so the jump has no folder to select, expand
    // or scroll to.
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    // A marker value. It must still be there after the jump, which shows that a target without a
    // folder makes no scroll request of its own.
    model->sidebarExpansion().setScrollToFolderID(QStringLiteral("earlier"));
    manager->setSelectedLibrary(cardLibrary());
    model->selectFolder(cardLibrary(), folder(cardLibrary(), "Sub"));

    model->relatedSampleJump().navigateToSample(top->url());
    settle();
    EXPECT_EQ(manager->selectedLibrary(), samplesLibrary());
    // The Sub folder chosen in the card must not survive as the remembered one, so the reference
    // itself is checked and not just the folder it resolves to.
    EXPECT_FALSE(model->sidebarFolderSelection().reference());
    EXPECT_EQ(model->sidebarExpansion().scrollToFolderID(), "earlier");
    EXPECT_EQ(model->selection().inspectedSample(), top);

    // A path no sample has changes nothing.
    model->relatedSampleJump().navigateToSample(samplesRoot + "/missing.wav");
    EXPECT_FALSE(model->relatedSampleJump().isNavigatingProgrammatically());
    EXPECT_EQ(model->selection().inspectedSample(), top);
}

TEST_F(ContentViewStateTest, TheFirstLibraryHoldingThePathWins)
{
    // A library of a folder inside another: its samples have the same paths.
    QCoro::waitFor(manager->addCollection(samplesRoot + "/Drums"));
    // The fixture starts with two libraries, so the added one is at index 2. Its url is checked
    // before the test relies on that position.
    const SampleLibraryPtr inner = manager->libraries().at(2);
    ASSERT_EQ(inner->url(), samplesRoot + "/Drums");
    const SamplePtr snare = sample(inner, "snare.wav");
    manager->setSelectedLibrary(inner);

    // The inner library is selected and holds the path as well, yet the jump leaves it. Libraries
    // are searched in list order, and being selected gives no preference.
    model->relatedSampleJump().navigateToSample(snare->url());
    settle();
    EXPECT_EQ(manager->selectedLibrary(), samplesLibrary());
    EXPECT_EQ(model->selection().inspectedSample(), sample(samplesLibrary(), "Drums/snare.wav"));
}

TEST_F(ContentViewStateTest, FolderChoosersAskAndAddTheChosenFolder)
{
    QStringList asked;
    // The chooser reads this by reference, so one callback plays both parts: empty stands for a
    // cancelled dialog, and a path set later for a chosen folder.
    std::optional<QString> answer;
    model->libraryRequests().setFolderChooser([&](const QString& message, const QString& prompt) {
        asked << message + " | " + prompt;
        return answer;
    });
    model->libraryRequests().showAddCollectionPanel();
    model->libraryRequests().showSampleLibraryPanel();
    EXPECT_EQ(asked, (QStringList{"Select a folder containing audio samples | Add Library",
                                  "Select your master sample folder | Set Sample Library"}));
    // Gives a wrongly started task the chance to run. Without this the count of two would hold
    // even if cancelling did add a library later on.
    settle();
    EXPECT_EQ(manager->libraries().size(), 2) << "cancelled: nothing added";

    answer = makeFolder("More", {"m.wav"});
    model->libraryRequests().showAddCollectionPanel();
    EXPECT_EQ(manager->libraries().size(), 2) << "the task starts after the action returned";
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->libraries().size() == 3; }, 10000));
    EXPECT_FALSE(manager->libraries().at(2)->isMasterLibrary());

    // The second request differs from the first in the kind of library it makes: the collection
    // panel added an ordinary one, and this must add a master library.
    answer = makeFolder("Loops", {"l.wav"});
    model->libraryRequests().showSampleLibraryPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->libraries().size() == 4; }, 10000));
    EXPECT_TRUE(manager->libraries().at(3)->isMasterLibrary());
    // Adding a library starts a scan, which is waited out here so that it is over before the test
    // ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->libraries().at(3)->isScanning(); }, 10000));
}

TEST_F(ContentViewStateTest, ASampleDropOpensTheCopySheetUntilItCloses)
{
    const SamplePtr kick = sample(samplesLibrary(), "Drums/Kicks/Deep/kick.wav");
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    const SamplePtr a = sample(cardLibrary(), "a.wav");
    // Selects a sample that is not part of the drop. It tells the two sources of the sheet's
    // samples apart: first the dropped ids, later this selection.
    model->selection().setSelectedSampleIDs({top->id()});
    SidebarArguments sidebar = ScreenArguments(*model).sidebar();

    // Drops one sample of each library onto a folder of the card. The sheet keeps kick and leaves
    // out a.wav, which is a collection's sample.
    sidebar.onSamplesDrop(cardLibrary(), cardRoot + "/Sub", {a->id(), kick->id()});
    EXPECT_TRUE(model->sheets().showingCopyToLibrarySheet());
    CopyToLibrarySheetArguments sheet = ScreenArguments(*model).copyToLibrarySheet();
    EXPECT_EQ(sheet.samples, QList<SamplePtr>{kick}) << "a collection's samples are not offered";
    EXPECT_EQ(sheet.preselectedLibrary, cardLibrary());
    EXPECT_EQ(sheet.preselectedFolderURL, cardRoot + "/Sub");

    // Closing through the binding also forgets the drop target and the dropped ids. If they
    // stayed, the next sheet opened from the toolbar would offer the old drop again.
    sheet.isPresented.set(false);
    EXPECT_FALSE(model->sheets().dropTargetLibrary());
    EXPECT_FALSE(model->sheets().dropTargetFolderURL());
    EXPECT_TRUE(model->sheets().droppedSampleIDs().isEmpty());

    model->sheets().openCopyToLibrarySheet();
    // The arguments hold the samples found when they were built, so they are fetched anew for the
    // second sheet.
    sheet = ScreenArguments(*model).copyToLibrarySheet();
    EXPECT_EQ(sheet.samples, QList<SamplePtr>{top}) << "the selection, without preselection";
    EXPECT_FALSE(sheet.preselectedLibrary);

    ExportSheetArguments exporting = ScreenArguments(*model).exportSheet();
    EXPECT_EQ(exporting.collectionType, CollectionType(BuiltInModule::generic));
    // Compares addresses: the sheet must work with this window's own export manager and not with
    // another instance.
    EXPECT_EQ(exporting.exportManager, &model->exportManager());
}

TEST_F(ContentViewStateTest, ChoosingASidebarFolderClearsTheSelectionExceptDuringAJump)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr top = sample(library, "top.wav");
    SidebarArguments sidebar = ScreenArguments(*model).sidebar();
    model->selection().setSelectedSampleIDs({top->id()});
    model->selection().setInspectedSample(top);
    // Goes through the callback handed to the sidebar, since it is this choice by the user that
    // drops the sample selection along with the old folder.
    sidebar.onFolderSelect(library, folder(library, "Drums"));
    EXPECT_EQ(model->sidebarSelectedFolder(), folder(library, "Drums"));
    EXPECT_TRUE(model->selection().selectedSampleIDs().isEmpty());
    EXPECT_FALSE(model->selection().inspectedSample());

    // The jump has not been settled when the sidebar reports a folder, so its sample is still to
    // come. The folder chosen last stays, and the jump's sample ends up selected all the same.
    model->relatedSampleJump().navigateToSample(top->url());
    sidebar.onFolderSelect(library, folder(library, "Empty"));
    settle();
    EXPECT_EQ(model->sidebarSelectedFolder(), folder(library, "Empty"));
    EXPECT_EQ(model->selection().selectedSampleIDs(), QSet<QUuid>{top->id()});
}

TEST_F(ContentViewStateTest, ARenamedSampleStaysInThePlayerAndTheInspector)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr top = sample(library, "top.wav");
    const SamplePtr snare = sample(library, "Drums/snare.wav");
    AudioPlayer& player = model->audioPlayer();
    // Puts the sample in the three places that can hold on to it. After the rename the player and
    // the inspector move to the new record, while the id selection is emptied.
    player.showSample(top);
    model->selection().setInspectedSample(top);
    model->selection().setSelectedSampleIDs({top->id()});
    BrowserArguments browser = ScreenArguments(*model).browser();

    // Uses the actions given to the browser and not the manager directly, because the window has
    // to learn of the rename to move its player and inspector along.
    QCoro::waitFor(browser.libraryActions->renameItem(top->url(), samplesRoot + "/renamed.wav", library));
    const SamplePtr renamed = sample(library, "renamed.wav");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(model->shownSample().sample(), renamed);
    EXPECT_EQ(player.displayedSample(), renamed);
    EXPECT_EQ(model->selection().inspectedSample(), renamed);
    EXPECT_TRUE(model->selection().selectedSampleIDs().isEmpty()) << "its old record is listed no more";

    // A folder, or a sample neither shows: nothing follows.
    player.showSample(snare);
    QCoro::waitFor(browser.libraryActions->renameItem(samplesRoot + "/Empty", samplesRoot + "/Vacant", library));
    QCoro::waitFor(browser.libraryActions->renameItem(samplesRoot + "/Drums/Kicks/Deep/kick2.wav",
                                                      samplesRoot + "/Drums/Kicks/Deep/k2.wav", library));
    EXPECT_EQ(player.displayedSample(), snare);
    EXPECT_EQ(model->selection().inspectedSample(), renamed);
}

TEST_F(ContentViewStateTest, TheShownSampleIsTheWindowsAndThePlayerFollowsIt)
{
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    const SamplePtr snare = sample(samplesLibrary(), "Drums/snare.wav");
    AudioPlayer& player = model->audioPlayer();
    BrowserArguments browser = ScreenArguments(*model).browser();
    QList<SamplePtr> heard; // what the player showed at each notice
    // Reads the player inside the notice. An announcement sent before the player had moved would
    // record the old sample, and a doubled one would record an extra entry.
    browser.shownSample.onChange(model.get(), [&] { heard << player.displayedSample(); });

    browser.shownSample.set(top);
    EXPECT_EQ(model->shownSample().sample(), top);
    EXPECT_EQ(heard, QList<SamplePtr>{top}) << "announced once, with the player already on it";

    // Chosen again: the player rewinds, and nothing changed for those who follow it.
    player.setPendingStartPosition(0.5);
    // Setting the same sample again drops the pending start position of 0.5 but sends no notice,
    // so the list still has one entry.
    browser.shownSample.set(top);
    EXPECT_FALSE(player.pendingStartPosition());
    EXPECT_EQ(heard.size(), 1);

    // A sample the player plays by itself (the inspector's player, the space bar) is shown.
    player.play(snare, 0);
    // The link works in the other direction too: playing snare directly on the player makes it the
    // window's shown sample, with one more notice.
    EXPECT_EQ(browser.shownSample.value(), snare);
    EXPECT_EQ(heard, (QList<SamplePtr>{top, snare}));
    player.stop();
}

// Runs the real actions against files on disk, where each step uses the result of the one before:
// a file is imported, moved into a new folder, and that folder is then moved as a whole.
TEST_F(ContentViewStateTest, TheBrowsersLibraryActionsReachTheManager)
{
    const SampleLibraryPtr library = samplesLibrary();
    const SamplePtr top = sample(library, "top.wav");
    BrowserArguments browser = ScreenArguments(*model).browser();
    LibraryActions& actions = *browser.libraryActions;

    actions.toggleIgnored(top);
    EXPECT_TRUE(top->isIgnored()) << "at once, without a task";

    // An import never overwrites a file of the same name.
    const QString outside = makeFolder("Outside", {"top.wav", "new.wav"});
    QFile existing(samplesRoot + "/top.wav");
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    const QByteArray before = existing.readAll();
    existing.close();
    // The outside top.wav gets 64 extra bytes, so its content must differ from the library's file.
    // With equal files an overwrite would go unnoticed.
    QFile replacement(outside + "/top.wav");
    ASSERT_TRUE(replacement.open(QIODevice::Append));
    replacement.write(QByteArray(64, '\0'));
    replacement.close();
    // No destination folder is named, so the import lands in the library's root. One of the two
    // names is already taken there, and new.wav must still arrive.
    QCoro::waitFor(actions.importFiles({outside + "/top.wav", outside + "/new.wav"}, library, std::nullopt));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), before);
    EXPECT_TRUE(sample(library, "new.wav"));

    QCoro::waitFor(actions.createFolder(samplesRoot + "/Drums", "Toms", library));
    EXPECT_TRUE(QFileInfo(samplesRoot + "/Drums/Toms").isDir());
    QCoro::waitFor(actions.moveSamples({sample(library, "new.wav")}, samplesRoot + "/Drums/Toms", library));
    EXPECT_TRUE(QFileInfo::exists(samplesRoot + "/Drums/Toms/new.wav"));
    QCoro::waitFor(actions.moveFolder(samplesRoot + "/Drums/Toms", samplesRoot + "/Empty", library));
    EXPECT_TRUE(QFileInfo::exists(samplesRoot + "/Empty/Toms/new.wav"));
    EXPECT_TRUE(manager->canUndo()) << "each asks for an undo step";
}

TEST_F(ContentViewStateTest, TheScreensRequestsReachTheLibraryActions)
{
    // Records each request as a line of text instead of carrying it out, so the test can compare
    // what was asked and in which order.
    auto actions = std::make_shared<RecordingLibraryActions>();
    // A second window state on the same manager, built with the recorder. The fixture's own model
    // takes no part in this test.
    ContentViewState window(*manager, outputs.factory(), actions);
    window.libraryRequests().setFolderChooser([&](const QString&, const QString&) { return cardRoot; });
    manager->setSelectedLibrary(samplesLibrary());
    const BrowserArguments browser = ScreenArguments(window).browser();
    const SidebarArguments sidebar = ScreenArguments(window).sidebar();
    EXPECT_EQ(browser.libraryActions, actions) << "the screens ask the window's own actions";
    EXPECT_EQ(sidebar.libraryActions, actions);

    // What the choosers and the toolbar ask starts after the request returned.
    sidebar.onAddLibrary();
    sidebar.onAddMasterLibrary();
    window.refresh();
    // Still empty right after three requests, as they are queued. Once settled they appear in the
    // order they were made.
    EXPECT_TRUE(actions->calls.isEmpty());
    settle();
    const QStringList expected{
        "add collection " + cardRoot,
        "add sample library " + cardRoot,
        "rescan Samples",
    };
    EXPECT_EQ(actions->calls, expected);

    // The sidebar's row commands ask them too; a new type's rescan starts after the command.
    actions->calls.clear();
    const qsizetype libraries = manager->libraries().size();
    LibrarySidebarState rows(ScreenArguments(window).sidebar());
    LibraryRowCommands& commands = rows.rowCommands();
    commands.setAsSampleLibrary(cardLibrary());
    commands.chooseColor(cardLibrary(), "red");
    // Called third but expected last: the other row commands reach the actions at once, while the
    // rescan that comes with a new type is put off until events are handled.
    commands.chooseCollectionType(cardLibrary(), CollectionType(BuiltInModule::octatrack));
    commands.unsetAsSampleLibrary(cardLibrary());
    commands.removeLibrary(cardLibrary());
    settle();
    EXPECT_EQ(actions->calls, (QStringList{"set sample library Card", "set color Card red", "unset sample library Card",
                                           "remove Card",
                                           "set type Card " + CollectionType(BuiltInModule::octatrack).displayName()}));
    EXPECT_EQ(manager->libraries().size(), libraries) << "nothing reached the manager";

    // With no library shown, a refresh asks nothing.
    actions->calls.clear();
    manager->setSelectedLibrary(nullptr);
    window.refresh();
    settle();
    EXPECT_TRUE(actions->calls.isEmpty()) << actions->calls.join(u'\n').toStdString();
}

TEST_F(ContentViewStateTest, CountsCoverEveryEntryAndTellCaseApart)
{
    MetadataStore& store = MetadataStore::shared();
    // Builds an entry from tags and an optional rating, leaving the other metadata fields at their
    // defaults.
    const auto entry = [](QList<QString> tags, std::optional<qint64> rating) {
        SampleMetadata metadata;
        metadata.tags = std::move(tags);
        metadata.rating = rating;
        return metadata;
    };
    store.updateMetadata(entry({"Kick", "dark"}, 5), samplesRoot + "/top.wav");
    store.updateMetadata(entry({"kick"}, 3), samplesRoot + "/Drums/snare.wav");
    // This path lies in neither library, yet its entry counts. It lifts "dark" and "kick" to two
    // each and the rating 5 to two, while "Kick" with a capital stays at one.
    store.updateMetadata(entry({"kick", "dark"}, 5), "/elsewhere/gone.wav");
    store.setPitchNote("C", samplesRoot + "/top.wav");
    store.setPitchNote("C", samplesRoot + "/Drums/snare.wav");
    store.setPitchNote("A#", cardRoot + "/a.wav");

    QSignalSpy pitches(&model->filterCounts(), &FilterCounts::pitchCountsChanged);
    // One notice after the whole batch of writes, which has to give a single pitch change signal
    // however many notes were set.
    NotificationCenter::shared().postMetadataDidChange();
    finishCounts();
    EXPECT_EQ(model->filterCounts().availableTags(), (QList<QString>{"Kick", "dark", "kick"}));
    EXPECT_EQ(model->filterCounts().tagCounts(),
              (QHash<QString, int>{{"Kick", 1}, {"dark", 2}, {"kick", 2}}));
    // Ratings are listed from high to low, whereas the tags above are sorted with capitals before
    // small letters.
    EXPECT_EQ(model->filterCounts().availableRatings(), (QList<qint64>{5, 3}));
    EXPECT_EQ(model->filterCounts().ratingCounts(), (QHash<qint64, int>{{5, 2}, {3, 1}}));
    EXPECT_EQ(model->filterCounts().pitchCounts(), (QHash<QString, int>{{"C", 2}, {"A#", 1}}));
    EXPECT_EQ(pitches.size(), 1);

    // Ratings without tags.
    store.clearAll();
    // An entry with a rating but no tags. The recount has to empty the earlier tag lists and still
    // publish the rating, so finding no tags must not end it early.
    store.updateMetadata(entry({}, 2), samplesRoot + "/top.wav");
    NotificationCenter::shared().postMetadataDidChange();
    finishCounts();
    EXPECT_TRUE(model->filterCounts().availableTags().isEmpty());
    EXPECT_TRUE(model->filterCounts().tagCounts().isEmpty());
    EXPECT_EQ(model->filterCounts().ratingCounts(), (QHash<qint64, int>{{2, 1}}));
}

TEST_F(ContentViewStateTest, PitchesAreRecountedWhenTheLastSampleLibraryScanEnds)
{
    QCoro::waitFor(manager->addSampleLibrary(makeFolder("Loops", {"l.wav"})));
    const SampleLibraryPtr loops = manager->libraries().at(2);
    // Lets the new library's background analysis end and empties the store, so that what the spy
    // hears later stems from the scan flags set below.
    ASSERT_TRUE(managertest::waitUntil([this] { return !manager->analysisScheduler().backgroundAnalysisTask(); }));
    MetadataStore::shared().clearAll();
    finishCounts();
    QSignalSpy recounts(&model->filterCounts(), &FilterCounts::pitchCountsChanged);
    MetadataStore::shared().setPitchNote("E", samplesRoot + "/top.wav");

    samplesLibrary()->setIsScanning(true);
    loops->setIsScanning(true);
    cardLibrary()->setIsScanning(true);
    // The first sample library is done but Loops is not, so there is no recount yet. The note "E"
    // was stored without a notice and must not show up on its own.
    samplesLibrary()->setIsScanning(false);
    finishCounts();
    EXPECT_TRUE(recounts.isEmpty()) << "one sample library still scans";
    // Now no sample library is scanning and the count runs, although the card still is: a
    // collection does not hold it back.
    loops->setIsScanning(false);
    finishCounts();
    EXPECT_EQ(model->filterCounts().pitchCounts(), (QHash<QString, int>{{"E", 1}}));
    // Changes the stored note without a notice. If the end of the card's scan caused a recount the
    // result would be "F", so the old "E" proves that there was none.
    MetadataStore::shared().setPitchNote("F", samplesRoot + "/top.wav");
    cardLibrary()->setIsScanning(false);
    finishCounts();
    EXPECT_EQ(model->filterCounts().pitchCounts(), (QHash<QString, int>{{"E", 1}}))
        << "a collection's scan counts nothing";
}

TEST_F(ContentViewStateTest, ExpansionIsStoredAtEachChangeAndRestored)
{
    UserDefaults& defaults = UserDefaults::standard();
    model->sidebarExpansion().setExpandedLibraryPaths({samplesRoot});
    model->sidebarExpansion().setExpandedFolders({samplesRoot + "/Drums", "/gone"});
    // Reads the raw stored bytes as a JSON array, past the state object. A missing key and an
    // empty array both come back as an empty list.
    const auto stored = [&](const QString& key) {
        const std::optional<QByteArray> bytes = defaults.data(key);
        return bytes ? QJsonDocument::fromJson(*bytes).array().toVariantList() : QVariantList{};
    };
    EXPECT_EQ(stored("sidebarExpandedLibraryPaths"), QVariantList{samplesRoot});
    // Checks the number of entries and not their order, since they come from a set.
    EXPECT_EQ(stored("sidebarExpandedFolders").size(), 2);

    // A new window state on the same defaults stands in for the next start. It loads when its
    // content appears, and "/gone" is restored too: paths are not checked against the tree.
    ContentViewState another(*manager, outputs.factory());
    another.contentAppeared();
    EXPECT_EQ(another.sidebarExpansion().expandedLibraryPaths(), QSet<QString>{samplesRoot});
    EXPECT_EQ(another.sidebarExpansion().expandedFolders(), (QSet<QString>{samplesRoot + "/Drums", "/gone"}));

    // An undecodable value leaves the set as it is, until the first change overwrites it.
    defaults.setData("sidebarExpandedFolders", R"(["a", 3])");
    defaults.setData("sidebarExpandedLibraryPaths", "not json");
    ContentViewState third(*manager, outputs.factory());
    third.sidebarExpansion().loadExpandedState();
    EXPECT_TRUE(third.sidebarExpansion().expandedFolders().isEmpty());
    EXPECT_TRUE(third.sidebarExpansion().expandedLibraryPaths().isEmpty());
    // The first change after a failed load writes the full set and replaces the undecodable value,
    // so the bad data does not stick.
    third.sidebarExpansion().setExpandedFolders({"/x"});
    EXPECT_EQ(stored("sidebarExpandedFolders"), QVariantList{"/x"});
}

} // namespace content_view_model_test
