/*
 * Takes deletions and new folders through the browser's alerts, with real files on disk and an
 * in-memory library that mirrors them. A deletion has two steps: requestDelete remembers the item
 * and presents the alert, then confirmDelete moves it to the Trash, tidies the window's selection
 * and asks for a rescan of the parent folder. A new folder goes from the typed name through a
 * check to a creation request, which the window records in createdFolders. Both rescans and
 * creations are read from such records in the window.
 */
#include "BrowserTestSupport.h"

#include "library/manager/ManagerTestSupport.h"
#include "views/browser/rows/RenameRules.h"

#include <QDir>
#include <QFile>

namespace {

using namespace browsertest;

// Real files in the sandbox; the Trash is the sandbox's own.
class DeleteAndNewFolderTest : public BrowserModelTest {
protected:
    QString root = sandbox.path("Library");
    // A pointer, because the library is built in SetUp only once the files it names exist.
    std::unique_ptr<MemoryLibrary> lib;

    void SetUp() override
    {
        BrowserModelTest::SetUp();
        // These paths must match the list given to the library below: deletion acts on the disk,
        // while the items to delete are looked up in the library.
        for (const char* file : {"top.wav", "Drums/snare.wav", "Drums/hat.wav", "Keys/pad.wav"})
            managertest::touch(root + "/" + file);
        lib = std::make_unique<MemoryLibrary>(root, QStringList{"top.wav", "Drums/snare.wav", "Drums/hat.wav",
                                                                "Keys/pad.wav"});
        open(lib->library);
    }

    // The names at the top level of the Trash, so a trashed folder counts as one entry whatever it
    // holds. QDir sorts by name unless told otherwise, which lets tests compare against a fixed
    // order.
    QStringList trashed() const
    {
        return QDir(sandbox.root() + "/data/Trash/files").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(DeleteAndNewFolderTest, DeletingASampleTrashesItAndTidiesItsSelection)
{
    const SamplePtr snare = lib->sample("Drums/snare.wav");
    const SamplePtr hat = lib->sample("Drums/hat.wav");
    // Two are selected and one inspected, to show that only the deleted sample's ID leaves the
    // selection while the inspector is emptied.
    window.selectedSampleIDs.set({snare->id(), hat->id()});
    window.inspectedSample.set(snare);

    model->alerts().requestDelete(lib->item("Drums/snare.wav"));
    EXPECT_TRUE(model->alerts().isDeleteAlertPresented());
    EXPECT_EQ(model->alerts().deleteAlertTitle(), "Delete Sample?");
    EXPECT_EQ(model->alerts().deleteAlertMessage(), "Are you sure you want to delete \"snare.wav\"? This cannot be undone.");
    // confirmDelete is a coroutine; waitFor runs the event loop until it has finished, so the
    // checks after it see the final state.
    QCoro::waitFor(model->alerts().confirmDelete());

    EXPECT_FALSE(QFile::exists(snare->url()));
    EXPECT_EQ(trashed(), QStringList{"snare.wav"});
    EXPECT_EQ(window.selectedSampleIDs.value, QSet<QUuid>{hat->id()});
    EXPECT_EQ(window.inspectedSample.value, nullptr);
    // The folder to rescan is the parent of the deleted file, not the file itself or the whole
    // library.
    EXPECT_EQ(window.rescannedFolders, QStringList{root + "/Drums"});
    EXPECT_FALSE(model->alerts().isDeleteAlertPresented());
    EXPECT_FALSE(model->alerts().itemToDelete());

    // A selected sample that is not the inspected one leaves the inspector alone; an item at
    // the top rescans the library's own folder.
    window.selectedSampleIDs.set({lib->sample("top.wav")->id(), hat->id()});
    window.inspectedSample.set(hat);
    model->alerts().requestDelete(lib->item("top.wav"));
    QCoro::waitFor(model->alerts().confirmDelete());
    EXPECT_EQ(window.selectedSampleIDs.value, QSet<QUuid>{hat->id()});
    EXPECT_EQ(window.inspectedSample.value, hat);
    // The last entry, since the rescan of Drums from the first deletion is still recorded before
    // it.
    EXPECT_EQ(window.rescannedFolders.last(), root);
}

TEST_F(DeleteAndNewFolderTest, DeletingAFolderTakesItWholeAndClearsItOnlyWhenItWasSelected)
{
    // Keys is selected while Drums is deleted, so the selection must survive the first deletion
    // and be cleared by the second.
    window.selectedFolderItem.set(lib->item("Keys"));
    model->alerts().requestDelete(lib->item("Drums"));
    EXPECT_EQ(model->alerts().deleteAlertTitle(), "Delete Folder?");
    EXPECT_EQ(model->alerts().deleteAlertMessage(),
              "Are you sure you want to delete \"Drums\" and all its contents? This cannot be undone.");
    QCoro::waitFor(model->alerts().confirmDelete());
    EXPECT_FALSE(QFile::exists(root + "/Drums"));
    EXPECT_EQ(window.selectedFolderItem.value, lib->item("Keys"));

    model->alerts().requestDelete(lib->item("Keys"));
    QCoro::waitFor(model->alerts().confirmDelete());
    EXPECT_EQ(window.selectedFolderItem.value, nullptr);
    EXPECT_EQ(trashed(), (QStringList{"Drums", "Keys"}));
}

TEST_F(DeleteAndNewFolderTest, CancelLeavesTheFileAndForgetsTheItem)
{
    model->alerts().requestDelete(lib->item("top.wav"));
    model->alerts().cancelDelete();
    EXPECT_FALSE(model->alerts().isDeleteAlertPresented());
    EXPECT_FALSE(model->alerts().deleteAlertMessage());
    // The cancelled item must be forgotten, not merely hidden: a confirmation arriving afterwards
    // finds nothing to delete, so the file stays and no rescan is asked for.
    QCoro::waitFor(model->alerts().confirmDelete()); // nothing waits any more
    EXPECT_TRUE(QFile::exists(root + "/top.wav"));
    EXPECT_TRUE(window.rescannedFolders.isEmpty());
}

TEST_F(DeleteAndNewFolderTest, AFailedMoveToTheTrashIsPrintedAndChangesNothing)
{
    const SamplePtr pad = lib->sample("Keys/pad.wav");
    window.selectedSampleIDs.set({pad->id()});
    window.inspectedSample.set(pad);
    // With the file gone from the disk but still in the library, the move to the Trash has nothing
    // to move and fails.
    QFile::remove(pad->url());
    testing::internal::CaptureStdout();
    model->alerts().requestDelete(lib->item("Keys/pad.wav"));
    QCoro::waitFor(model->alerts().confirmDelete());
    const std::string printed = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the very start, so this tests the prefix; the single
    // newline counted next means that one line was printed.
    EXPECT_EQ(printed.rfind("Failed to delete item: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_EQ(window.inspectedSample.value, pad);
    EXPECT_TRUE(window.rescannedFolders.isEmpty());
    // A failure leaves the selection and inspector alone but still drops the item, so a later
    // confirmation does not try it again.
    EXPECT_FALSE(model->alerts().itemToDelete());
}

TEST_F(DeleteAndNewFolderTest, ANewFolderGoesIntoTheSelectedFolderOrTheRoot)
{
    EXPECT_EQ(model->alerts().newFolderMessage(), "Create a new folder in the library root");
    model->alerts().setIsNewFolderSheetPresented(true);
    // The spaces and the line break around the name are trimmed before the folder is created.
    model->alerts().setNewFolderName("  Loops \n");
    EXPECT_TRUE(model->alerts().createNewFolder());
    settle();
    ASSERT_EQ(window.createdFolders.size(), 1);
    // No parent path stands for the library root; with a folder selected, its full path is passed,
    // as the second creation shows.
    EXPECT_EQ(window.createdFolders[0].first, std::nullopt);
    EXPECT_EQ(window.createdFolders[0].second, "Loops");
    EXPECT_EQ(model->alerts().newFolderName(), "");
    EXPECT_FALSE(model->alerts().isNewFolderSheetPresented());

    window.selectedFolderItem.set(lib->item("Drums"));
    EXPECT_EQ(model->alerts().newFolderMessage(), "Create a new folder inside \"Drums\"");
    model->alerts().setNewFolderName("Fills");
    model->alerts().createNewFolder();
    settle();
    EXPECT_EQ(window.createdFolders[1].first, root + "/Drums");
}

TEST_F(DeleteAndNewFolderTest, ANewFolderNameThatWouldLeaveItsParentIsRefused)
{
    // A typed name and the message it must give; no message means that the name is accepted.
    struct Case {
        QString typed;
        std::optional<QString> message;
    };
    const QList<Case> cases{
        {"..", RenameRules::dotsMessage},
        {".", RenameRules::dotsMessage},
        {"../x", RenameRules::separatorMessage},
        {"a/b", RenameRules::separatorMessage},
        {"   ", RenameRules::emptyMessage},
        {"..x", std::nullopt},
    };
    for (const Case& c : cases) {
        model->alerts().setIsNewFolderSheetPresented(true);
        model->alerts().setNewFolderName(c.typed);
        EXPECT_EQ(model->alerts().newFolderNameError(), c.message) << c.typed.toStdString();
    }
    window.createdFolders.clear();
    model->alerts().setNewFolderName("..");
    // A refused name returns false and keeps the sheet open, so the user can correct it.
    EXPECT_FALSE(model->alerts().createNewFolder());
    EXPECT_TRUE(model->alerts().isNewFolderSheetPresented()); // stays open, with the reason shown
    model->alerts().setNewFolderName("");
    EXPECT_TRUE(model->alerts().createNewFolder()); // empty: only forgotten
    settle();
    EXPECT_TRUE(window.createdFolders.isEmpty());
    EXPECT_FALSE(model->alerts().isNewFolderSheetPresented());
}

} // namespace
