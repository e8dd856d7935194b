/*
 * Checks what the sample browser shows for a given window and library state: the tree, a flat
 * list, or the scanning, loading and empty states, and with them the banner, the insets and the
 * lifetime of rows. The fixture opens a three-file library on the model; a test then changes
 * window fields, filter settings or the library and reads the model back. Search changes are read
 * back at once here, while a filter's load or a replaced tree needs settleLoads or settle first.
 * The player's height lives in the shared user defaults, so it is reset before the model opens.
 */
#include "BrowserTestSupport.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/player/FloatingPlayerState.h"
#include "support/LibrarySamples.h"

namespace content_state_test {
namespace {

using namespace browsertest;
using Content = SampleBrowserState::Content;

class ContentStateTest : public BrowserModelTest {
protected:
    // One file at the root and two in Drums, so that results for the whole library differ from
    // results for the folder.
    MemoryLibrary lib{"/lib", {"kick.wav", "Drums/snare.wav", "Drums/hat.wav"}};
    MemoryLibrary empty{"/empty", {}};

    void SetUp() override
    {
        BrowserModelTest::SetUp();
        // The drag test below stores 500 under this key; left in place, it would replace the 280
        // that the first inset expectation counts on.
        UserDefaults::standard().remove(Preferences::expandedPlayerHeight.key);
        open(lib.library);
    }
};

TEST_F(ContentStateTest, ScanningComesBeforeLoadingAndLoadingBeforeEmpty)
{
    window.library.set(empty.library);
    EXPECT_EQ(model->content(), Content::empty);
    EXPECT_EQ(model->emptyDescription(), "This library is empty");
    // A search takes over the description at once and quotes the typed text; clearing it again
    // lets the filter's own wording show further down.
    window.searchText.set("kick");
    EXPECT_EQ(model->emptyDescription(), "No samples match \"kick\"");
    window.searchText.set("");
    // Held before the filter changes, so that the load it starts is still unfinished when the
    // content is read. It must be released before the loads are settled.
    PoolHold hold;
    window.browseFilter.set(BrowseFilter::rating(3));
    EXPECT_EQ(model->content(), Content::loading);
    hold.release();
    settleLoads();
    EXPECT_EQ(model->emptyDescription(), "No samples match this filter");
    // Nothing is settled after this new filter, so its load may still be pending when the scan
    // begins; scanning has to win either way.
    window.browseFilter.set(BrowseFilter::tag("x"));
    empty.library->setIsScanning(true);
    EXPECT_EQ(model->content(), Content::scanning);
}

TEST_F(ContentStateTest, TheScanShowsHowManySamplesAreAnalysed)
{
    window.library.set(empty.library);
    empty.library->setIsScanning(true);
    SampleBrowserState::ScanningProgress progress = model->scanningProgress();
    EXPECT_EQ(progress.percent, 0);
    EXPECT_EQ(progress.phase, "Scanning library...");
    // With no samples there is no total to count against: the counts are absent, and the
    // percentage is 0 instead of a division by zero.
    EXPECT_FALSE(progress.counts);

    QList<SamplePtr> samples;
    for (int i = 0; i < 40; ++i) {
        samples << Sample::create(QStringLiteral("/empty/%1.wav").arg(i), QString("/empty"), 10);
        // True for 0 to 11, so 12 of the 40 samples are analysed: 12 / 40 = 0.3, shown as 30
        // percent.
        samples.last()->setIsAnalyzed(i < 12);
    }
    setJoinedSamples(*empty.library, samples);
    empty.library->setScanPhase("Analyzing samples...");
    progress = model->scanningProgress();
    EXPECT_DOUBLE_EQ(progress.fraction, 0.3);
    EXPECT_EQ(progress.percent, 30);
    EXPECT_EQ(progress.phase, "Analyzing samples...");
    EXPECT_EQ(progress.counts, "12 / 40 samples");
}

TEST_F(ContentStateTest, HiddenFoldersTurnASearchIntoAFlatListButAStatusAloneKeepsTheTree)
{
    model->rowList().setExpandedFolderIDs({lib.item("Drums")->id()});
    model->filter().setFilterStatus(FilterStatus::all);
    // The setting alone changes nothing while no search or filter is active: the content stays a
    // tree.
    model->filter().setHideFolders(true);
    EXPECT_EQ(model->content(), Content::tree);
    model->filter().setFilterStatus(FilterStatus::invalid);
    EXPECT_EQ(model->content(), Content::empty); // nothing analysed: no sample is invalid yet
    model->filter().setFilterStatus(FilterStatus::all);

    window.searchText.set("a");
    EXPECT_EQ(model->content(), Content::flatList);
    // The extension takes no part in the match: kick.wav has an "a" only in ".wav" and is left
    // out.
    EXPECT_EQ(model->rowList().rows().size(), 2); // snare, hat
    window.searchText.set("");
    EXPECT_EQ(model->content(), Content::tree);
    // Tree rows are indented by two spaces per level, and Drums is still expanded from the start
    // of the test; the flat list further down gives the same sample without the indent.
    EXPECT_EQ(shownRows(), (QStringList{"kick.wav", "Drums/", "  Drums/snare.wav", "  Drums/hat.wav"}));
    EXPECT_EQ(UserDefaults::standard().boolean(Preferences::hideFoldersInFilters.key), true);

    // The flat list covers the whole library, but is shown only while the tree it stands in
    // for, narrowed to the sidebar's folder, would show something.
    window.sidebarRootFolder.set(lib.item("Drums"));
    // kick.wav lies at the root, outside Drums. The flat list would have a row for it, but the
    // narrowed tree would have none, so the content is empty.
    window.searchText.set("kick");
    EXPECT_EQ(model->content(), Content::empty);
    window.searchText.set("snare");
    EXPECT_EQ(model->content(), Content::flatList);
    EXPECT_EQ(shownRows(), QStringList{"Drums/snare.wav"});
}

TEST_F(ContentStateTest, ALibrarySwitchKeepsTheViewsOwnState)
{
    model->rowList().setExpandedFolderIDs({lib.item("Drums")->id()});
    model->filter().setFilterStatus(FilterStatus::valid);
    model->insets().setIsPlayerExpanded(false);
    // Drums does not exist in the empty library. Its expanded ID must survive the visit all the
    // same, or the folder would come back collapsed.
    window.library.set(empty.library);
    window.library.set(lib.library);
    EXPECT_EQ(model->rowList().expandedFolderIDs(), QSet<QString>{lib.item("Drums")->id()});
    EXPECT_EQ(model->filter().filterStatus(), FilterStatus::valid);
    EXPECT_FALSE(model->insets().isPlayerExpanded());
}

TEST_F(ContentStateTest, TheFloatingPlayerKeepsItsRoomAtTheBottom)
{
    EXPECT_EQ(model->insets().playerInsetHeight(), 0);
    player->showSample(lib.sample("kick.wav"));
    EXPECT_EQ(model->insets().playerInsetHeight(), 356); // 280 + 8 + 52 + 16, expanded at first
    model->insets().setIsPlayerExpanded(false);
    // Collapsed, only 52 + 16 remain; the 280 of the editor and the 8 beside it are gone.
    EXPECT_EQ(model->insets().playerInsetHeight(), 68);

    // A sample with cue points opens the editor; one without leaves the panel as it is.
    lib.sample("Drums/snare.wav")->setCuePoints(QList<CuePoint>(2));
    // The hat has no cue points, so the collapse made above stands; the snare, with two, undoes
    // it.
    player->showSample(lib.sample("Drums/hat.wav"));
    EXPECT_FALSE(model->insets().isPlayerExpanded());
    player->showSample(lib.sample("Drums/snare.wav"));
    EXPECT_TRUE(model->insets().isPlayerExpanded());

    // While the panel is dragged the list keeps the height it had when the drag began.
    *model->insets().isResizingPlayerProperty() = true;
    model->insets().playerResizeStarted();
    UserDefaults::standard().setNumber(Preferences::expandedPlayerHeight.key, 500);
    model->insets().reloadStoredPlayerHeight();
    // The stored 500 has already been reloaded, yet the inset stays at the 356 it had when the
    // resize started.
    EXPECT_EQ(model->insets().playerInsetHeight(), 356);
    *model->insets().isResizingPlayerProperty() = false;
    // The end of the drag lets the stored height through: 500 + 8 + 52 + 16 = 576.
    EXPECT_EQ(model->insets().playerInsetHeight(), 576);
}

// The inset is the header's height less 4, but never below 0: a height of 3 gives 0, not -1, and
// 72 gives 68. The 40 at the start corresponds to a header of 44.
TEST_F(ContentStateTest, TheListStartsFourPointsAboveTheHeadersBottomEdge)
{
    EXPECT_EQ(model->insets().contentTopInset(), 40);
    model->insets().setHeaderHeight(3);
    EXPECT_EQ(model->insets().contentTopInset(), 0);
    model->insets().setHeaderHeight(72);
    EXPECT_EQ(model->insets().contentTopInset(), 68);
}

// The banner follows the list of issues, not the isValid flag: a failed validation without issues
// keeps it hidden, and adding one issue shows it.
TEST_F(ContentStateTest, TheBannerNeedsAnIssueNotAFailedCheck)
{
    EXPECT_FALSE(model->showsBanner());
    LibraryValidation passed;
    lib.library->setStructureValidation(passed);
    EXPECT_FALSE(model->showsBanner());
    LibraryValidation failed;
    failed.isValid = false;
    lib.library->setStructureValidation(failed);
    EXPECT_FALSE(model->showsBanner());
    failed.issues = {LibraryIssue::mixedContent()};
    lib.library->setStructureValidation(failed);
    EXPECT_TRUE(model->showsBanner());
}

TEST_F(ContentStateTest, ARescanThatRebuildsTheSamePathsKeepsExpansionAndShowsTheNewNodes)
{
    model->rowList().setExpandedFolderIDs({lib.item("Drums")->id()});
    ASSERT_EQ(model->rowList().rows().size(), 4);
    // The same tree made anew, as a rescan does: the library tells nobody about it.
    MemoryLibrary rescanned("/lib", {"kick.wav", "Drums/snare.wav", "Drums/hat.wav"});
    // The order matters: the tree and samples are swapped while the scan is on, and its end is the
    // change after which the rows must show the new nodes. Swapped after the scan, they would have
    // no such signal.
    lib.library->setIsScanning(true);
    settle();
    EXPECT_EQ(model->content(), Content::scanning);
    lib.library->setRootItems(rescanned.library->rootItems());
    setJoinedSamples(*lib.library, rescanned.library->samples());
    lib.library->setIsScanning(false);
    settle();
    EXPECT_EQ(shownRows(), (QStringList{"kick.wav", "Drums/", "  Drums/snare.wav", "  Drums/hat.wav"}));
    // Compares pointers, not paths. The old and new samples share the same path, so the row texts
    // alone could not tell whether stale nodes were still shown.
    EXPECT_EQ(model->rowList().rows().at(2).sample(), rescanned.sample("Drums/snare.wav"));
}

// Rows point into the tree's lists without owning a node each: the rows a holder keeps, the
// list model's among them, must keep what they point at while the library lets it go.
TEST_F(ContentStateTest, HeldRowsOutliveTheNodesTheLibraryReplaces)
{
    const FileSystemItemPtr drums = lib.item("Drums");
    // Owned by the tree alone from here on.
    drums->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create("/lib/Drums/clap.wav", false),
                                                FileSystemItem::create("/lib/Drums/rim.wav", false)});
    // Made before the folder is expanded and its children replaced, so it has to follow both
    // changes to list the right rows at the end.
    BrowserItemModel list(*model);
    model->rowList().setExpandedFolderIDs({drums->id()});
    // A copy, not a reference: it must keep the four rows of this moment while the model's own set
    // moves on.
    const BrowserRows held = model->rowList().rowSet();
    // Stops the test here on a wrong count, since rows 2 and 3 are indexed below.
    ASSERT_EQ(held.rows.size(), 4);

    // Drops the tree's references to clap.wav and rim.wav. From here on, only what the held rows
    // keep alive makes reading them valid.
    drums->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create("/lib/Drums/tom.wav", false)});
    settle();
    EXPECT_EQ(shownRows(), (QStringList{"kick.wav", "Drums/", "  Drums/tom.wav"}));
    QStringList listed;
    for (int row = 0; row < list.rowCount(); ++row)
        listed << list.data(list.index(row), BrowserItemModel::idRole).toString();
    EXPECT_EQ(listed, (QStringList{"/lib/kick.wav", "/lib/Drums", "/lib/Drums/tom.wav"}));
    EXPECT_EQ(held.rows[2].id(), "/lib/Drums/clap.wav");
    EXPECT_EQ(held.rows[3].item()->name(), "rim.wav");
}

} // namespace

} // namespace content_state_test
