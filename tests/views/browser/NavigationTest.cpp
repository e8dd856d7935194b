/*
 * Drives the browser model's key handling, renaming and range selection over a small in-memory
 * library, and checks what each leaves in the window's shared state. A test sets the selected
 * folder, inspected sample or selected ids on the window, calls the model, then reads the result
 * back through the window or the row list. Which folders are open decides which rows exist, so
 * tests that walk or select across rows open folders first. A rename holds the keys until it is
 * cancelled, so it has to end before the next key press can count.
 */
#include "BrowserTestSupport.h"

#include "views/common/TextEditingState.h"

namespace navigation_test {
namespace {

using namespace browsertest;
using KeyPress = BrowserKeys::KeyPress;

//   a.wav
//   Drums/            snare.wav, Kicks/ (Deep/ (kick.wav, kick2.wav)), hat.wav
//   Bank/             info.txt, b1.wav
//   z.wav
class NavigationTest : public BrowserModelTest {
protected:
    // The order here is the order of the rows: hat.wav comes after the Kicks folder because it is
    // listed after Kicks' files. The walks and ranges below depend on it.
    MemoryLibrary lib{"/lib", {"a.wav", "Drums/snare.wav", "Drums/Kicks/Deep/kick.wav", "Drums/Kicks/Deep/kick2.wav",
                               "Drums/hat.wav", "Bank/info.txt", "Bank/b1.wav", "z.wav"}};

    void SetUp() override
    {
        BrowserModelTest::SetUp();
        open(lib.library);
    }

    // What the keys leave selected: a folder "F:path", a sample "S:path", or "-".
    QString position() const
    {
        // The slash is part of the prefix, so "/lib/Drums/hat.wav" loses five characters and reads
        // "Drums/hat.wav".
        const QString root = lib.library->url() + u'/';
        // The folder is looked at first, so an "S:" answer also proves that no folder is still
        // selected.
        if (window.selectedFolderItem.value)
            return "F:" + window.selectedFolderItem.value->id().mid(root.size());
        if (window.inspectedSample.value)
            return "S:" + window.inspectedSample.value->url().mid(root.size());
        return "-";
    }

    // Names come in the library's order, not in the order of the clicks, so a range selected
    // upwards reads the same as one selected downwards.
    QStringList selectedNames() const
    {
        QStringList out;
        for (const SamplePtr& sample : lib.library->samples())
            if (window.selectedSampleIDs.value.contains(sample->id()))
                out << sample->name();
        return out;
    }

    // Replaces the whole set of open folders, so any folder not named is closed. A nested folder
    // shows only if its parents are named too.
    void expand(const QStringList& folders)
    {
        QSet<QString> ids;
        for (const QString& folder : folders)
            ids.insert(lib.item(folder)->id());
        model->rowList().setExpandedFolderIDs(ids);
    }
};

TEST_F(NavigationTest, UpAndDownWalkTheVisibleRowsWithoutWrapping)
{
    // True moves down, false up. With nothing selected, Down takes the first row.
    EXPECT_EQ(model->keys().moveSelection(true), KeyPress::handled);
    EXPECT_EQ(position(), "S:a.wav");
    EXPECT_EQ(player->displayedSample(), lib.sample("a.wav")); // shown, not played
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(model->keys().moveSelection(false), KeyPress::handled);
    EXPECT_EQ(position(), "S:a.wav"); // the first row stays

    // Both are cleared to get back to a state with nothing selected, as at the start of the test.
    window.inspectedSample.set(nullptr);
    window.selectedSampleIDs.set({});
    model->keys().moveSelection(false);
    EXPECT_EQ(position(), "S:z.wav"); // nothing selected: Up takes the last row
    model->keys().moveSelection(true);
    EXPECT_EQ(position(), "S:z.wav");

    // Into open folders, over closed ones; a folder reached clears the sample selection.
    expand({"Drums"});
    window.selectedSampleIDs.set({lib.sample("a.wav")->id()});
    window.inspectedSample.set(lib.sample("a.wav"));
    QStringList walked;
    // From a.wav, five steps reach Bank: Kicks is closed, so the step after it lands on hat.wav
    // and not on the samples in Deep.
    for (int i = 0; i < 5; ++i) {
        model->keys().moveSelection(true);
        walked << position();
    }
    EXPECT_EQ(walked, (QStringList{"F:Drums", "S:Drums/snare.wav", "F:Drums/Kicks", "S:Drums/hat.wav", "F:Bank"}));
    EXPECT_TRUE(window.selectedSampleIDs.value.isEmpty());
}

TEST_F(NavigationTest, TheKeysStepOverABanksNameFileInsteadOfStoppingOnIt)
{
    expand({"Bank"});
    // info.txt lies between the folder and b1.wav, so a single press each way has to cross it.
    window.selectedFolderItem.set(lib.item("Bank"));
    model->keys().moveSelection(true);
    EXPECT_EQ(position(), "S:Bank/b1.wav");
    model->keys().moveSelection(false);
    EXPECT_EQ(position(), "F:Bank");
}

TEST_F(NavigationTest, LeftAndRightOnlyOpenAndCloseASelectedFolder)
{
    // Tried with nothing selected, then with only a sample inspected: neither gives the key a
    // folder to act on.
    EXPECT_EQ(model->keys().setSelectedFolderExpanded(true), KeyPress::ignored);
    window.inspectedSample.set(lib.sample("a.wav"));
    EXPECT_EQ(model->keys().setSelectedFolderExpanded(false), KeyPress::ignored);

    window.inspectedSample.set(nullptr);
    window.selectedFolderItem.set(lib.item("Drums"));
    EXPECT_EQ(model->keys().setSelectedFolderExpanded(true), KeyPress::handled);
    EXPECT_EQ(model->keys().setSelectedFolderExpanded(true), KeyPress::handled); // already open: no change
    EXPECT_EQ(model->rowList().expandedFolderIDs(), QSet<QString>{lib.item("Drums")->id()});
    EXPECT_EQ(model->keys().setSelectedFolderExpanded(false), KeyPress::handled);
    EXPECT_EQ(model->keys().setSelectedFolderExpanded(false), KeyPress::handled);
    EXPECT_TRUE(model->rowList().expandedFolderIDs().isEmpty());
}

TEST_F(NavigationTest, ReturnRenamesTheInspectedSampleBeforeTheFolder)
{
    EXPECT_EQ(model->keys().handleReturnKey(), KeyPress::ignored);

    window.selectedFolderItem.set(lib.item("Drums"));
    // Folder and sample are both set, so the answer shows which of them wins.
    window.inspectedSample.set(lib.sample("a.wav"));
    EXPECT_EQ(model->keys().handleReturnKey(), KeyPress::handled);
    EXPECT_EQ(model->rename().editingItemID(), lib.sample("a.wav")->url());
    // The field holds the name without its extension, which the rename adds again.
    EXPECT_EQ(model->rename().editingName(), "a");
    EXPECT_TRUE(TextEditingState::shared().isEditing());
    // Return is ignored while a name is edited, so this edit must end before the folder's can
    // begin.
    model->rename().cancelRename();

    window.inspectedSample.set(nullptr);
    EXPECT_EQ(model->keys().handleReturnKey(), KeyPress::handled);
    EXPECT_EQ(model->rename().editingItemID(), lib.item("Drums")->id());
    EXPECT_EQ(model->rename().editingName(), "Drums");
    model->rename().cancelRename();
    EXPECT_FALSE(TextEditingState::shared().isEditing());
}

TEST_F(NavigationTest, ReturnOnASampleInClosedFoldersOpensThemSoItsFieldCanShow)
{
    // All folders are closed here, so the sample has no row until Return opens Drums, Kicks and
    // Deep.
    window.inspectedSample.set(lib.sample("Drums/Kicks/Deep/kick.wav"));
    EXPECT_EQ(model->keys().handleReturnKey(), KeyPress::handled);
    EXPECT_GE(row("Drums/Kicks/Deep/kick.wav"), 0);
    EXPECT_TRUE(model->rowList().isRenaming(row("Drums/Kicks/Deep/kick.wav")));

    // Filtered out: no row to rename in, and the keys are not left silenced.
    model->rename().cancelRename();
    window.searchText.set("hat");
    EXPECT_EQ(model->keys().handleReturnKey(), KeyPress::ignored);
    EXPECT_FALSE(model->rename().editingItemID());
    // Had the refused rename left an edit open, this press would be ignored.
    EXPECT_EQ(model->keys().moveSelection(true), KeyPress::handled);
}

TEST_F(NavigationTest, WhileANameIsEditedTheKeysGoToTheField)
{
    window.selectedFolderItem.set(lib.item("Drums"));
    model->rowList().beginRename(row("Drums"));
    BrowserKeys& keys = model->keys();
    // The braces run the five calls in order before the first answer is compared, so all of them
    // meet the same open edit.
    for (const KeyPress answer : {keys.handleReturnKey(), keys.moveSelection(true), keys.moveSelection(false),
                                  keys.setSelectedFolderExpanded(true), keys.setSelectedFolderExpanded(false)})
        EXPECT_EQ(answer, KeyPress::ignored);
    EXPECT_EQ(position(), "F:Drums");
    EXPECT_TRUE(model->rowList().expandedFolderIDs().isEmpty());
}

TEST_F(NavigationTest, RenameKeepsTheExtensionAndAnUnchangedNameRenamesNothing)
{
    struct Case {
        QString item;
        QString newName;
        QString expected; // the new path, or empty for no rename
    };
    // The file's extension is added to whatever was typed: "kick.old" becomes "kick.old.wav", its
    // own dot not taken for an extension. A folder gets none.
    const QList<Case> cases{
        {"a.wav", "a", ""},
        {"a.wav", "A", "A.wav"},          // a change of letter case is passed on
        {"a.wav", "kick.old", "kick.old.wav"},
        {"Drums", "Drums", ""},
        {"Drums", "Percussion", "Percussion"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a count of one means this case alone asked for a rename.
        window.renames.clear();
        const FileSystemItemPtr item = lib.item(c.item);
        model->rename().requestRename(item, c.newName);
        settle();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(window.renames.isEmpty()) << c.item.toStdString();
        } else {
            ASSERT_EQ(window.renames.size(), 1) << c.item.toStdString();
            EXPECT_EQ(window.renames[0].first, item->url());
            EXPECT_EQ(window.renames[0].second, lib.library->url() + "/" + c.expected);
        }
    }
    // The extension of the file as it is now, in its letter case.
    window.renames.clear();
    // The library itself holds z.wav, so the capital extension can only come from the item passed
    // in.
    FileSystemItemPtr upper = FileSystemItem::create(lib.library->url() + "/z.WAV", false);
    model->rename().requestRename(upper, "snare");
    settle();
    ASSERT_EQ(window.renames.size(), 1);
    EXPECT_EQ(window.renames[0].second, lib.library->url() + "/snare.WAV");
}

TEST_F(NavigationTest, ShiftClickSelectsFromAFixedAnchorOverTheRowsShown)
{
    expand({"Drums", "Bank"});
    // With no anchor yet, a shift click selects just its sample and makes it the anchor.
    model->selection().handleShiftClick(lib.sample("Drums/snare.wav"));
    EXPECT_EQ(selectedNames(), QStringList{"snare"});
    EXPECT_EQ(model->selection().lastClickedSampleID(), lib.sample("Drums/snare.wav")->id());

    // The closed Kicks folder's samples are not between them on screen.
    model->selection().handleShiftClick(lib.sample("Bank/b1.wav"));
    EXPECT_EQ(selectedNames(), (QStringList{"snare", "hat", "b1"}));
    // The new range replaces the old one: hat and b1 drop out, and only the samples from a.wav
    // down to the anchor stay.
    model->selection().handleShiftClick(lib.sample("a.wav"));
    EXPECT_EQ(selectedNames(), (QStringList{"a", "snare"}));
    EXPECT_EQ(model->selection().lastClickedSampleID(), lib.sample("Drums/snare.wav")->id());
    EXPECT_EQ(window.inspectedSample.value, nullptr);

    // An anchor no longer listed gives way to the clicked sample.
    window.searchText.set("k");
    // The search hides snare, the anchor. The folders are opened down to Deep so that kick2 has a
    // row to be clicked.
    expand({"Drums", "Drums/Kicks", "Drums/Kicks/Deep"});
    model->selection().handleShiftClick(lib.sample("Drums/Kicks/Deep/kick2.wav"));
    EXPECT_EQ(selectedNames(), QStringList{"kick2"});
    EXPECT_EQ(model->selection().lastClickedSampleID(), lib.sample("Drums/Kicks/Deep/kick2.wav")->id());
}

TEST_F(NavigationTest, RevealingASampleOpensEveryFolderAboveIt)
{
    // Setting the id on the window is enough; the model opens the folders in answer to it.
    window.scrollToSampleID.set(lib.sample("Drums/Kicks/Deep/kick2.wav")->id());
    EXPECT_EQ(model->rowList().expandedFolderIDs(), (QSet<QString>{lib.item("Drums")->id(), lib.item("Drums/Kicks")->id(),
                                                         lib.item("Drums/Kicks/Deep")->id()}));
    EXPECT_GE(row("Drums/Kicks/Deep/kick2.wav"), 0);

    model->rowList().setExpandedFolderIDs({});
    // An id that belongs to no sample, and then no id at all, must leave the folders closed.
    window.scrollToSampleID.set(QUuid::createUuid());
    window.scrollToSampleID.set(std::nullopt);
    EXPECT_TRUE(model->rowList().expandedFolderIDs().isEmpty());
}

} // namespace

} // namespace navigation_test
