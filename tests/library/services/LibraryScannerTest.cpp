#include "../manager/ManagerTestSupport.h"

#include "analysis/AudioAnalyzer.h"
#include "library/services/LibraryScanner.h"
#include "library/services/LibraryStore.h"
#include "library/services/LibraryTree.h"
#include "platform/BackgroundPool.h"
#include "model/metadata/MetadataStore.h"
#include "platform/UserDefaults.h"
#include "support/PoolGate.h"
#include "support/TestSandbox.h"
#include "support/WalkedCounts.h"
#include "support/LibrarySamples.h"

#include <QSignalSpy>

#include <qcoro/qcorotask.h>

using namespace managertest;

namespace library_scanner_test {
namespace {

// A scanner on its own, with no library manager: what it hands over is recorded.
class LibraryScannerTest : public ::testing::Test {
protected:
    TestSandbox sandbox;
    LibraryStore store{[]() -> UserDefaults& { return UserDefaults::standard(); }};
    struct HandedOver {
        SampleLibraryPtr library;
        bool wasScanning = false;
        QString phase;
    };
    QList<HandedOver> handedOver;
    LibraryScanner scanner{AudioAnalyzer::shared(), []() -> MetadataStore& { return MetadataStore::shared(); }, store,
                           [this](const SampleLibraryPtr& library) {
                               handedOver.append({library, library->isScanning(), library->scanPhase()});
                           }};
};

} // namespace

TEST_F(LibraryScannerTest, WalkOrdersLikeAFileBrowserAndKeepsOnlySamplesFoldersAndBankFiles)
{
    const QString root = sandbox.path("Lib");
    for (const char* name : {"z.wav", "b.wav", "A.wav", "Take 10.wav", "Take 9.wav", "Kick.WAV", "loop.Flac",
                             "tone.RAW", "notes.txt", "cover.png", "noext", "info.txt", ".hidden.wav",
                             ".secret/h.wav", "Kit/x.wav", "Bank01/INFO.TXT", "Bank01/s.wav",
                             "Banker/info.txt"})
        touch(root + "/" + name);
    QDir(root).mkpath("Project10");
    QDir(root).mkpath("Project2");
    // Links are not followed: neither a file link nor a folder link back up the tree.
    ASSERT_TRUE(QFile::link(root + "/A.wav", root + "/link.wav"));
    ASSERT_TRUE(QFile::link(root, root + "/Kit/loop"));

    QList<SamplePtr> samples;
    const auto items = scanner.scanDirectory(root + "/", root, samples);

    EXPECT_EQ(dump(items), "A.wav b.wav Bank01/(INFO.TXT* s.wav) Banker/() Kick.WAV Kit/(x.wav) loop.Flac "
                           "Project2/() Project10/() Take 9.wav Take 10.wav tone.RAW z.wav");
    EXPECT_EQ(relativePaths(samples, root),
              QStringList({"A.wav", "b.wav", "Bank01/s.wav", "Kick.WAV", "Kit/x.wav", "loop.Flac", "Take 9.wav",
                           "Take 10.wav", "tone.RAW", "z.wav"}));
    for (const SamplePtr& sample : samples)
        EXPECT_EQ(sample->libraryURL(), root);
    EXPECT_EQ(items.at(2)->children()->at(0)->url(), root + "/Bank01/INFO.TXT");

    QList<SamplePtr> none;
    EXPECT_TRUE(scanner.scanDirectory(root + "/missing", root, none).isEmpty());
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(LibraryScannerTest, WalkRemovesOnlyOurOwnTemporaryFilesOnceADayOld)
{
    const QString root = sandbox.path("Lib");
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    const auto age = [&](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
        ASSERT_TRUE(file.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime));
    };
    touch(root + "/kick.wav");
    const QString stale = root + "/Kit/.cratewright-tmp-0badc0de";
    const QString fresh = root + "/Kit/.cratewright-tmp-12345678"; // a write may still be running
    touch(stale);
    touch(fresh);
    age(stale);
    // Names the pattern does not cover, and items that are not regular files, are the user's.
    const QStringList kept{root + "/.cratewright-tmp-notours", root + "/.cratewright-tmp-0badc0de.wav",
                           root + "/.hidden"};
    for (const QString& path : kept) {
        touch(path);
        age(path);
    }
    ASSERT_TRUE(QDir(root).mkpath(".cratewright-tmp-ffffffff"));
    ASSERT_TRUE(QFile::link(root + "/kick.wav", root + "/.cratewright-tmp-eeeeeeee"));

    QList<SamplePtr> samples;
    const auto items = scanner.scanDirectory(root, root, samples);

    EXPECT_EQ(dump(items), "kick.wav Kit/()");
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(root + "/.cratewright-tmp-ffffffff").isDir());
    EXPECT_TRUE(QFileInfo(root + "/.cratewright-tmp-eeeeeeee").isSymLink());
}

// A sample library is handed over once its cached results are in, while it still scans; a
// collection is analysed whole and never handed over.
TEST_F(LibraryScannerTest, OnlyASampleLibraryIsHandedOverAndBeforeItsScanEnds)
{
    const QString samples = sandbox.path("Samples");
    const QString kit = sandbox.path("Kit");
    writeAudio(samples + "/a.wav");
    writeAudio(kit + "/b.wav");
    auto library = sampleLibrary(samples);
    auto collectionLibrary = collection(kit);

    QCoro::waitFor(scanner.scanLibrary(collectionLibrary, false));
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_TRUE(collectionLibrary->samples().first()->isAnalyzed());

    QCoro::waitFor(scanner.scanLibrary(library, false));
    ASSERT_EQ(handedOver.size(), 1);
    EXPECT_EQ(handedOver.first().library, library);
    EXPECT_TRUE(handedOver.first().wasScanning);
    EXPECT_EQ(handedOver.first().phase, "Loading cached analysis...");
    EXPECT_FALSE(library->isScanning());
    EXPECT_FALSE(library->samples().first()->isAnalyzed()) << "the scanner itself analyses no sample-library file";
}

// A scanned library arrives with its counts taken where its items were made: nothing is left to
// count on the main thread when it is first listed, and what is kept is what a walk finds after
// the scan's own verdicts changed every sample.
TEST_F(LibraryScannerTest, AScannedLibraryArrivesWithEveryFolderAndItsListCounted)
{
    const QString root = sandbox.path("Kit");
    for (const char* file : {"A/a1.wav", "A/a2.wav", "A/B/b1.wav", "A/B/C/c1.wav", "D/d1.wav", "top.wav"})
        writeAudio(root + "/" + file, QByteArray(file).contains('2') ? 22050 : 44100);
    auto library = collection(root);
    QCoro::waitFor(scanner.scanLibrary(library, false));
    ASSERT_EQ(library->samples().size(), 6);

    FolderCounts& counts = library->counts();
    EXPECT_TRUE(counts.countsListRows());
    std::function<void(const QList<FileSystemItemPtr>&)> expectKept = [&](const QList<FileSystemItemPtr>& items) {
        for (const FileSystemItemPtr& item : items) {
            if (item->sample())
                continue;
            EXPECT_TRUE(counts.isKept(*item)) << item->url().toStdString();
            EXPECT_EQ(counts.ofFolder(*item).counts, walkedCounts(item->children().value_or(QList<FileSystemItemPtr>{})))
                << item->url().toStdString();
            expectKept(item->children().value_or(QList<FileSystemItemPtr>{}));
        }
    };
    expectKept(library->rootItems());
    EXPECT_EQ(counts.ofSamples(library->samples()), walkedCounts(library->samples()));
    EXPECT_GT(counts.ofSamples(library->samples()).valid, 0) << "the scan's verdicts reached the kept counts";
}

// A library's tree is made on a worker with its nodes already in the library's tree, yet none
// of them tells the library of its making: a change deep inside it later still reaches the
// library (its counts and the sidebar's rows). Each sample has the extension its path gives,
// whatever its case.
TEST_F(LibraryScannerTest, EveryNodeOfAScannedLibraryIsInItsTreeAndEverySampleHasItsPathsExtension)
{
    const QString root = sandbox.path("Samples");
    for (const char* file : {"top.WAV", "A/a.Flac", "A/B/b.aiff", "A/B/C/c.Aif", "A/B/C/d.mp3", "Bank01/info.txt",
                             "Bank01/s.raw", "D/e.M4A", "D/f.ogg"})
        touch(root + "/" + file);
    auto library = sampleLibrary(root);
    QSignalSpy changed(library.get(), &SampleLibrary::folderChildrenChanged);
    QCoro::waitFor(scanner.scanLibrary(library, false));
    ASSERT_EQ(library->samples().size(), 8);
    ASSERT_TRUE(library->treeSink());
    EXPECT_EQ(changed.size(), 0) << "no folder of a tree still being made tells the library (from the worker)";

    int nodes = 0;
    std::function<void(const QList<FileSystemItemPtr>&)> expectInTree = [&](const QList<FileSystemItemPtr>& items) {
        for (const FileSystemItemPtr& item : items) {
            ++nodes;
            EXPECT_EQ(item->treeSink(), library->treeSink().get()) << item->url().toStdString();
            expectInTree(item->children().value_or(QList<FileSystemItemPtr>{}));
        }
    };
    expectInTree(library->rootItems());
    EXPECT_EQ(nodes, 14);
    for (const SamplePtr& sample : library->samples())
        EXPECT_EQ(sample->fileExtension(), Sample::fileExtensionOf(sample->url())) << sample->url().toStdString();
    EXPECT_EQ(library->samples().first()->fileExtension(), "flac");

    const FileSystemItemPtr deepest = LibraryTree::findFolderItem(root + "/A/B/C", library->rootItems());
    ASSERT_TRUE(deepest);
    deepest->setChildren(QList<FileSystemItemPtr>{});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toString(), deepest->id());
}

// Our own operations edit the tree while a rescan lists the disk in the background (a delete
// awaits the rescan of its folder; the next New Folder may come first): a listing older than
// those edits must not undo them when it lands.
TEST_F(LibraryScannerTest, ARescanListsAgainWhenTheTreeWasEditedDuringItsListing)
{
    const QString root = sandbox.path("Samples");
    writeAudio(root + "/Kit/a.wav");
    writeAudio(root + "/Kit/b.wav");
    auto library = sampleLibrary(root);
    QCoro::waitFor(scanner.scanLibrary(library, false));
    const FileSystemItemPtr kit = LibraryTree::findFolderItem(root + "/Kit", library->rootItems());
    ASSERT_TRUE(kit);

    QCoro::Task<> rescanning = scanner.rescanFolder(kit, library);
    // The listing is taken; its result waits in the event loop while the tree changes.
    BackgroundPools::fileWork().waitForDone();
    ASSERT_TRUE(QDir().mkdir(root + "/Kit/New Folder"));
    LibraryTree::placeTreeItem(library, FileSystemItem::create(root + "/Kit/New Folder", true), root + "/Kit");
    ASSERT_TRUE(QFile::remove(root + "/Kit/a.wav"));
    LibraryTree::removeTreeItem(library, root + "/Kit/a.wav");
    QList<SamplePtr> kept = library->samples();
    kept.removeIf([&](const SamplePtr& sample) { return sample->url() == root + "/Kit/a.wav"; });
    setJoinedSamples(*library, kept);
    QCoro::waitFor(std::move(rescanning));

    QStringList shown;
    for (const FileSystemItemPtr& child : kit->children().value_or(QList<FileSystemItemPtr>{}))
        shown.append(child->name());
    EXPECT_EQ(shown, QStringList({"b", "New Folder"}));
    QStringList listed;
    for (const SamplePtr& sample : library->samples())
        listed.append(sample->url());
    EXPECT_EQ(listed, QStringList{root + "/Kit/b.wav"});
}

// A sample library's cached results are looked up as soon as its listing is in, for the type it
// had when the scan began; one given another type meanwhile is judged by the type it has now.
TEST_F(LibraryScannerTest, ASampleLibraryRetypedWhileListedIsJudgedByItsNewType)
{
    const QString root = sandbox.path("Samples");
    writeAudio(root + "/a.wav"); // 44.1 kHz 16-bit mono: fine in general, not on a Morphagene
    QCoro::waitFor(scanner.scanLibrary(collection(root), false)); // measured into the cache
    auto library = sampleLibrary(root);
    {
        PoolGate gate(BackgroundPools::fileWork());
        QCoro::Task<> scanning = scanner.scanLibrary(library, false);
        library->setCollectionType(BuiltInModule::morphagene);
        gate.open();
        QCoro::waitFor(std::move(scanning));
    }
    ASSERT_EQ(library->samples().size(), 1);
    const SamplePtr sample = library->samples().first();
    ASSERT_TRUE(sample->isAnalyzed());
    ASSERT_TRUE(sample->validation());
    EXPECT_TRUE(sample->validation()->hasSampleRateIssue());

    QCoro::waitFor(scanner.scanLibrary(sampleLibrary(root), false));
    EXPECT_FALSE(handedOver.last().library->samples().first()->validation()->hasSampleRateIssue())
        << "judged as a sample library when its type stays";
}

} // namespace library_scanner_test
