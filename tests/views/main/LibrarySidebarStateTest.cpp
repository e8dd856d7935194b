/*
 * Checks the sidebar's state by changing the things it is built from (libraries, templates,
 * expansion, layout and stored preferences) and reading its two lists back, mostly as plain text.
 * A fixture supplies the model, the library manager and a small folder tree, and one sidebar state
 * is built on them for each test; some tests build another one with their own callbacks or to see
 * what was stored. Row and count changes reach the sidebar's signals through the event loop, so
 * tests attach their spies before the change and then wait, settle or process events before
 * judging what was emitted. Reading the rows needs no such wait. Templates and user defaults are
 * reached through shared objects, so tests read and write them outside the sidebar as well.
 */
#include "views/main/sidebar/LibrarySidebarState.h"

#include "SidebarFixture.h"
#include "model/templates/PresetManager.h"
#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "views/common/FakeLibraryActions.h"
#include "views/browser/SampleBrowserState.h"
#include "views/main/sidebar/LibraryRowMenu.h"
#include "views/main/sidebar/SidebarListModel.h"
#include "views/main/state/ScreenArguments.h"
#include "support/WalkedCounts.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>

namespace library_sidebar_model_test {

namespace {

using namespace mainwindowtest;
using List = LibrarySidebarState::List;
using Kind = SidebarRow::Kind;

// Holds the sidebar under test and turns rows and menus into text, so that a whole list can be
// compared in one expectation and a failure prints both versions.
class LibrarySidebarStateTest : public SidebarFixture {
protected:
    std::unique_ptr<LibrarySidebarState> sidebar;
    // Filled by the reveal handler that makeSidebar installs, in the order of the calls, so a menu
    // action can be checked without opening a file manager.
    QList<QString> revealed;

    void SetUp() override
    {
        // The base set-up must come first, because makeSidebar dereferences the model.
        SidebarFixture::SetUp();
        sidebar = makeSidebar();
    }

    void TearDown() override
    {
        // The sidebar is built on the fixture's model, so it is destroyed before the base class
        // takes its own state down.
        sidebar.reset();
        SidebarFixture::TearDown();
    }

    // Builds a fresh state from the current model. Tests call it a second time to see what a later
    // sidebar reads back from the user defaults.
    std::unique_ptr<LibrarySidebarState> makeSidebar()
    {
        auto made = std::make_unique<LibrarySidebarState>(ScreenArguments(*model).sidebar());
        // The handler captures the fixture, so a state made here must not outlive the test that
        // made it.
        made->rowCommands().setRevealFolder([this](const QString& folder) { revealed << folder; });
        return made;
    }

    // A list as text: "#Section", "Library", "  Folder" (two spaces a level).
    QStringList shown(List list) const
    {
        QStringList out;
        for (const SidebarRow& row : sidebar->rows(list)) {
            switch (row.kind) {
            case Kind::sectionHeader: out << "#" + row.title + (row.isCollapsed ? " (collapsed)" : ""); break;
            case Kind::library: out << row.library->name(); break;
            // Level 0 gets two spaces and level 1 gets four, which keeps top folders apart from
            // the library name, written without indent: "Samples", "  Drums", "    Kicks".
            case Kind::folder: out << QString(2 * (row.folder.indentLevel + 1), u' ') + row.folder.folder->name(); break;
            }
        }
        return out;
    }

    // Returns a reference into the sidebar's own rows, so copy whatever has to be compared across
    // a later change. A missing key marks the test as failed but lets it run on with an empty row.
    const SidebarRow& rowOf(List list, const QString& key) const
    {
        for (const SidebarRow& row : sidebar->rows(list))
            if (row.key() == key)
                return row;
        // Static, so that the reference handed back for a missing row stays valid after the
        // return.
        static const SidebarRow none;
        ADD_FAILURE() << "no row " << key.toStdString();
        return none;
    }

    // The menu's entries as text: "-" for a separator, "[x]" for a checked one, "Title >" with
    // the submenu's entries indented under it.
    static QStringList entries(const QMenu& menu, const QString& indent = {})
    {
        QStringList out;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) {
                out << indent + "-";
                continue;
            }
            // The check mark comes before the submenu arrow. Submenus are walked recursively with
            // two more spaces, so a checked module reads "  Octatrack [x]" below "Set Collection
            // Type >".
            out << indent + action->text() + (action->isChecked() ? " [x]" : "") + (action->menu() ? " >" : "");
            if (action->menu())
                out << entries(*action->menu(), indent + "  ");
        }
        return out;
    }

    // Searches depth first for an exact text: a submenu is looked through right after its own
    // title and before the entries that follow it. The first match wins, and null means that no
    // level has the text.
    static QAction* find(const QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == text)
                return action;
            if (action->menu())
                if (QAction* inner = find(*action->menu(), text))
                    return inner;
        }
        return nullptr;
    }
};

} // namespace

// Sections follow an order of their own, not the order in which types were given: moving Reels to
// Multigrain puts its section ahead of Octatrack, and the custom one comes last.
TEST_F(LibrarySidebarStateTest, ListsSampleLibrariesAndOneSectionPerCollectionTypeInUse)
{
    EXPECT_EQ(shown(List::samples), (QStringList{"#Samples", "Samples"}));
    EXPECT_EQ(shown(List::collections), (QStringList{"#Morphagene", "Reels", "#Octatrack", "Kit", "Pads"}))
        << "Generic Card is listed nowhere";

    // A custom template's section comes after the built-in ones; once its template is gone,
    // the collection is listed nowhere.
    CustomPreset preset;
    preset.id = "my-kit";
    preset.name = "My Kit";
    preset.icon = "guitars.fill";
    preset.color = "black";
    PresetManager::shared().setCustomPresets({preset});
    // The type refers to the template by its id, while the section header shows the template's
    // name, "My Kit".
    library("Card")->setCollectionType(CollectionType::custom("my-kit"));
    library("Reels")->setCollectionType(BuiltInModule::multigrain);
    EXPECT_EQ(shown(List::collections),
              (QStringList{"#Multigrain", "Reels", "#Octatrack", "Kit", "Pads", "#My Kit", "Card"}));
    // Only the template list changes here. Card is not touched, yet its row goes together with the
    // section.
    PresetManager::shared().setCustomPresets({});
    EXPECT_EQ(shown(List::collections), (QStringList{"#Multigrain", "Reels", "#Octatrack", "Kit", "Pads"}));

    // Once the library is unset, the whole area goes, including the "#Samples" header that a
    // merely collapsed section would keep.
    manager->unsetAsSampleLibrary(samplesLibrary());
    EXPECT_FALSE(sidebar->showsSampleLibraryArea());
    EXPECT_TRUE(sidebar->rows(List::samples).isEmpty()) << "no section without a sample library";
}

TEST_F(LibrarySidebarStateTest, ExpandedLibrariesShowTheirVisibleFoldersWithCounts)
{
    const SampleLibraryPtr samples = samplesLibrary();
    // Opens the library and Drums but not Kicks, so Kicks is listed while the Deep folder inside
    // it is not. Sample files such as top.wav get no row.
    expand(samples, {"Drums"});
    EXPECT_EQ(shown(List::samples), (QStringList{"#Samples", "Samples", "  Drums", "    Kicks", "  Empty"}));
    const SidebarRow& drums = rowOf(List::samples, keyOf(samples, "Drums"));
    EXPECT_TRUE(drums.folder.hasSubfolders);
    EXPECT_EQ(drums.folder.stats, walkedCounts(folder(samples, "Drums")));
    // A folder counts its whole subtree: two samples lie in Drums/Kicks/Deep and one more in Drums
    // outside Kicks. Adding up the four statuses makes the total independent of how far analysis
    // has come.
    EXPECT_EQ(drums.folder.stats.valid + drums.folder.stats.pending + drums.folder.stats.invalid
                  + drums.folder.stats.needsConversion,
              3);

    // Collapsing the section leaves its header alone.
    sidebar->layoutState().toggleSection(SidebarLayoutState::samplesSectionKey);
    EXPECT_EQ(shown(List::samples), (QStringList{"#Samples (collapsed)"}));
    // The samples section has a flag of its own in the defaults; collapsed collection sections are
    // stored as a list under another key.
    EXPECT_EQ(UserDefaults::standard().boolean("sidebarMasterSectionCollapsed"), true);
}

// A library's first expansion (a jump's) would count its whole tree at once: while the loop is
// idle the libraries not expanded are counted ahead, and the rows then read those counts.
TEST_F(LibrarySidebarStateTest, FoldersOfLibrariesNotExpandedAreCountedAheadWhileIdle)
{
    const SampleLibraryPtr samples = samplesLibrary();
    const SampleLibraryPtr kit = library("Kit");
    // Both libraries start without kept folder counts, so whatever is kept later was counted
    // during this test.
    samples->counts().forgetFolders();
    kit->counts().forgetFolders();
    // Expanding Kit gives the sidebar a reason to rebuild while Samples stays collapsed, which
    // makes Samples a library to be counted ahead.
    expand(kit);
    EXPECT_FALSE(samples->counts().isKept(*folder(samples, "Drums"))) << "not within the turn that rebuilt";
    // A top folder per turn: the last one is counted last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples->counts().isKept(*folder(samples, "Empty")); }, 5000));
    EXPECT_TRUE(samples->counts().isKept(*folder(samples, "Drums")));
    // Deep lies two levels below a top folder, so this shows that counting Drums keeps the counts
    // of its descendants too.
    EXPECT_TRUE(samples->counts().isKept(*folder(samples, "Drums/Kicks/Deep")));

    expand(samples, {"Drums"});
    EXPECT_EQ(rowOf(List::samples, keyOf(samples, "Drums")).folder.stats, walkedCounts(folder(samples, "Drums")));
    EXPECT_EQ(rowOf(List::samples, keyOf(samples, "Drums/Kicks")).folder.stats,
              walkedCounts(folder(samples, "Drums/Kicks")));
}

// A rescan rebuilds the tree with nodes of the same ids, which no list hears of: the rows must
// still end up on the library's current nodes.
TEST_F(LibrarySidebarStateTest, RowsFollowARescanThatRebuiltTheSameTree)
{
    const SampleLibraryPtr samples = samplesLibrary();
    expand(samples, {"Drums"});
    // The old node is kept for comparison by pointer: ids are the same after a rescan, so only the
    // pointer tells which tree a row belongs to.
    const FileSystemItemPtr before = folder(samples, "Drums");
    QCoro::waitFor(manager->scanLibrary(samples, false));
    const FileSystemItemPtr after = folder(samples, "Drums");
    ASSERT_NE(before, after) << "the scan made new nodes";
    for (const SidebarRow& row : sidebar->rows(List::samples)) {
        // The id finds the row and the pointer then proves that it holds the new node.
        if (row.kind == Kind::folder && row.folder.folder->id() == after->id()) {
            EXPECT_EQ(row.folder.folder, after);
        }
    }

    // A folder made inside the new tree, after rebuilds that only changed the expansion.
    expand(samples, {"Drums/Kicks"});
    // Fills exists in the rebuilt tree alone, so rows still resting on the old nodes would not
    // list it. It appears ahead of Kicks, whose expansion now shows Deep as well.
    QCoro::waitFor(manager->createFolder(samplesRoot + "/Drums", "Fills", samples, false));
    EXPECT_EQ(shown(List::samples),
              (QStringList{"#Samples", "Samples", "  Drums", "    Fills", "    Kicks", "      Deep", "  Empty"}));
}

TEST_F(LibrarySidebarStateTest, CountsFollowAnalysisOfSamples)
{
    const SampleLibraryPtr samples = samplesLibrary();
    expand(samples);
    const SamplePtr top = sample(samples, "top.wav");
    // Returns a copy, so the counts taken before a change can be set against those read after it.
    const auto counts = [&] { return rowOf(List::samples, keyOf(samples)).counts; };
    QSignalSpy recounted(sidebar.get(), &LibrarySidebarState::rowCountsChanged);

    // A sample rate of 22050 where 44100 is wanted is an issue that conversion can mend, so once
    // analyzed the sample counts under needsConversion and not under invalid.
    top->setValidation(SampleValidation({ValidationIssue::wrongSampleRate(22050, 44100)}));
    top->setIsAnalyzed(true);
    // The spy's wait succeeds only on a signal emitted after the wait has begun, so this also
    // shows that the update does not come within the setters themselves.
    ASSERT_TRUE(recounted.wait(5000)) << "sample changes are gathered into one update";
    const StatusCounts before = counts();
    EXPECT_EQ(before.needsConversion, 1);

    // An ignored sample leaves needsConversion, which falls from 1 to 0, without being added to
    // valid.
    top->setIsIgnored(true);
    ASSERT_TRUE(recounted.wait(5000));
    EXPECT_EQ(counts().needsConversion, 0);
    EXPECT_EQ(counts().valid, before.valid);
    // Three of the four numbers are compared with the library's own totals; pending has to stay
    // what it was before the sample was ignored.
    EXPECT_EQ(counts(), (StatusCounts{samples->validCount(), samples->needsConversionCount(), samples->invalidCount(),
                                     before.pending}));
}

// The library's counts are the only ones: a sample's change reads the same in the browser's
// folder rows at once, and in the sidebar's once its changes are gathered, where only the rows
// above the sample are told; the others and the rows themselves stay.
TEST_F(LibrarySidebarStateTest, ASamplesChangeReadsAlikeEverywhereAndTellsOnlyTheRowsAboveIt)
{
    const SampleLibraryPtr samples = samplesLibrary();
    // Both levels are opened so that Deep, the folder that directly holds the sample, has a row
    // that can be told of the change.
    expand(samples, {"Drums", "Drums/Kicks"});
    SampleBrowserState browser(ScreenArguments(*model).browser());
    SidebarListModel list(sidebar.get(), List::samples);
    // Lets the rebuild caused by the expansion finish before the spies are attached, since the
    // zero counts expected below must concern the sample's change alone.
    settle();
    ASSERT_EQ(browser.library(), samples);
    // The folders that contain kick.wav, from the outermost to the innermost.
    const QStringList above{"Drums", "Drums/Kicks", "Drums/Kicks/Deep"};
    for (const QString& relative : above)
        EXPECT_EQ(browser.statusCounts(*folder(samples, relative)), walkedCounts(folder(samples, relative)));

    QSignalSpy told(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy rebuilt(sidebar.get(), &LibrarySidebarState::rowsChanged);
    QSignalSpy recounted(sidebar.get(), &LibrarySidebarState::rowCountsChanged);
    const SamplePtr kick = sample(samples, "Drums/Kicks/Deep/kick.wav");
    ASSERT_FALSE(kick->isIgnored());
    kick->setIsIgnored(true);
    // No event loop has run since the sample changed, so the browser must already read the new
    // counts here, while the sidebar is told later.
    for (const QString& relative : above)
        EXPECT_EQ(browser.statusCounts(*folder(samples, relative)), walkedCounts(folder(samples, relative)))
            << relative.toStdString() << ", read before the next turn";

    ASSERT_TRUE(recounted.wait(5000));
    // Gives further notifications time to arrive, so that a stray reset or rebuild would show up
    // in the spies.
    settle();
    QSet<QString> toldKeys;
    // Each dataChanged signal carries its first and last index, both inclusive. Ranges are spread
    // into row keys and gathered in a set, so it does not matter whether neighbouring rows were
    // told together or one by one.
    for (const QList<QVariant>& arguments : told)
        for (int row = arguments[0].toModelIndex().row(); row <= arguments[1].toModelIndex().row(); ++row)
            toldKeys.insert(list.row(row).key());
    // The library and its three folders above the sample are named. Empty is a row of the same
    // list and must not be among them.
    EXPECT_EQ(toldKeys, (QSet<QString>{keyOf(samples), keyOf(samples, "Drums"), keyOf(samples, "Drums/Kicks"),
                                       keyOf(samples, "Drums/Kicks/Deep")}));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(rebuilt.count(), 0);
    for (const QString& relative : above) {
        // Looked up through the list model rather than the sidebar, to show that the model hands
        // out the new counts without having been reset.
        const SidebarRow& row = list.row(list.rowOfKey(keyOf(samples, relative)));
        EXPECT_EQ(row.folder.stats, walkedCounts(folder(samples, relative))) << relative.toStdString();
        EXPECT_EQ(row.folder.stats, browser.statusCounts(*folder(samples, relative))) << relative.toStdString();
    }
    EXPECT_EQ(list.row(list.rowOfKey(keyOf(samples))).counts, walkedCounts(samples->samples()));
}

TEST_F(LibrarySidebarStateTest, ALibrarysChangesOfOneTurnRebuildTheRowsOnceAndReadsAreNeverStale)
{
    const SampleLibraryPtr samples = samplesLibrary();
    expand(samples);
    QSignalSpy rebuilt(sidebar.get(), &LibrarySidebarState::rowsChanged);
    const QList<FileSystemItemPtr> before = samples->rootItems();
    FileSystemItemPtr added = FileSystemItem::create(samplesRoot + "/Added", true);
    // Gives the new folder a child list that is present but empty.
    added->setChildren(QList<FileSystemItemPtr>{});

    // As a drop lands: the samples, then the tree.
    samples->setSamples(samples->samples());
    // The second change within the same turn. Together with setSamples it must lead to one
    // rebuild, not two.
    samples->setRootItems(before + QList<FileSystemItemPtr>{added});
    EXPECT_EQ(rebuilt.count(), 0);
    QCoreApplication::processEvents();
    // The second pass gives a rebuild queued during the first one a chance to run, so a count of 1
    // means that the changes really were merged.
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_TRUE(shown(List::samples).contains("  Added"));

    // Read before the turn ends, the rows are already the new ones, and are not rebuilt again.
    samples->setRootItems(before);
    // Reading the rows carries out the pending rebuild at once, which raises the count to 2. The
    // event loop then finds nothing left to do, so the count stays there.
    EXPECT_FALSE(shown(List::samples).contains("  Added"));
    EXPECT_EQ(rebuilt.count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 2);
}

// A move deep in the tree, and a rescan of one deep folder, change only the folders they touch,
// which tell their library: the sidebar's counts and the browser's rows follow.
TEST_F(LibrarySidebarStateTest, AMoveInsideADeepFolderUpdatesTheSidebarsCountsAndTheBrowsersRows)
{
    const SampleLibraryPtr samples = samplesLibrary();
    expand(samples, {"Drums", "Drums/Kicks"});
    SampleBrowserState browser(ScreenArguments(*model).browser());
    // The browser lists the contents of the chosen folder, so its rows start at Deep with depth 0
    // and do not include Kicks itself.
    model->selectFolder(samples, folder(samples, "Drums/Kicks"));
    browser.rowList().setExpandedFolderIDs({samplesRoot + "/Drums/Kicks/Deep"});
    settle();
    // Adds up all four statuses, so a sample that passes from pending to another status during the
    // test does not change the total.
    const auto total = [&](const QString& relative) {
        const StatusCounts counts = rowOf(List::samples, keyOf(samples, relative)).folder.stats;
        return counts.valid + counts.needsConversion + counts.invalid + counts.pending;
    };
    const auto browserRows = [&] {
        QStringList out;
        // Cuts the root and the slash after it from each path and indents by depth, giving for
        // example "  Drums/Kicks/Deep/kick.wav" for a file inside the expanded folder.
        for (const BrowserRow& row : browser.rowList().rows())
            out << QString(row.depth * 2, u' ') + row.url().mid(samplesRoot.size() + 1);
        return out;
    };
    ASSERT_EQ(browserRows(), (QStringList{"Drums/Kicks/Deep", "  Drums/Kicks/Deep/kick.wav",
                                          "  Drums/Kicks/Deep/kick2.wav"}));
    EXPECT_EQ(total("Drums/Kicks/Deep"), 2);

    // Moves a sample up by one level: Deep falls from 2 to 1, while Kicks stays at 2 and Drums at
    // 3 because the file is still inside both.
    QCoro::waitFor(manager->moveSamples({sample(samples, "Drums/Kicks/Deep/kick2.wav")}, samplesRoot + "/Drums/Kicks",
                                        samples, false));
    settle();
    EXPECT_EQ(total("Drums/Kicks/Deep"), 1);
    EXPECT_EQ(total("Drums/Kicks"), 2);
    EXPECT_EQ(total("Drums"), 3);
    EXPECT_EQ(browserRows(), (QStringList{"Drums/Kicks/Deep", "  Drums/Kicks/Deep/kick.wav", "Drums/Kicks/kick2.wav"}));

    // A rescan of the deep folder alone: new children, no other change to the library.
    const FileSystemItemPtr deep = folder(samples, "Drums/Kicks/Deep");
    const SamplePtr found = Sample::create(samplesRoot + "/Drums/Kicks/Deep/found.wav", samplesRoot);
    // Only Deep is given new children; the library's sample list is left alone. The counts of the
    // folders above must still follow: Deep goes from 1 to 2 and Drums from 3 to 4.
    deep->setChildren(*deep->children() + QList<FileSystemItemPtr>{FileSystemItem::create(found)});
    settle();
    EXPECT_EQ(total("Drums/Kicks/Deep"), 2);
    EXPECT_EQ(total("Drums"), 4);
    EXPECT_EQ(browserRows(), (QStringList{"Drums/Kicks/Deep", "  Drums/Kicks/Deep/kick.wav", "  Drums/Kicks/Deep/found.wav",
                                          "Drums/Kicks/kick2.wav"}));
}

// Until the divider has been dragged, the height is 68 with nothing to unfold, otherwise up to 200
// as long as 140 remains for the rest. A finished drag replaces this with the stored height, still
// limited by the space.
TEST_F(LibrarySidebarStateTest, SampleLibraryListHeightFollowsTheDividerRules)
{
    const SampleLibraryPtr samples = samplesLibrary();
    EXPECT_EQ(sidebar->sampleListHeight(300), 68) << "nothing expanded";
    expand(samples);
    EXPECT_EQ(sidebar->sampleListHeight(300), 160) << "min(200, 300 - 140)";
    EXPECT_EQ(sidebar->sampleListHeight(1000), 200);
    // 100 - 140 would be -40, which is raised to 0.
    EXPECT_EQ(sidebar->sampleListHeight(100), 0) << "never negative";
    // A collapsed section counts like nothing expanded, although the library itself remains marked
    // as expanded.
    sidebar->layoutState().setMasterSectionCollapsed(true);
    EXPECT_EQ(sidebar->sampleListHeight(300), 68);
    sidebar->layoutState().setMasterSectionCollapsed(false);

    // A sample library without folders at its top keeps the list at 68.
    model->sidebarExpansion().setExpandedLibraryPaths({});
    const QString flat = makeFolder("Flat", {"x.wav"});
    QCoro::waitFor(manager->addSampleLibrary(flat));
    expand(library("Flat"));
    EXPECT_EQ(sidebar->sampleListHeight(300), 68);

    // Dragged from the fixed 68: the handle does not move, so each change adds the whole
    // translation so far; upwards never below 80.
    sidebar->layoutState().dividerDragChanged(-50);
    EXPECT_EQ(sidebar->layoutState().sampleLibraryHeight(), 150);
    sidebar->layoutState().dividerDragChanged(-100);
    EXPECT_EQ(sidebar->layoutState().sampleLibraryHeight(), 80);
    // Dragging alone changes the height. The mark that switches to the stored height is set when
    // the drag ends.
    EXPECT_FALSE(sidebar->layoutState().dividerUserAdjusted());
    sidebar->layoutState().dividerDragChanged(400);
    sidebar->layoutState().dividerDragEnded();
    EXPECT_TRUE(sidebar->layoutState().dividerUserAdjusted());
    EXPECT_EQ(UserDefaults::standard().number("sidebarSampleLibraryHeight"), 480);
    // 500 - 140 leaves 360, less than the stored 480. The stored value is not reduced by this, as
    // the next reading at 1000 shows.
    EXPECT_EQ(sidebar->sampleListHeight(500), 360) << "stored height beyond what fits";
    sidebar->layoutState().setMasterSectionCollapsed(true);
    EXPECT_EQ(sidebar->sampleListHeight(1000), 480) << "once dragged, the stored height applies in every state";

    std::unique_ptr<LibrarySidebarState> later = makeSidebar();
    EXPECT_EQ(later->sampleListHeight(1000), 480) << "kept in the user defaults";
}

TEST_F(LibrarySidebarStateTest, SelectingInEachSectionKeepsOrClearsTheBrowseFilter)
{
    const SampleLibraryPtr samples = samplesLibrary();
    const SampleLibraryPtr kit = library("Kit");
    QList<QString> reported;
    SidebarArguments arguments = ScreenArguments(*model).sidebar();
    // Notes each call and then selects in the model, so that the expectations on the manager's
    // selection hold for clicks reported through this callback.
    arguments.onFolderSelect = [&](const SampleLibraryPtr& l, const FileSystemItemPtr& f) {
        reported << l->name() + ":" + (f ? f->name() : "-");
        model->selectFolder(l, f);
    };
    LibrarySidebarState own(arguments);
    const FileSystemItemPtr drums = folder(samples, "Drums");
    const FileSystemItemPtr sub = folder(kit, "Sub");

    // One gesture with its expected outcome. An empty report means that the folder callback must
    // not be called at all.
    struct Case {
        const char* gesture;
        std::function<void()> act;
        bool clearsFilter;
        SampleLibraryPtr selected;
        QString report;
    };
    // Clicks and list selection follow opposite rules: a click keeps the filter for a collection
    // and clears it for the sample library, while list selection does the reverse. Folder rows
    // behave like clicks on their library.
    const std::vector<Case> cases{
        {"click a collection", [&] { own.clickLibraryRow(kit); }, false, kit, "Kit:-"},
        {"list selection of a collection", [&] { own.changeListSelection(kit); }, true, kit, ""},
        {"click the sample library", [&] { own.clickLibraryRow(samples); }, true, samples, "Samples:-"},
        {"list selection of the sample library", [&] { own.changeListSelection(samples); }, false, samples, ""},
        {"folder of the sample library", [&] { own.clickFolderRow(samples, drums); }, true, samples, "Samples:Drums"},
        {"folder of a collection", [&] { own.clickFolderRow(kit, sub); }, false, kit, "Kit:Sub"},
        {"list selection cleared", [&] { own.changeListSelection(nullptr); }, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Starts each case on a different library from the one expected, so that the gesture has
        // to change the selection: Samples before the Kit cases, Kit before the others.
        manager->setSelectedLibrary(c.selected == kit ? samples : kit);
        // Set after the starting library is chosen, so that the choice cannot affect the filter
        // the gesture is judged by.
        model->browseOptions().setBrowseFilter(BrowseFilter::tag("kick"));
        reported.clear();
        c.act();
        EXPECT_EQ(model->browseOptions().browseFilter().isNone(), c.clearsFilter) << c.gesture;
        EXPECT_EQ(manager->selectedLibrary(), c.selected) << c.gesture;
        EXPECT_EQ(reported, c.report.isEmpty() ? QList<QString>{} : QList<QString>{c.report}) << c.gesture;
    }

    // While a folder is chosen no library row has the selected look; its library has the faint one.
    own.clickFolderRow(samples, drums);
    EXPECT_TRUE(own.isFolderSelected(drums->id()));
    EXPECT_FALSE(own.isLibraryHighlighted(*samples));
    EXPECT_TRUE(own.hasSelectedChild(*samples));
    EXPECT_FALSE(own.hasSelectedChild(*kit));
    own.clickLibraryRow(samples);
    EXPECT_TRUE(own.isLibraryHighlighted(*samples));
    EXPECT_FALSE(own.hasSelectedChild(*samples));
}

TEST_F(LibrarySidebarStateTest, ExpansionTogglesRestoreWhatTheyStartedFrom)
{
    const SampleLibraryPtr samples = samplesLibrary();
    // A path outside the fixture's tree. It has to survive each toggle, which shows that the set
    // is edited and not replaced.
    const QSet<QString> foldersBefore = {"/elsewhere"};
    model->sidebarExpansion().setExpandedFolders(foldersBefore);
    sidebar->toggleLibraryExpansion(*samples);
    EXPECT_EQ(model->sidebarExpansion().expandedLibraryPaths(), QSet<QString>{samplesRoot});
    sidebar->toggleLibraryExpansion(*samples);
    EXPECT_TRUE(model->sidebarExpansion().expandedLibraryPaths().isEmpty());

    expand(samples);
    const auto entryOf = [&](const QString& name) {
        for (const SidebarRow& row : sidebar->rows(List::samples))
            if (row.kind == Kind::folder && row.folder.folder->name() == name)
                return row.folder;
        // An unknown name gives an empty entry instead of a failure.
        return FlattenedFolder{};
    };
    sidebar->doubleClickFolderRow(entryOf("Empty"));
    EXPECT_EQ(model->sidebarExpansion().expandedFolders(), foldersBefore)
        << "no subfolders: a double click only selects";
    sidebar->doubleClickFolderRow(entryOf("Drums"));
    EXPECT_TRUE(model->sidebarExpansion().expandedFolders().contains(samplesRoot + "/Drums"));
    // Toggling by path undoes what the double click did by row: both work on the same set of
    // expanded folders.
    sidebar->toggleFolderExpansion(samplesRoot + "/Drums");
    EXPECT_EQ(model->sidebarExpansion().expandedFolders(), foldersBefore);
}

TEST_F(LibrarySidebarStateTest, CollapsedSectionsAreStoredAndRestored)
{
    sidebar->layoutState().toggleSection("octatrack");
    EXPECT_EQ(shown(List::collections), (QStringList{"#Morphagene", "Reels", "#Octatrack (collapsed)"}));
    // The value is a JSON array of section keys. It is dereferenced unchecked, so this may be
    // called only after a toggle has stored something.
    const auto stored = [] {
        return QJsonDocument::fromJson(*UserDefaults::standard().data("sidebarCollapsedSections")).array().toVariantList();
    };
    EXPECT_EQ(stored(), QVariantList{"octatrack"});

    // Keys of sections that no longer exist stay.
    library("Reels")->setCollectionType(BuiltInModule::octatrack);
    sidebar->layoutState().toggleSection("morphagene");
    std::unique_ptr<LibrarySidebarState> later = makeSidebar();
    EXPECT_TRUE(later->layoutState().collapsedSections().isEmpty()) << "read when the sidebar comes on screen";
    // Building a state does not read the stored sections; this call does, and it has to be made
    // before the set means anything.
    later->layoutState().loadCollapsedSections();
    EXPECT_EQ(later->layoutState().collapsedSections(), (QSet<QString>{"octatrack", "morphagene"}));

    // This is valid JSON, but its element is a number where a section key must be a string.
    UserDefaults::standard().setData("sidebarCollapsedSections", "[1]");
    std::unique_ptr<LibrarySidebarState> broken = makeSidebar();
    broken->layoutState().loadCollapsedSections();
    EXPECT_TRUE(broken->layoutState().collapsedSections().isEmpty())
        << "an undecodable value leaves every section open";
}

TEST_F(LibrarySidebarStateTest, ScrollRequestsAreHandedOnThenReset)
{
    QSignalSpy requested(sidebar.get(), &LibrarySidebarState::scrollRequested);
    model->sidebarExpansion().setScrollToFolderID(samplesRoot + "/Drums/Kicks");
    // No event loop runs between the request and this check, so the signal must be emitted within
    // the setter.
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().first().toString(), samplesRoot + "/Drums/Kicks");
    EXPECT_FALSE(model->sidebarExpansion().scrollToFolderID()) << "reset once handled, whether or not a row shows it";
    // Clearing the request is a change to the same property, yet it must not be passed on as a new
    // scroll.
    model->sidebarExpansion().setScrollToFolderID(std::nullopt);
    EXPECT_EQ(requested.size(), 1);
}

TEST_F(LibrarySidebarStateTest, CollectionMenuOffersNineModulesTemplatesColoursAndActions)
{
    const SampleLibraryPtr kit = library("Kit");
    QMenu menu;
    populateLibraryMenu(menu, sidebar->rowCommands(), kit);
    // Written with four spaces; the loop below cuts two off, leaving the two of a submenu entry.
    const QStringList colours{"    Blue",   "    Purple", "    Orange", "    Red",    "    Green",
                              "    Yellow", "    Pink",   "    Cyan",   "    Mint",   "    Teal",
                              "    Indigo", "    Brown",  "    Gray"};
    QStringList expected{"Set as Sample Library", "-", "Set Collection Type >",
                         "  Multigrain", "  Morphagene", "  Squid Salmple", "  Erica Sample Drum", "  Radio Music",
                         "  Rample", "  Blackbox", "  Octatrack [x]", "  Digitakt", "  -",
                         "-", "Set Color >", "  Default [x]", "  -"};
    for (const QString& colour : colours)
        expected << colour.mid(2);
    expected << "-" << "Remove" << "Show in File Manager";
    EXPECT_EQ(entries(menu), expected) << "the separator ends the type menu even without templates";

    CustomPreset preset;
    preset.id = "zz";
    preset.name = "Zither";
    preset.icon = "guitars.fill";
    PresetManager::shared().setCustomPresets({preset});
    // An override moves the check mark from Default to the colour, as the two expectations on the
    // new menu show.
    kit->setCustomColorOverride("teal");
    QMenu again;
    populateLibraryMenu(again, sidebar->rowCommands(), kit);
    const QStringList withTemplate = entries(again);
    // Entries 0 to 2 are the first action, a separator and the submenu title, and 3 to 11 are the
    // nine modules. That puts the separator at 12 and the first template at 13.
    EXPECT_EQ(withTemplate.mid(12, 2), (QStringList{"  -", "  Zither"}));
    EXPECT_TRUE(withTemplate.contains("  Teal [x]"));
    EXPECT_TRUE(withTemplate.contains("  Default"));

    find(again, "Show in File Manager")->trigger();
    EXPECT_EQ(revealed, QList<QString>{kit->url()});
    find(again, "Pink")->trigger();
    EXPECT_EQ(kit->customColorOverride(), "pink");
    // Default is not a colour of its own: choosing it removes the override, so the optional is
    // empty again.
    find(again, "Default")->trigger();
    EXPECT_FALSE(kit->customColorOverride());
    // Comes last because it takes the library out of the manager.
    find(again, "Remove")->trigger();
    EXPECT_FALSE(manager->libraries().contains(kit));
}

TEST_F(LibrarySidebarStateTest, SampleLibraryMenuHasNoTypeSubmenuAndUnsets)
{
    QMenu menu;
    populateLibraryMenu(menu, sidebar->rowCommands(), samplesLibrary());
    const QStringList shownEntries = entries(menu);
    // The colour submenu follows the first separator directly, which is where a collection has its
    // type submenu.
    EXPECT_EQ(shownEntries.mid(0, 3), (QStringList{"Unset as Sample Library", "-", "Set Color >"}));
    find(menu, "Unset as Sample Library")->trigger();
    EXPECT_FALSE(samplesLibrary()->isMasterLibrary());
}

TEST_F(LibrarySidebarStateTest, ChoosingTheCurrentTypeAgainStillStoresAndRescans)
{
    const SampleLibraryPtr kit = library("Kit");
    // Empties the stored types first, so that an entry found later must have been written by
    // choosing the type from the menu.
    UserDefaults::standard().remove(Preferences::libraryModuleTypes);
    QSignalSpy scans(kit.get(), &SampleLibrary::isScanningChanged);
    QMenu menu;
    populateLibraryMenu(menu, sidebar->rowCommands(), kit);
    find(menu, "Octatrack")->trigger();
    // A scan changes the flag twice, on starting and on ending, so two signals with the flag off
    // mean one finished scan. The second choice waits for four for the same reason.
    ASSERT_TRUE(managertest::waitUntil([&] { return scans.size() >= 2 && !kit->isScanning(); }));
    EXPECT_EQ(kit->collectionType(), CollectionType(BuiltInModule::octatrack)) << "no detection";
    EXPECT_TRUE(manager->store().loadModuleTypes().contains(kit->url()));

    find(menu, "Digitakt")->trigger();
    ASSERT_TRUE(managertest::waitUntil([&] { return scans.size() >= 4 && !kit->isScanning(); }));
    EXPECT_EQ(kit->collectionType(), CollectionType(BuiltInModule::digitakt));
    // Kit alone moves to a Digitakt section; Pads keeps the Octatrack section in use.
    EXPECT_EQ(shown(List::collections), (QStringList{"#Morphagene", "Reels", "#Octatrack", "Pads", "#Digitakt", "Kit"}));
}

TEST_F(LibrarySidebarStateTest, RowDropTargetsBindTheirLibrary)
{
    const SampleLibraryPtr samples = samplesLibrary();
    const SampleLibraryPtr kit = library("Kit");
    QStringList calls;
    SidebarArguments arguments = ScreenArguments(*model).sidebar();
    arguments.onSamplesDrop = [&](const SampleLibraryPtr& l, const QString& to, const QList<QUuid>&) {
        calls << "samples " + l->name() + " " + to;
    };
    auto actions = std::make_shared<FakeLibraryActions>();
    actions->onImportFiles = [&](QList<QString>, SampleLibraryPtr l, std::optional<QString> to) -> QCoro::Task<> {
        calls << "import " + l->name() + " " + to.value_or("root");
        // The outer lambda is a plain function that returns a task, so the call is noted as soon
        // as it is made. The coroutine is the inner lambda, which captures nothing and therefore
        // needs nothing kept alive.
        return []() -> QCoro::Task<> { co_return; }();
    };
    actions->onMoveFolder = [&](QString, QString to, SampleLibraryPtr l) -> QCoro::Task<> {
        calls << "move folder " + l->name() + " " + to;
        return []() -> QCoro::Task<> { co_return; }();
    };
    // Set before the state is built, since the state receives these arguments in its constructor.
    arguments.libraryActions = actions;
    LibrarySidebarState own(arguments);
    model->sidebarExpansion().setExpandedLibraryPaths({samples->url(), kit->url()});

    // Returns a copy of the target, so it can be used after the rows it came from have changed.
    // The row must accept drops, because the result is dereferenced unchecked.
    const auto targetOf = [&](List list, const QString& key) {
        for (const SidebarRow& row : own.rows(list))
            if (row.key() == key)
                return *own.drops().dropTarget(row);
        ADD_FAILURE() << "no row " << key.toStdString();
        return SidebarDrops::DropTarget{};
    };
    const auto kitRoot = targetOf(List::collections, keyOf(kit));
    EXPECT_EQ(kitRoot.destinationURL, kit->url());
    ASSERT_TRUE(kitRoot.onSamplesDrop);
    kitRoot.onSamplesDrop(kitRoot.destinationURL, {});
    QCoro::waitFor(kitRoot.onImportToFolder({"/x.wav"}, kitRoot.destinationURL));
    // Unlike the import, this call gives the test nothing to wait for. The move is therefore seen
    // only after settle, which is why two calls are expected first and the third later.
    kitRoot.onMoveFolderToFolder(samplesRoot + "/Empty", kitRoot.destinationURL);
    EXPECT_EQ(calls.size(), 2) << "a move starts after the drop has returned";
    settle();

    const auto drums = targetOf(List::samples, keyOf(samples, "Drums"));
    EXPECT_EQ(drums.destinationURL, samplesRoot + "/Drums");
    EXPECT_FALSE(drums.onSamplesDrop) << "sample libraries take no in-app sample drop";
    QCoro::waitFor(drums.onImportToFolder({"/x.wav"}, drums.destinationURL));
    EXPECT_EQ(calls, (QStringList{"samples Kit " + kit->url(), "import Kit " + kit->url(), "move folder Kit " + kit->url(),
                                  "import Samples " + samplesRoot + "/Drums"}));
    EXPECT_FALSE(own.drops().dropTarget(own.rows(List::samples).first())) << "section headers take no drops";
}

TEST_F(LibrarySidebarStateTest, AnAcceptedDropHighlightFallsBackByItself)
{
    const QString key = keyOf(library("Kit"));
    sidebar->drops().highlights().setTargeted(key, true);
    EXPECT_TRUE(sidebar->drops().highlights().highlight(key).isTargeted);
    // Follows the order of a real drop: the pointer leaves the row, then the drop is accepted.
    sidebar->drops().highlights().setTargeted(key, false);
    sidebar->drops().highlights().setAccepted(key, true);
    EXPECT_TRUE(sidebar->drops().highlights().highlight(key).dropAccepted);
    // Attached after the setters, so the signal it waits for can only come from the highlight
    // falling back on its own, within two seconds.
    QSignalSpy changed(&sidebar->drops().highlights(), &SidebarDropHighlights::highlightChanged);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(sidebar->drops().highlights().highlight(key), SidebarDropHighlights::Highlight{});
}

} // namespace library_sidebar_model_test
