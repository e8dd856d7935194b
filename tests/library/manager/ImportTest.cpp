/*
 * Drives imports into a sample library from the drop to the finished model: files and folders are
 * copied to disk, sorted into imported, skipped and failed, and the new files then join the sample
 * list and the folder tree. Most tests go through the fixture's blocking import(), while those
 * about threading hold the task themselves and let the event loop turn before they wait for it.
 * Others call addImportedFiles() directly on files already in place, which leaves out the copying.
 * Results are compared as one line of text, so their order is checked as well.
 */
#include "FileOpsTestSupport.h"

#include "platform/BackgroundPool.h"
#include "platform/SecurityScopedAccess.h"
#include "support/PoolGate.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"
#include "support/LibrarySamples.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace import_test {
namespace {

// A file that cannot be opened yields "<missing>", which stays distinct from the empty array of an
// empty file.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first and replaces earlier content. The file is closed on return, so
// its bytes are on disk before the next step. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// One line per entry, joined: readable in a failure message.
std::string names(const QList<LibraryManager::ImportFileResult>& results)
{
    // Shows the source's file name, the name of the folder it was bound for, and the error or
    // "ok", as in "kick.wav -> Drums ok".
    QStringList list;
    for (const auto& result : results)
        list << QFileInfo(result.sourceURL).fileName() + " -> " + QDir(QFileInfo(result.destinationURL).path()).dirName()
                    + " " + result.error.value_or("ok");
    return list.join(" | ").toStdString();
}

// Starts each test with a library that has neither samples nor tree nodes, beside a folder of
// files to drop. Tests that need existing contents write them and then replace the library with
// one from libraryOf(). The sandbox is declared first because the two paths are initialised from
// it, and it is destroyed last, after the manager and the library.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(root);
        library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
        // Two files share a name but differ in length, so comparing bytes tells which of them was
        // copied.
        AudioFixtures::write(outside + "/kick.wav", AudioFixtures::Spec::seconds(0.05));
        AudioFixtures::write(outside + "/other/kick.wav", AudioFixtures::Spec::seconds(0.1));
        write(outside + "/notes.txt", "text");
    }

    // Blocks until the import task has ended. No folder means the library's own folder, and an
    // existing file is kept unless overwrite is set.
    LibraryManager::ImportResult import(const QList<QString>& files, std::optional<QString> folder, bool overwrite = false)
    {
        return QCoro::waitFor(manager.importFiles(files, library, folder, overwrite));
    }

    TestSandbox sandbox;
    QString root = sandbox.path("library");
    QString outside = sandbox.path("desktop");
    managertest::TestManager manager;
    SampleLibraryPtr library;
};

} // namespace

TEST_F(ImportTest, CopiesIntoARecreatedFolderSkipsTakenNamesAndAddsTheNewFilesToTheModel)
{
    // Drums does not exist yet and is made by the import. Files are taken in order, so the second
    // kick.wav finds the name used by the first and is skipped.
    const auto result = import({outside + "/kick.wav", outside + "/other/kick.wav", outside + "/notes.txt"},
                               root + "/Drums");
    EXPECT_EQ(names(result.imported), "kick.wav -> Drums ok | notes.txt -> Drums ok");
    EXPECT_EQ(names(result.skipped), "kick.wav -> Drums File already exists");
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_TRUE(result.imported[0].success);
    EXPECT_EQ(bytes(root + "/Drums/kick.wav"), bytes(outside + "/kick.wav"));
    EXPECT_EQ(bytes(root + "/Drums/notes.txt"), "text");

    // Handed on: both files become samples of the library, analysed.
    ASSERT_EQ(library->samples().size(), 2);
    EXPECT_EQ(library->samples()[0]->url(), root + "/Drums/kick.wav");
    EXPECT_TRUE(library->samples()[0]->isAnalyzed());
}

TEST_F(ImportTest, OverwriteReplacesOtherFilesButNeverAFileDroppedOntoItself)
{
    write(root + "/kick.wav", "old");
    write(root + "/own.wav", "mine");
    // The second source already is its own destination. Even with overwrite on it must be skipped,
    // since replacing it would destroy the only copy.
    const auto result = import({outside + "/kick.wav", root + "/own.wav"}, std::nullopt, true);
    EXPECT_EQ(names(result.imported), "kick.wav -> library ok");
    EXPECT_EQ(names(result.skipped), "own.wav -> library File already exists");
    EXPECT_EQ(bytes(root + "/kick.wav"), bytes(outside + "/kick.wav"));
    EXPECT_EQ(bytes(root + "/own.wav"), "mine");
}

TEST_F(ImportTest, NothingImportedLeavesTheModelAlone)
{
    write(root + "/kick.wav", "old");
    // A plain file stands where a parent folder is needed, so Blocked/Sub cannot be made and each
    // dropped file reports that error.
    write(root + "/Blocked", "a file where the folder should be");
    auto result = import({outside + "/kick.wav", outside + "/missing.wav"}, std::nullopt);
    EXPECT_EQ(names(result.skipped), "kick.wav -> library File already exists");
    EXPECT_EQ(names(result.failed), "missing.wav -> library Copy failed: No such file or directory");
    EXPECT_EQ(bytes(root + "/kick.wav"), "old");

    result = import({outside + "/kick.wav", outside + "/notes.txt"}, root + "/Blocked/Sub");
    EXPECT_EQ(names(result.failed), "kick.wav -> Sub Cannot create destination folder: Not a directory | "
                                    "notes.txt -> Sub Cannot create destination folder: Not a directory");

    // A folder outside the library is refused the same way and nothing is created there.
    result = import({outside + "/kick.wav"}, root + "/../escape");
    // The path begins with the library's root as text but leads out of it through "..", so a mere
    // comparison of prefixes would let it pass.
    EXPECT_EQ(result.failed.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(sandbox.root() + "/escape"));
    EXPECT_TRUE(library->samples().isEmpty());
    EXPECT_TRUE(library->rootItems().isEmpty());
}

TEST_F(ImportTest, AFolderComesWithEverythingInItAndEntersTheTreeAsAScanListsIt)
{
    managertest::writeAudio(outside + "/Loops/one.wav");
    managertest::writeAudio(outside + "/Loops/Deep/two.wav");
    write(outside + "/Loops/readme.txt", "not audio");
    managertest::writeAudio(root + "/Drums/kick.wav");
    // The library from SetUp knows nothing of the file just written, so it is replaced by one that
    // lists it.
    library = managertest::libraryOf(manager, root, BuiltInModule::generic);

    auto result = import({outside + "/Loops"}, root + "/Drums");
    // A folder gives one result for the whole of it, not one for each file inside.
    EXPECT_EQ(names(result.imported), "Loops -> Drums ok");
    EXPECT_TRUE(result.failed.isEmpty()) << names(result.failed);
    EXPECT_EQ(bytes(root + "/Drums/Loops/Deep/two.wav"), bytes(outside + "/Loops/Deep/two.wav"));
    EXPECT_EQ(bytes(root + "/Drums/Loops/readme.txt"), "not audio");
    // Files and folders are sorted together without regard to case: "kick.wav" comes before
    // "Loops/", which a comparison by character code would reverse.
    EXPECT_EQ(managertest::childNames(library, root + "/Drums"), (QStringList{"kick.wav", "Loops/"}));
    // readme.txt was copied but gets no node, because inside a folder only audio is listed. A text
    // file dropped on its own, as in the first test, does become a sample.
    EXPECT_EQ(managertest::childNames(library, root + "/Drums/Loops"), (QStringList{"Deep/", "one.wav"}));
    QStringList samples;
    for (const SamplePtr& sample : library->samples()) {
        samples << QDir(root).relativeFilePath(sample->url());
        EXPECT_TRUE(sample->isAnalyzed()) << sample->url().toStdString();
    }
    EXPECT_EQ(samples, (QStringList{"Drums/kick.wav", "Drums/Loops/Deep/two.wav", "Drums/Loops/one.wav"}));
    ASSERT_TRUE(library->structureValidation());
    EXPECT_EQ(library->structureValidation()->info, QStringList{"3 samples"}) << "judged again after the import";

    // Dropped again, onto its own folder or into itself, it changes nothing.
    result = import({outside + "/Loops"}, root + "/Drums");
    EXPECT_EQ(names(result.skipped), "Loops -> Drums File already exists");
    // Drums already lies in the library's own folder, so source and destination are the same and
    // it counts as taken.
    result = import({root + "/Drums"}, std::nullopt);
    EXPECT_EQ(names(result.skipped), "Drums -> library File already exists");
    // Copying a folder into its own subfolder would keep meeting its own copy, so it fails before
    // anything is created.
    result = import({root + "/Drums"}, root + "/Drums/Loops");
    EXPECT_EQ(names(result.failed), "Drums -> Loops Copy failed: Invalid argument");
    EXPECT_FALSE(QFileInfo::exists(root + "/Drums/Loops/Drums"));
    EXPECT_EQ(library->samples().size(), 3);
}

// A dropped folder may hold thousands of files: the window runs on while it is copied and
// listed, and shows it only once it is on disk.
TEST_F(ImportTest, AFolderIsCopiedAndListedOffTheMainThreadAndShownOnceOnDisk)
{
    managertest::writeAudio(outside + "/Loops/one.wav");
    managertest::writeAudio(outside + "/Loops/Deep/two.wav");
    library = managertest::libraryOf(manager, root, BuiltInModule::generic);

    // The task is kept in an optional so that it can start while the gate stands and be awaited
    // after the gate is gone.
    std::optional<QCoro::Task<LibraryManager::ImportResult>> importing;
    {
        PoolGate gate(BackgroundPools::fileWork());
        importing = manager.importFiles({outside + "/Loops"}, library, std::nullopt, false);
        // The main thread gets its turn here. Had the copy been done on it, the folder would
        // already show in the checks below.
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFileInfo::exists(root + "/Loops"));
        EXPECT_TRUE(library->rootItems().isEmpty());
        EXPECT_TRUE(library->samples().isEmpty());
    }
    // The wait must stay outside the gate's block: the work needs the held pool, so waiting inside
    // would never end.
    const LibraryManager::ImportResult result = QCoro::waitFor(std::move(*importing));
    EXPECT_EQ(names(result.imported), "Loops -> library ok");
    EXPECT_EQ(managertest::childNames(library, root + "/Loops"), (QStringList{"Deep/", "one.wav"}));
    ASSERT_EQ(library->samples().size(), 2);
}

// Tens of thousands of files may be placed at once: their samples and tree nodes are made on
// the pool while the window runs on, and arrive together.
TEST_F(ImportTest, placedFilesAreMadeIntoSamplesOffTheMainThread)
{
    managertest::writeAudio(root + "/one.wav");
    managertest::writeAudio(root + "/Two.wav");

    std::optional<QCoro::Task<>> adding;
    {
        PoolGate gate(BackgroundPools::fileWork());
        adding = manager.addImportedFiles({root + "/Two.wav", root + "/one.wav"}, library);
        // Several turns, so that a step queued by an earlier one would also have run before the
        // model is checked.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(library->samples().isEmpty());
        EXPECT_TRUE(library->rootItems().isEmpty());
    }
    QCoro::waitFor(std::move(*adding));
    // The files were handed over with Two.wav first, yet the tree sorts them by name without
    // regard to case.
    EXPECT_EQ(managertest::childNames(library, root), (QStringList{"one.wav", "Two.wav"}));
    ASSERT_EQ(library->samples().size(), 2);
    for (const SamplePtr& sample : library->samples())
        EXPECT_EQ(sample->libraryURL(), root);
}

// Two imports into one library at once: the list each lengthens off the main thread may be
// replaced meanwhile by the other's, whose samples it keeps.
TEST_F(ImportTest, ImportsAtOnceKeepEachOthersSamples)
{
    QList<QString> first, second;
    for (int i = 0; i < 200; ++i) {
        first << root + QStringLiteral("/a/%1.wav").arg(i);
        second << root + QStringLiteral("/b/%1.wav").arg(i);
        write(first.last(), "");
        write(second.last(), "");
    }
    // Both tasks are started before either is awaited, so their work can overlap. If one simply
    // stored its own list over the other's, 200 samples would remain instead of 400.
    QCoro::Task<> adding = manager.addImportedFiles(first, library);
    QCoro::Task<> alsoAdding = manager.addImportedFiles(second, library);
    QCoro::waitFor(std::move(adding));
    QCoro::waitFor(std::move(alsoAdding));
    EXPECT_EQ(library->samples().size(), 400);
}

// A drop of hundreds of files is copied in groups: each file is still reported in its place,
// a taken name and a vanished file among the copied ones.
TEST_F(ImportTest, ManyDroppedFilesAreEachReportedInTheirOrder)
{
    // Occupies one name in the middle of the drop, so the skipped file has copied ones on both
    // sides.
    write(root + "/f250.txt", "theirs");
    QList<QString> files;
    QStringList copied;
    for (int i = 0; i < 300; ++i) {
        files << outside + QStringLiteral("/many/f%1.txt").arg(i);
        if (i == 280) // gone before it is copied
            continue;
        write(files.last(), QByteArray::number(i));
        if (i != 250)
            copied << QStringLiteral("f%1.txt -> library ok").arg(i);
    }
    // By the time this second f7.txt is reached, the first has taken the name, so it ends up among
    // the skipped.
    files << outside + "/many/f7.txt"; // dropped twice

    const auto result = import(files, std::nullopt);
    EXPECT_EQ(names(result.imported), copied.join(" | ").toStdString());
    EXPECT_EQ(names(result.skipped), "f250.txt -> library File already exists | f7.txt -> library File already exists");
    EXPECT_EQ(names(result.failed), "f280.txt -> library Copy failed: No such file or directory");
    EXPECT_EQ(bytes(root + "/f250.txt"), "theirs");
    EXPECT_EQ(bytes(root + "/f299.txt"), "299");
    // 300 files less the taken f250 and the vanished f280. The f250.txt already on disk does not
    // enter the model through a skipped import.
    EXPECT_EQ(library->samples().size(), 298);
}

TEST_F(ImportTest, importedFilesJoinTheListAndTheTreeAndAreAnalysedInOrder)
{
    const QString lib = sandbox.path("Lib");
    QDir().mkpath(lib + "/Kit");
    const QStringList files{lib + "/b.wav", lib + "/Kit/x.wav", lib + "/Gone/y.wav", lib + "/A.wav"};
    // Gone exists on disk but has no node in the tree set up below. Its y.wav therefore joins the
    // sample list and appears nowhere in the tree.
    QDir().mkpath(lib + "/Gone");
    for (const QString& path : files)
        ASSERT_TRUE(AudioFixtures::write(path, AudioFixtures::Spec::seconds(0.05)));

    auto target = SampleLibrary::create(lib, std::nullopt, BuiltInModule::generic);
    auto kit = FileSystemItem::create(lib + "/Kit", true);
    // An empty list of children marks the folder as listed but empty, which differs from having no
    // list at all.
    kit->setChildren(QList<FileSystemItemPtr>{});
    target->setRootItems({kit});
    const SamplePtr existing = Sample::create(lib + "/Kit/old.wav", lib);
    setJoinedSamples(*target, {existing});

    QCoro::waitFor(manager.addImportedFiles(files, target));

    ASSERT_EQ(target->samples().size(), 5);
    EXPECT_EQ(target->samples().first(), existing);
    // New samples follow the existing one in the order they were passed, while the tree below is
    // sorted by name.
    EXPECT_EQ(managertest::sampleURLs(target->samples().mid(1)), files);
    for (const auto& sample : target->samples().mid(1)) {
        EXPECT_TRUE(sample->isAnalyzed()) << sample->url().toStdString();
        EXPECT_EQ(sample->libraryURL(), lib);
    }
    EXPECT_EQ(managertest::itemNames(target->rootItems()), (QStringList{"A", "b", "Kit"}));
    EXPECT_EQ(managertest::itemNames(kit->children()), QStringList{"x"});
    // Each access to the library folder opened during the import has been closed again.
    EXPECT_EQ(SecurityScopedAccess::openCount(lib), 0);
}

} // namespace import_test
