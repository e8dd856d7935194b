/*
 * Exercises creating, renaming and trashing single items of a library, and checks after each step
 * that disk, sample list, folder tree and undo state agree. Creating and renaming register an
 * inverse that undo() and redo() run in turn, whereas trashing offers no undo. Refused or failed
 * operations must leave everything as it was and report the failure both on standard output and
 * through UserMessages. The operations are asynchronous, so the helpers wait for each one and then
 * let the event loop turn.
 */
#include "FileOpsTestSupport.h"

#include "analysis/AudioAnalyzer.h"
#include "model/metadata/MetadataStore.h"
#include "platform/UserMessages.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace managertest;

namespace {

// The library is read from files already on disk. Kick and Kicks share their first letters, so
// code that matched folder paths by bare prefix, without the closing slash, would touch the wrong
// samples.
class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : {"Kick/1_a.wav", "Kick/1_b.wav", "Kicks/1_d.wav", "1_top.wav"})
            writeAudio(root + "/" + file);
        library = libraryOf(manager, root, BuiltInModule::rample);
    }

    void createFolder(std::optional<QString> parent, const QString& name)
    {
        QCoro::waitFor(manager.createFolder(parent, name, library, true));
        QCoreApplication::processEvents(); // one user action per event-loop turn, one undo step each
    }
    // Both names are relative to the library's root, so a name such as "../escape" becomes a path
    // that leads out of it.
    void rename(const QString& from, const QString& to)
    {
        QCoro::waitFor(manager.renameItem(root + "/" + from, root + "/" + to, library, true));
        QCoreApplication::processEvents();
    }
    // Gives the position in the sample list, or -1 when no sample has this path. Positions go
    // stale as soon as samples are added or removed.
    int indexOf(const QString& path) const
    {
        for (int i = 0; i < library->samples().size(); ++i)
            if (library->samples()[i]->url() == path)
                return i;
        return -1;
    }

    TestSandbox sandbox;
    QString root = sandbox.path("library");
    managertest::TestManager manager;
    SampleLibraryPtr library;
};

// The sample must have been judged already, because its validation is read without a check for an
// empty one.
bool hasFilenameIssue(const SamplePtr& sample)
{
    for (const auto& issue : sample->validation()->issues())
        if (issue.kind() == ValidationIssue::Kind::invalidFilename)
            return true;
    return false;
}

} // namespace

TEST_F(ItemsTest, CreatingAndUndoingAlternateBetweenEmptyFolderAndNone)
{
    createFolder(root + "/Kick", "Sub");
    createFolder(std::nullopt, "Bass");
    EXPECT_TRUE(QFileInfo(root + "/Kick/Sub").isDir());
    EXPECT_EQ(childNames(library, root), (QStringList{"1_top.wav", "Bass/", "Kick/", "Kicks/"}));
    EXPECT_EQ(childNames(library, root + "/Kick"), (QStringList{"1_a.wav", "1_b.wav", "Sub/"}));
    EXPECT_EQ(manager.undoActionName(), "Create Folder");

    // Undo runs backwards: Bass was made last and goes first.
    undo(manager); // Bass
    undo(manager); // Sub
    EXPECT_FALSE(QFileInfo::exists(root + "/Kick/Sub"));
    EXPECT_FALSE(QFileInfo::exists(root + "/Bass"));
    EXPECT_EQ(childNames(library, root + "/Kick"), (QStringList{"1_a.wav", "1_b.wav"}));
    // The redo step carries the name of the deletion that undo has just performed. Once redone,
    // the undo step is called "Create Folder" again.
    EXPECT_EQ(manager.redoActionName(), "Delete Folder");
    redo(manager);
    EXPECT_TRUE(QFileInfo(root + "/Kick/Sub").isDir());
    EXPECT_EQ(manager.undoActionName(), "Create Folder");

    // Creating a name that exists does nothing at all.
    const auto before = snapshot(root);
    // Empty output shows that an existing name is passed over silently, unlike the refused names
    // below, which print a failure.
    testing::internal::CaptureStdout();
    createFolder(std::nullopt, "Kick");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(snapshot(root), before);
}

TEST_F(ItemsTest, AFolderThatGainedContentsGoesToTheTrashWithoutAnUndoStep)
{
    createFolder(std::nullopt, "Kic");
    // A hidden file is enough to make the folder count as filled.
    touch(root + "/Kic/.hidden", "x");
    // The undo() helper waits for the inverse to register its own step. None comes here, so the
    // undo is triggered directly and the test waits for the folder to vanish.
    manager.undoManager()->undo();
    manager.updateUndoState();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(root + "/Kic"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.canRedo());
    EXPECT_FALSE(manager.canUndo());
    // Samples of the folder whose name begins with the deleted one stay.
    EXPECT_NE(indexOf(root + "/Kick/1_a.wav"), -1);
    EXPECT_NE(indexOf(root + "/Kicks/1_d.wav"), -1);
    EXPECT_EQ(childNames(library, root), (QStringList{"1_top.wav", "Kick/", "Kicks/"}));
}

TEST_F(ItemsTest, RefusedNamesPrintTheFailureAndChangeNothing)
{
    // The snapshot covers the whole sandbox, so a folder made beside the library by "../escape"
    // would show up too.
    const auto before = snapshot(sandbox.root());
    const QStringList names{"", ".", "..", "a/b", "../escape", QString("a") + QChar(0)};
    // Drops messages left from before, so that each round below finds exactly its own two.
    UserMessages::shared().take();
    for (const QString& name : names) {
        testing::internal::CaptureStdout();
        createFolder(std::nullopt, name);
        const std::string created = testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the very start, so this asks whether the output
        // begins with the text.
        EXPECT_EQ(created.rfind("Failed to create folder: ", 0), 0u) << created;
        testing::internal::CaptureStdout();
        rename("1_top.wav", name);
        const std::string renamed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(renamed.rfind("Failed to rename item: ", 0), 0u) << renamed;
        // The window is told the same, the description under the message.
        const QList<UserMessages::Message> told = UserMessages::shared().take();
        ASSERT_EQ(told.size(), 2);
        EXPECT_EQ(told[0].text + ": " + told[0].details + "\n", QString::fromStdString(created));
        EXPECT_EQ(told[1].text + ": " + told[1].details + "\n", QString::fromStdString(renamed));
    }
    testing::internal::CaptureStdout();
    // The parent is the folder above the library, so even a valid name is refused.
    createFolder(sandbox.root(), "Outside");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Failed to create folder: ", 0), 0u);
    EXPECT_EQ(snapshot(sandbox.root()), before);
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(ItemsTest, RenamingAFileReplacesItsSampleAndRebuildsOnlyFileNameIssues)
{
    // The index is kept because a rename puts the new sample in the old one's place in the list.
    const int index = indexOf(root + "/Kick/1_a.wav");
    const SamplePtr old = library->samples()[index];
    ASSERT_TRUE(old->validation().has_value());
    ASSERT_FALSE(hasFilenameIssue(old));
    // Set so that the check further down can tell a fresh sample from a copy: the ignored mark
    // does not carry over.
    old->setIsIgnored(true);

    rename("Kick/1_a.wav", "Kick/kick a.WAV");
    const SamplePtr renamed = library->samples()[index];
    EXPECT_NE(renamed->id(), old->id());
    EXPECT_EQ(renamed->url(), root + "/Kick/kick a.WAV");
    // The extension is held in lower case although the file on disk is now called .WAV.
    EXPECT_EQ(renamed->fileExtension(), "wav");
    EXPECT_EQ(renamed->duration(), old->duration());
    EXPECT_EQ(renamed->sampleRate(), old->sampleRate());
    EXPECT_TRUE(renamed->isAnalyzed());
    EXPECT_FALSE(renamed->isIgnored());
    EXPECT_FALSE(renamed->pitchAnalysis().has_value());
    EXPECT_TRUE(hasFilenameIssue(renamed));
    // The analysis can be found under the new path, so a later lookup for the renamed file has a
    // result ready.
    EXPECT_TRUE(AudioAnalyzer::shared().cache().cachedAnalysis(renamed->url()).has_value());
    // Replaced in place: the node keeps its position.
    EXPECT_EQ(childNames(library, root + "/Kick"), (QStringList{"kick a.WAV", "1_b.wav"}));
    EXPECT_EQ(manager.undoActionName(), "Rename");

    undo(manager);
    const SamplePtr back = library->samples()[index];
    EXPECT_EQ(back->url(), root + "/Kick/1_a.wav");
    EXPECT_FALSE(hasFilenameIssue(back));

    // A name that is taken fails and changes nothing.
    const auto before = snapshot(root);
    testing::internal::CaptureStdout();
    rename("Kick/1_a.wav", "Kick/1_b.wav");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to rename item: File exists\n");
    EXPECT_EQ(snapshot(root), before);
    // It is the very same object as before, not an equal replacement.
    EXPECT_EQ(library->samples()[index], back);
}

TEST_F(ItemsTest, RenamingAFolderReplacesTheSamplesInsideAndOnlyThose)
{
    const SamplePtr sibling = library->samples()[indexOf(root + "/Kicks/1_d.wav")];
    const SamplePtr inside = library->samples()[indexOf(root + "/Kick/1_b.wav")];
    const auto before = snapshot(root);

    rename("Kick", "Drums");
    // Pointers are compared: the sample in Kicks is untouched, while the one inside the renamed
    // folder is a new object with a new path.
    EXPECT_EQ(library->samples()[indexOf(root + "/Kicks/1_d.wav")], sibling);
    const int moved = indexOf(root + "/Drums/1_b.wav");
    ASSERT_NE(moved, -1);
    EXPECT_NE(library->samples()[moved], inside);
    EXPECT_EQ(childNames(library, root), (QStringList{"1_top.wav", "Drums/", "Kicks/"}));
    EXPECT_EQ(childNames(library, root + "/Drums"), (QStringList{"1_a.wav", "1_b.wav"}));

    undo(manager);
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(childNames(library, root + "/Kick"), (QStringList{"1_a.wav", "1_b.wav"}));
    redo(manager);
    EXPECT_EQ(childNames(library, root + "/Drums"), (QStringList{"1_a.wav", "1_b.wav"}));
}

TEST_F(ItemsTest, TrashingAnItemMovesItToTheTrashAndRereadsItsFolder)
{
    // The trash lies in the sandbox's own data folder, so the test leaves the user's trash alone.
    const QString trash = sandbox.root() + "/data/Trash/files";
    EXPECT_TRUE(QCoro::waitFor(manager.fileOperations().trashItem(root + "/Kick/1_a.wav", library)));
    EXPECT_FALSE(QFileInfo::exists(root + "/Kick/1_a.wav"));
    EXPECT_EQ(QDir(trash).entryList(QDir::Files), QStringList{"1_a.wav"});
    // The rescan has ended when the move reports back: the sample and its row are gone.
    EXPECT_EQ(indexOf(root + "/Kick/1_a.wav"), -1);
    EXPECT_EQ(childNames(library, root + "/Kick"), QStringList{"1_b.wav"});

    EXPECT_TRUE(QCoro::waitFor(manager.fileOperations().trashItem(root + "/Kicks", library)));
    EXPECT_EQ(childNames(library, root), (QStringList{"1_top.wav", "Kick/"}));
    EXPECT_EQ(indexOf(root + "/Kicks/1_d.wav"), -1);
    // Neither of the two trashed items left an undo step.
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(ItemsTest, AFailedTrashIsPrintedAndLeavesTheLibraryAsItWas)
{
    // The file goes behind the library's back, so its sample still exists but there is nothing to
    // move to the trash. The snapshot is taken afterwards and does not contain it.
    QFile::remove(root + "/1_top.wav");
    const auto before = snapshot(root);
    UserMessages::shared().take();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QCoro::waitFor(manager.fileOperations().trashItem(root + "/1_top.wav", library)));
    // Without a library the call is refused before Kick is touched, and the final snapshot still
    // holds that folder.
    EXPECT_FALSE(QCoro::waitFor(manager.fileOperations().trashItem(root + "/Kick", nullptr)));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("Failed to delete item: ", 0), 0u) << printed;
    // The leading line break shows that this message starts a line of its own after the first
    // failure, and it has no details.
    EXPECT_NE(printed.find("\nFailed to access security-scoped resource for delete\n"), std::string::npos) << printed;
    const QList<UserMessages::Message> told = UserMessages::shared().take();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].text, "Failed to delete item");
    EXPECT_FALSE(told[0].details.isEmpty());
    EXPECT_EQ(told[1], (UserMessages::Message{"Failed to access security-scoped resource for delete", ""}));
    EXPECT_EQ(snapshot(root), before);
    // No rescan ran: the missing file's sample stays until one does.
    EXPECT_NE(indexOf(root + "/1_top.wav"), -1);
}
