/*
 * Drives sample and folder moves through a TestManager on a real directory tree in a sandbox, then
 * compares the disk, the library's tree and the undo state with what each move should leave. The
 * fixture writes five files and lists them once; its helpers run each move's coroutine to the end,
 * so the checks that follow see the finished move. Refusals and failures are read from two places,
 * standard output and the shared UserMessages store. That store outlives a single move, so the
 * tests empty it with take() before they compare it. The last test checks the path rewriting
 * alone, on samples that need no files.
 */
#include "FileOpsTestSupport.h"

#include "analysis/AudioAnalyzer.h"
#include "platform/UserMessages.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace managertest;

namespace {

// Kick and Kicks are both present on purpose: one name is a prefix of the other, so a path
// comparison that ignores the separator would mix them up.
class MovesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : {"Kick/a.wav", "Kick/b.wav", "Snare/c.wav", "Kicks/d.wav", "top.wav"})
            writeAudio(root + "/" + file);
        library = libraryOf(manager, root, BuiltInModule::generic);
        // The helpers look samples up by path, so a listing that came up short would make the
        // later lookups meaningless; ASSERT ends the set-up there.
        ASSERT_EQ(library->samples().size(), 5);
    }

    // Takes file paths relative to the root but an absolute destination. The samples come from the
    // library's list and not from disk, so a file deleted after the listing can still be handed
    // over, which is how the tests bring about a failing move.
    void moveSamples(const QList<QString>& files, const QString& destination)
    {
        QList<SamplePtr> samples;
        for (const QString& file : files)
            samples << sampleAt(library, root + "/" + file);
        QCoro::waitFor(manager.moveSamples(samples, destination, library, true));
    }

    void moveFolder(const QString& folder, const QString& destination)
    {
        QCoro::waitFor(manager.moveFolder(folder, destination, library, true));
    }

    TestSandbox sandbox;
    // Initialised from the sandbox, so it must stay declared below it: members are built in the
    // order of their declaration.
    QString root = sandbox.path("library");
    managertest::TestManager manager;
    SampleLibraryPtr library;
};

} // namespace

TEST_F(MovesTest, SamplesFromTwoFoldersMoveAsOneStepAndUndoRedoRestoreTreeAndBytes)
{
    // Taken before the move, so that comparing it after the undo covers the files' contents as
    // well as their places.
    const auto before = snapshot(root);
    const SamplePtr a = sampleAt(library, root + "/Kick/a.wav");
    moveSamples({"Kick/a.wav", "Snare/c.wav"}, root + "/Kicks");

    EXPECT_EQ(a->url(), root + "/Kicks/a.wav"); // the same object, moved
    EXPECT_EQ(library->samples().size(), 5);
    EXPECT_EQ(childNames(library, root + "/Kicks"), (QStringList{"a.wav", "c.wav", "d.wav"}));
    EXPECT_EQ(childNames(library, root + "/Kick"), QStringList{"b.wav"});
    EXPECT_TRUE(childNames(library, root + "/Snare").isEmpty());
    EXPECT_TRUE(AudioAnalyzer::shared().cache().cachedAnalysis(root + "/Kicks/a.wav").has_value());
    EXPECT_TRUE(manager.canUndo());
    EXPECT_EQ(manager.undoActionName(), "Move 2 Files");

    // Fetched at its new path, as c was not held before the move. The undo condition below needs
    // both objects, since it holds once each reports its former path again.
    const SamplePtr c = sampleAt(library, root + "/Kicks/c.wav");
    undo(manager, [&] { return a->url() == root + "/Kick/a.wav" && c->url() == root + "/Snare/c.wav"; });
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(childNames(library, root + "/Kick"), (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(childNames(library, root + "/Snare"), QStringList{"c.wav"});
    // One undo leaves nothing more to undo, which shows that the two files were recorded as a
    // single step.
    EXPECT_FALSE(manager.canUndo());
    EXPECT_TRUE(manager.canRedo());

    redo(manager, [&] { return a->url() == root + "/Kicks/a.wav" && c->url() == root + "/Kicks/c.wav"; });
    EXPECT_EQ(childNames(library, root + "/Kicks"), (QStringList{"a.wav", "c.wav", "d.wav"}));
    EXPECT_TRUE(QFile::exists(root + "/Kicks/c.wav"));
    EXPECT_TRUE(manager.canUndo());
}

TEST_F(MovesTest, TakenNamesAreSkippedSilentlyFailuresPrintAndOnlyMovedFilesCount)
{
    // Written straight to disk after the listing, so the name is taken in the destination although
    // the library has no sample for it.
    writeAudio(root + "/Kicks/b.wav");
    QFile::remove(root + "/Snare/c.wav"); // its move fails
    UserMessages::shared().take();
    testing::internal::CaptureStdout();
    // Four files, four outcomes in order: b.wav finds its name taken, c.wav is gone from disk,
    // a.wav moves, and d.wav already lies in the destination. One file moved, so the step is
    // called "Move File" and not "Move 4 Files", and c.wav alone is reported.
    moveSamples({"Kick/b.wav", "Snare/c.wav", "Kick/a.wav", "Kicks/d.wav"}, root + "/Kicks");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to move c.wav: No such file or directory\n");
    EXPECT_EQ(UserMessages::shared().take(),
              (QList<UserMessages::Message>{{"Failed to move a file", "c.wav: No such file or directory"}}));
    EXPECT_EQ(manager.undoActionName(), "Move File");
    EXPECT_EQ(sampleAt(library, root + "/Kick/b.wav")->url(), root + "/Kick/b.wav");

    // Nothing moved: no step, the mirrors keep their values, nothing printed.
    testing::internal::CaptureStdout();
    moveSamples({"Kicks/d.wav"}, root + "/Kicks");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(UserMessages::shared().take().isEmpty());

    // Every file of a drop that failed is named in one message.
    QFile::remove(root + "/Kick/b.wav");
    QFile::remove(root + "/top.wav");
    testing::internal::CaptureStdout();
    moveSamples({"Kick/b.wav", "top.wav"}, root + "/Snare");
    // Ends the capture and drops the text, because this part checks the message and not the
    // printed lines.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(UserMessages::shared().take(),
              (QList<UserMessages::Message>{{"Failed to move 2 files",
                                             "b.wav: No such file or directory\ntop.wav: No such file or directory"}}));
    // Still the name of the earlier step for a.wav: a drop in which each file failed adds no step
    // of its own.
    EXPECT_EQ(manager.undoActionName(), "Move File");

    // A name that reappeared in the former folder is skipped when undoing.
    touch(root + "/Kick/a.wav", "newcomer");
    testing::internal::CaptureStdout();
    manager.undoManager()->undo();
    manager.updateUndoState();
    QCoreApplication::processEvents(); // the inverse starts and, moving nothing, ends at once
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(QFile::exists(root + "/Kicks/a.wav"));
    EXPECT_EQ(snapshot(root).value("Kick/a.wav"), "newcomer");
    // The undo moved nothing, so there is nothing to redo either.
    EXPECT_FALSE(manager.canRedo());
}

TEST_F(MovesTest, FolderMoveRescansAndUndoes)
{
    const auto before = snapshot(root);
    // Differs from the generic type given in SetUp, so the check after the move shows that the
    // rescan kept the type instead of resetting it.
    library->setCollectionType(BuiltInModule::octatrack);
    moveFolder(root + "/Kick", root + "/Kicks");
    EXPECT_TRUE(QFile::exists(root + "/Kicks/Kick/a.wav"));
    EXPECT_TRUE(sampleAt(library, root + "/Kicks/Kick/b.wav"));
    EXPECT_EQ(childNames(library, root + "/Kicks"), (QStringList{"d.wav", "Kick/"}));
    EXPECT_EQ(library->collectionType(), CollectionType(BuiltInModule::octatrack));
    EXPECT_EQ(manager.undoActionName(), "Move Folder");

    undo(manager);
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(manager.redoActionName(), "Move Folder");
    redo(manager);
    EXPECT_TRUE(QFile::exists(root + "/Kicks/Kick/a.wav"));
}

TEST_F(MovesTest, FolderMovesThatAreRefusedChangeNothing)
{
    // Both Sub folders serve the table below: Kick/Sub is a destination inside the moved folder,
    // and Snare/Sub collides with it when dropped on Kick.
    QDir().mkpath(root + "/Kick/Sub");
    QDir().mkpath(root + "/Snare/Sub");
    const auto before = snapshot(root);
    // The window is told each refusal but a folder dropped where it already is.
    const struct {
        QString folder, destination, line;
        QList<UserMessages::Message> told;
    } cases[] = {
        {root + "/Kick", root, "Folder already exists at destination\n", {}},
        {root + "/Kick", root + "/Kick", "Cannot move folder into itself or its descendants\n",
         {{"Cannot move folder into itself or its descendants", ""}}},
        {root + "/Kick", root + "/Kick/Sub", "Cannot move folder into itself or its descendants\n",
         {{"Cannot move folder into itself or its descendants", ""}}},
        {root + "/Snare/Sub", root + "/Kick", "Folder already exists at destination\n",
         {{"Folder already exists at destination", ""}}},
        {root + "/Kick", sandbox.root(), "Failed to move folder: The destination is outside the library\n",
         {{"Failed to move folder", "The destination is outside the library"}}},
    };
    UserMessages::shared().take();
    // Output and messages are both drained in each round, so a case is compared with its own
    // report and not with that of the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        testing::internal::CaptureStdout();
        moveFolder(c.folder, c.destination);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line.toStdString());
        EXPECT_EQ(UserMessages::shared().take(), c.told);
    }
    EXPECT_EQ(snapshot(root), before);
    EXPECT_FALSE(manager.canUndo());
}

TEST(RewriteMovedPaths, LeavesSiblingsWithTheSamePrefixAlone)
{
    managertest::TestManager manager;
    auto inside = Sample::create("/lib/Kick/a.wav");
    auto sibling = Sample::create("/lib/Kicks/b.wav");
    auto deeper = Sample::create("/lib/Kick/Sub/c.wav");
    // A bare prefix test for "/lib/Kick" would also match "/lib/Kicks/b.wav" and turn it into
    // "/lib/Drums/Kicks/b.wav". The match has to end at a separator, while files at greater depth,
    // such as Sub/c.wav, still follow the folder.
    LibraryFileOperations::rewriteMovedPaths({inside, sibling, deeper}, "/lib/Kick", "/lib/Drums/Kick");
    EXPECT_EQ(inside->url(), "/lib/Drums/Kick/a.wav");
    EXPECT_EQ(sibling->url(), "/lib/Kicks/b.wav");
    EXPECT_EQ(deeper->url(), "/lib/Drums/Kick/Sub/c.wav");
}
