/*
 * Drives a LibraryManager through adding, flagging, removing and restoring libraries on folders of
 * generated audio, and checks both its state and what it stores. The fixture gives each test its
 * own sandbox and a spy on the shared usage reports. makeFolder writes the audio and records the
 * folder, and settle later reads that record to see whether a folder is still held open. Restart
 * tests let one manager end, then build another that takes its libraries from the stored settings.
 * Scans and analysis report back through the event loop, so the tests wait on conditions, and
 * those that scan call settle before their manager goes.
 */
#include "library/manager/LibraryManager.h"

#include "platform/BackgroundPool.h"
#include "platform/Preferences.h"
#include "platform/SecurityScopedAccess.h"
#include "platform/UsageReports.h"
#include "platform/UserDefaults.h"
#include "platform/UserMessages.h"
#include "support/AudioFixtures.h"
#include "support/LibraryFeed.h"
#include "support/PoolGate.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Params = QMap<QString, QString>;

// Milliseconds, as an upper bound: a wait returns as soon as its condition holds, so only a
// failing test takes this long.
constexpr int kTimeout = 30000;

// Both halves are needed: "not scanning" alone cannot tell a finished scan from one that has yet
// to begin, so the progress must also stand at exactly 1.0.
bool scanned(const SampleLibraryPtr& library)
{
    return !library->isScanning() && library->scanProgress() == 1.0;
}

// Restored libraries are scanned by tasks of their own.
bool waitForScans(const LibraryManager& manager)
{
    // The condition is tested again while the event loop runs, which lets the scans report back.
    // With no libraries it holds at once. The result is false if a scan is still unfinished at the
    // time-out.
    return QTest::qWaitFor([&] {
        for (const auto& library : manager.libraries())
            if (!scanned(library))
                return false;
        return true;
    }, kTimeout);
}

// Tests build their own manager as a local, so it is destroyed before the fixture's members, while
// the sandbox and its settings still exist.
class LibrariesTest : public ::testing::Test {
protected:
    // Scans leave background analysis and waveform pre-caching running; a test waits for them
    // to end (each holds its library's access until then) before the manager goes away.
    void settle(const LibraryManager& manager)
    {
        // Idle means no analysis task, no pre-caching, no waveform look-up still under way, and no
        // open access left on a folder made by makeFolder.
        const auto idle = [&] {
            if (manager.analysisScheduler().backgroundAnalysisTask() || manager.isPrecachingWaveforms()
                || manager.waveformPrecacher().isLookingUpWaveforms())
                return false;
            return std::all_of(folders.begin(), folders.end(),
                               [](const QString& f) { return SecurityScopedAccess::openCount(f) == 0; });
        };
        // A failed ASSERT leaves only this method, not the calling test, which then goes on with
        // its next statement.
        ASSERT_TRUE(QTest::qWaitFor(idle, kTimeout));
        QCoreApplication::processEvents(); // runs that were cancelled before they began
        // Handling the pending events may have changed the state seen by the first wait, so the
        // same condition has to hold once more.
        ASSERT_TRUE(QTest::qWaitFor(idle, kTimeout));
    }

    void SetUp() override
    {
        // A new spy for each test starts with an empty list, although the reports object it
        // listens to is shared by the whole process.
        events = std::make_unique<QSignalSpy>(&UsageReports::shared(), &UsageReports::eventSent);
    }

    // A folder holding short audio files at the given relative paths (folders end in "/").
    QString makeFolder(const QString& name, const QStringList& entries)
    {
        // The root carries no trailing slash. Tests compare this same string with library URLs and
        // with the keys in the store, so its form matters.
        const QString root = sandbox.root() + "/" + name;
        QDir().mkpath(root);
        folders.append(root);
        for (const QString& entry : entries) {
            if (entry.endsWith(u'/')) {
                QDir().mkpath(root + "/" + entry);
                continue;
            }
            // Parent folders are made on the way: "Kit/a.wav" creates Kit first and then writes
            // the file into it.
            QDir().mkpath(QFileInfo(root + "/" + entry).absolutePath());
            // EXPECT, because a gtest ASSERT cannot be used in a function that returns a value.
            EXPECT_TRUE(AudioFixtures::write(root + "/" + entry, AudioFixtures::Spec::seconds(0.05)));
        }
        return root;
    }

    // Stands in for closing and reopening the app: it flushes the settings, points the storage
    // away and back to the sandbox's file, then builds a manager from what is stored. End the
    // earlier manager before calling it. On return the scans are over but background analysis may
    // still run, so callers settle before they check analysis results.
    std::unique_ptr<LibraryManager> restart()
    {
        UserDefaults::standard().sync();
        UserDefaults::setStoragePath(QString());
        UserDefaults::setStoragePath(sandbox.settingsFile());
        auto manager = std::make_unique<LibraryManager>();
        EXPECT_TRUE(waitForScans(*manager));
        return manager;
    }

    // Unpacks each recorded signal into its event name and parameters, in the order sent, so that
    // a test can compare the whole list at once and notice an extra event as well as a missing
    // one.
    QList<std::pair<QString, Params>> sentEvents() const
    {
        QList<std::pair<QString, Params>> out;
        for (const auto& args : *events)
            out.append({args.at(0).toString(), args.at(1).value<Params>()});
        return out;
    }

    // Declared first, so it is destroyed last, after the spy.
    TestSandbox sandbox;
    std::unique_ptr<QSignalSpy> events;
    // The roots made so far; settle checks the open count of each.
    QStringList folders;
};

// An empty manager turns the first added folder into the sample library, even through
// addCollection. The folder includes mg1.wav, a name that gets a later collection detected as
// morphagene, so the generic type shows that detection was skipped.
TEST_F(LibrariesTest, theFirstFolderBecomesTheSampleLibrary)
{
    const QString folder = makeFolder("Samples", {"b.wav", "Kit/a.wav", "mg1.wav"});
    LibraryManager manager;

    QCoro::waitFor(manager.addCollection(folder));

    ASSERT_EQ(manager.libraries().size(), 1);
    const auto library = manager.libraries().first();
    EXPECT_EQ(library->url(), folder);
    EXPECT_EQ(library->name(), "Samples");
    EXPECT_TRUE(library->isMasterLibrary());
    EXPECT_EQ(library->collectionType(), CollectionType(BuiltInModule::generic)); // no detection
    EXPECT_EQ(manager.selectedLibrary(), library);
    // Kit/a.wav counts too: samples are gathered from subfolders.
    EXPECT_EQ(library->samples().size(), 3);
    EXPECT_TRUE(scanned(library));
    EXPECT_EQ(sentEvents(), (QList<std::pair<QString, Params>>{{"libraryAdded", {{"type", "sampleLibrary"}}}}));
    EXPECT_EQ(manager.store().loadSampleLibraryPaths(), QSet<QString>{folder});
    EXPECT_EQ(manager.store().loadBookmarks().keys(), QList<QString>{folder});
    settle(manager);
}

// A new library's folder may hold tens of thousands of files: the window shows the library
// scanning and runs on while the folder is listed and its items are made.
TEST_F(LibrariesTest, aNewLibrarysFolderIsListedOffTheMainThread)
{
    // Reels has to be the second folder, or it would become the sample library. Settling the first
    // one beforehand ends its background work before the gate is set up.
    const QString samples = makeFolder("Samples", {"a.wav"});
    const QString reels = makeFolder("Reels", {"mg1.wav", "Kit/mg2.wav"});
    LibraryManager manager;
    QCoro::waitFor(manager.addCollection(samples));
    settle(manager);

    // Held in an optional because the task is started inside the block, under the gate, but
    // awaited after it.
    std::optional<QCoro::Task<>> adding;
    {
        PoolGate gate(BackgroundPools::fileWork());
        adding = manager.addCollection(reels);
        QCoreApplication::processEvents();
        ASSERT_EQ(manager.libraries().size(), 2);
        const SampleLibraryPtr added = manager.libraries().at(1);
        EXPECT_TRUE(added->isScanning());
        EXPECT_EQ(added->scanPhase(), "Scanning files...");
        EXPECT_TRUE(added->samples().isEmpty());
        EXPECT_TRUE(added->rootItems().isEmpty());

        // The listing is in; the samples and the tree are made on the pool as well.
        gate.passOne();
        // Results from the pool come back through the event loop. Several rounds give the listing
        // time to arrive, so that the checks below do not pass merely because it was still
        // undelivered.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(added->isScanning());
        EXPECT_TRUE(added->samples().isEmpty());
        EXPECT_TRUE(added->rootItems().isEmpty());
    }
    // Awaited only now that the block has ended and the gate is gone; the pool work this task
    // depends on can then run to its end.
    QCoro::waitFor(std::move(*adding));
    const SampleLibraryPtr added = manager.libraries().at(1);
    EXPECT_EQ(added->samples().size(), 2);
    // The tree has two roots, mg1.wav and the folder Kit, while the two samples are mg1.wav and
    // Kit/mg2.wav.
    EXPECT_EQ(added->rootItems().size(), 2);
    // Made on a worker, a sample still tells a view on the main thread of its changes.
    const SamplePtr first = added->samples().first();
    // The feed must exist before the change, or it would have nothing to tell.
    LibraryFeed feed(*added);
    first->setIsIgnored(true);
    // Its analysis may be told in the same batch.
    const QList<LibraryChanges::Fields> told = feed.told(*first);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first() & LibraryChanges::Field::ignored);
    EXPECT_TRUE(scanned(added));
    settle(manager);
}

// Covers the three ways a collection can arrive: with its type detected, with a type given by the
// caller, and as a folder that is already listed. Only the detected type is written to the stored
// module types.
TEST_F(LibrariesTest, collectionsAreDetectedStoredAndAddedOnce)
{
    const QString samples = makeFolder("Samples", {"a.wav"});
    const QString morphagene = makeFolder("Reels", {"mg1.wav", "mg2.wav"});
    const QString squid = makeFolder("Squid", {"Bank1/a.wav"});
    LibraryManager manager;
    QCoro::waitFor(manager.addCollection(samples));
    // With the selection cleared, the next added collection becomes the selected one. The Squid
    // folder added after it finds a selection in place and leaves it alone.
    manager.setSelectedLibrary(nullptr);
    // Drops the libraryAdded event of the first folder, so the list compared below holds the two
    // collections only.
    events->clear();

    QCoro::waitFor(manager.addCollection(morphagene));
    QCoro::waitFor(manager.addCollection(squid, CollectionType(BuiltInModule::octatrack)));

    ASSERT_EQ(manager.libraries().size(), 3);
    const auto reels = manager.libraries().at(1);
    EXPECT_FALSE(reels->isMasterLibrary());
    EXPECT_EQ(reels->collectionType(), CollectionType(BuiltInModule::morphagene));
    EXPECT_EQ(manager.selectedLibrary(), reels); // only when nothing was selected
    // A given type is kept as given and not detected.
    EXPECT_EQ(manager.libraries().at(2)->collectionType(), CollectionType(BuiltInModule::octatrack));
    EXPECT_EQ(CollectionType::fromJsonText(manager.store().loadModuleTypes().value(morphagene).toUtf8()),
              CollectionType(BuiltInModule::morphagene));
    EXPECT_FALSE(manager.store().loadModuleTypes().contains(squid));
    // The event names the type the collection was created with, before detection.
    EXPECT_EQ(sentEvents(), (QList<std::pair<QString, Params>>{{"collectionAdded", {{"collectionType", "Generic"}}},
                                                              {"collectionAdded", {{"collectionType", "Octatrack"}}}}));

    events->clear();
    // The raw stored bytes are kept for comparison: adding a listed folder again must not even
    // rewrite its bookmark, besides adding no library and sending no event.
    const auto storedBookmarks = UserDefaults::standard().data(Preferences::libraryBookmarks);
    QCoro::waitFor(manager.addCollection(morphagene));
    EXPECT_EQ(manager.libraries().size(), 3);
    EXPECT_EQ(events->count(), 0);
    EXPECT_EQ(UserDefaults::standard().data(Preferences::libraryBookmarks), storedBookmarks);
    settle(manager);
}

// Follows one folder from detected collection to sample library and back. Flagging resets the type
// to generic and starts a rescan; unflagging changes only the flag and the stored paths.
TEST_F(LibrariesTest, flaggingAndUnflaggingASampleLibrary)
{
    const QString samples = makeFolder("Samples", {"a.wav"});
    const QString reels = makeFolder("Reels", {"mg1.wav"});
    LibraryManager manager;
    QCoro::waitFor(manager.addCollection(samples));
    QCoro::waitFor(manager.addCollection(reels));
    const auto collection = manager.libraries().at(1);
    // Confirms there is a validation to lose, so that its absence after flagging means something.
    ASSERT_TRUE(collection->structureValidation());
    const auto selected = manager.selectedLibrary();
    events->clear();

    // Adding a listed folder as a sample library flags it and rescans it without detection.
    QSignalSpy scanning(collection.get(), &SampleLibrary::isScanningChanged);
    QCoro::waitFor(manager.addSampleLibrary(reels));
    EXPECT_TRUE(collection->isMasterLibrary());
    EXPECT_EQ(collection->collectionType(), CollectionType(BuiltInModule::generic));
    EXPECT_FALSE(collection->structureValidation());
    EXPECT_EQ(manager.store().loadSampleLibraryPaths(), (QSet<QString>{samples, reels}));
    EXPECT_EQ(manager.libraries().size(), 2);
    EXPECT_EQ(manager.selectedLibrary(), selected);
    EXPECT_EQ(events->count(), 0);
    // The rescan should signal twice, once at its start and once at its end. Without the count,
    // the wait could end at once, because the library still counts as scanned from when it was
    // added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanning.count() >= 2 && scanned(collection); }, kTimeout));
    EXPECT_EQ(collection->collectionType(), CollectionType(BuiltInModule::generic));

    scanning.clear();
    manager.unsetAsSampleLibrary(collection);
    EXPECT_FALSE(collection->isMasterLibrary());
    EXPECT_EQ(collection->collectionType(), CollectionType(BuiltInModule::generic));
    EXPECT_EQ(manager.store().loadSampleLibraryPaths(), QSet<QString>{samples});
    // Gives a rescan that was queued by the call a chance to start, so that a count of zero is
    // meaningful.
    QCoreApplication::processEvents();
    EXPECT_EQ(scanning.count(), 0);
    settle(manager);
}

// Removal drops the bookmark and the module type, but the custom colour and the sample library
// path stay in the store under the folder's path.
TEST_F(LibrariesTest, removingALibraryForgetsItsBookmarkAndTypeOnly)
{
    const QString samples = makeFolder("Samples", {"a.wav"});
    const QString reels = makeFolder("Reels", {"mg1.wav"});
    const QString squid = makeFolder("Squid", {"Bank1/a.wav"});
    LibraryManager manager;
    QCoro::waitFor(manager.addCollection(samples));
    QCoro::waitFor(manager.addCollection(reels));
    QCoro::waitFor(manager.addCollection(squid));
    const auto first = manager.libraries().at(0);
    const auto second = manager.libraries().at(1);
    const auto third = manager.libraries().at(2);
    manager.saveCustomColor(QString("red"), second);
    manager.setSelectedLibrary(second);

    QSignalSpy libraries(&manager, &LibraryManager::librariesChanged);
    // The third library is not selected, so removing it leaves the selection alone. Removing the
    // selected second one moves the selection to the first, and removing the last library clears
    // it.
    manager.removeLibrary(third);
    EXPECT_EQ(manager.selectedLibrary(), second);
    manager.removeLibrary(second);
    EXPECT_EQ(manager.selectedLibrary(), first);
    EXPECT_EQ(libraries.count(), 2);
    EXPECT_EQ(manager.store().loadBookmarks().keys(), QList<QString>{samples});
    EXPECT_TRUE(manager.store().loadModuleTypes().isEmpty());
    EXPECT_EQ(manager.store().loadCustomColors().keys(), QList<QString>{reels});

    manager.removeLibrary(first);
    EXPECT_TRUE(manager.libraries().isEmpty());
    EXPECT_FALSE(manager.selectedLibrary());
    EXPECT_EQ(manager.store().loadSampleLibraryPaths(), QSet<QString>{samples}); // stays stored
    settle(manager);
}

// The folder names sort differently from the order of adding: B Samples is added first but is
// restored second. This separates "selects the sample library" from "selects the first in the
// list".
TEST_F(LibrariesTest, aRestartRestoresEveryLibraryWithItsTypeFlagAndColour)
{
    const QString collection = makeFolder("A Reels", {"mg1.wav"});
    const QString samples = makeFolder("B Samples", {"one.wav", "Kit/two.wav"});
    const QString squid = makeFolder("C Squid", {"Bank1/a.wav"});
    {
        LibraryManager manager;
        QCoro::waitFor(manager.addCollection(samples));
        QCoro::waitFor(manager.addCollection(collection));
        QCoro::waitFor(manager.addCollection(squid));
        manager.saveModuleType(squid, CollectionType::custom("my-kit")); // as the sidebar's type menu does
        manager.saveCustomColor(QString("teal"), manager.libraries().at(1));
        manager.toggleIgnored(manager.libraries().at(0)->samples().at(1));
        // Let the sample library's background analysis fill the cache.
        settle(manager);
    }

    // Cached results are applied during the scan, before any background analysis could run.
    bool servedFromCache = false;
    // Built directly instead of through restart, which returns only after the scans have ended.
    // The handlers below must be connected before that.
    auto manager = std::make_unique<LibraryManager>();
    for (const auto& library : manager->libraries())
        if (library->isMasterLibrary())
            QObject::connect(library.get(), &SampleLibrary::isScanningChanged, [&, lib = library.get()] {
                if (!lib->isScanning())
                    servedFromCache = !lib->samples().isEmpty() && std::all_of(lib->samples().begin(),
                        lib->samples().end(), [](const SamplePtr& s) { return s->isAnalyzed(); });
            });
    ASSERT_TRUE(waitForScans(*manager));
    EXPECT_TRUE(servedFromCache);

    ASSERT_EQ(manager->libraries().size(), 3);
    const auto reels = manager->libraries().at(0); // the stored map's order: by path
    const auto sampleLibrary = manager->libraries().at(1);
    const auto custom = manager->libraries().at(2);
    EXPECT_EQ(manager->selectedLibrary(), sampleLibrary); // the sample library, though not first
    EXPECT_EQ(reels->collectionType(), CollectionType(BuiltInModule::morphagene));
    EXPECT_FALSE(reels->isMasterLibrary());
    EXPECT_EQ(reels->customColorOverride(), "teal");
    EXPECT_TRUE(sampleLibrary->isMasterLibrary());
    EXPECT_FALSE(sampleLibrary->customColorOverride());
    EXPECT_EQ(custom->collectionType(), CollectionType::custom("my-kit")); // not detected again
    ASSERT_EQ(sampleLibrary->samples().size(), 2);
    EXPECT_FALSE(sampleLibrary->samples().at(0)->isIgnored());
    EXPECT_TRUE(sampleLibrary->samples().at(1)->isIgnored());
    settle(*manager);
}

// Two sample libraries and a collection are analysed, their files are replaced while no manager
// exists, and after a restart each sample must show the new files' rate and not a remembered one.
TEST_F(LibrariesTest, filesChangedWhileClosedAreMeasuredAgainInEveryLibraryAfterARestart)
{
    QStringList files;
    for (int i = 0; i < 12; ++i)
        files << QString("s%1.wav").arg(i, 2, 10, QChar('0'));
    const QString first = makeFolder("A Samples", files);
    const QString second = makeFolder("B Samples", files);
    const QString reels = makeFolder("C Reels", {"mg1.wav"});
    {
        LibraryManager manager;
        QCoro::waitFor(manager.addCollection(first));
        // addCollection would make this second folder a plain collection; addSampleLibrary gives
        // the test two sample libraries.
        QCoro::waitFor(manager.addSampleLibrary(second));
        QCoro::waitFor(manager.addCollection(reels));
        settle(manager);
    }
    for (const QString& folder : {first, second, reels})
        for (const QFileInfo& file : QDir(folder).entryInfoList({"*.wav"}))
            ASSERT_TRUE(AudioFixtures::write(file.filePath(), AudioFixtures::Spec::seconds(0.1, 48000)));

    // Both sample libraries' scans end close together, each handing its stale samples on.
    auto manager = restart();
    // restart waits for the scans only; the new measurements are complete once the background
    // analysis has ended too.
    settle(*manager);
    ASSERT_EQ(manager->libraries().size(), 3);
    for (const auto& library : manager->libraries()) {
        // An empty library would skip the inner loop and pass without checking anything.
        ASSERT_FALSE(library->samples().isEmpty());
        for (const SamplePtr& sample : library->samples()) {
            EXPECT_TRUE(sample->isAnalyzed()) << sample->url().toStdString();
            EXPECT_EQ(sample->sampleRate(), 48000.0) << sample->url().toStdString();
        }
    }
}

// Writes the stored settings by hand, without adding a library, to cover the forms a restore can
// meet: a plain type name, a name that is not accepted, a JSON type, a folder that has gone, and a
// folder known only through the single master path.
TEST_F(LibrariesTest, restoreChoosesTypesFromWhatIsStored)
{
    const QString bare = makeFolder("Bare", {"a.wav"});
    const QString junk = makeFolder("Junk", {"a.wav"});
    const QString generic = makeFolder("Reels", {"mg1.wav"});
    const QString gone = makeFolder("Gone", {});
    const QString older = makeFolder("Older", {"a.wav"});
    {
        LibraryManager manager;
        for (const QString& folder : {bare, junk, generic, gone, older})
            manager.store().saveBookmark(folder);
        // Maps Bare to a plain "multigrain", which is restored as that type, Junk to "Octatrack",
        // which falls back to generic, and Reels to a type written as JSON text inside the JSON
        // string.
        UserDefaults::standard().setData(Preferences::libraryModuleTypes,
            QStringLiteral(R"({"%1": "multigrain", "%2": "Octatrack", "%3": "{\"type\":\"builtIn\",\"value\":\"generic\"}"})")
                .arg(bare, junk, generic).toUtf8());
        UserDefaults::standard().setString(Preferences::masterLibraryPath, older);
    }
    ASSERT_TRUE(QDir(gone).removeRecursively());

    // Takes out messages left from before, so that the later take returns only what the restart
    // said.
    UserMessages::shared().take();
    testing::internal::CaptureStdout();
    auto manager = restart();
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(out.rfind("Failed to resolve bookmark: ", 0), 0u) << out;
    // A library left out is said in the window too, once it shows.
    const QList<UserMessages::Message> told = UserMessages::shared().take();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].text + ": " + told[0].details + "\n", QString::fromStdString(out));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    // Five bookmarks give four libraries. In path order they are Bare, Junk, Older and Reels, at 0
    // to 3, with Gone left out between Bare and Junk.
    ASSERT_EQ(manager->libraries().size(), 4);
    EXPECT_EQ(manager->libraries().at(0)->collectionType(), CollectionType(BuiltInModule::multigrain));
    EXPECT_EQ(manager->libraries().at(1)->collectionType(), CollectionType(BuiltInModule::generic));
    EXPECT_EQ(manager->libraries().at(2)->collectionType(), CollectionType(BuiltInModule::generic));
    const auto olderLibrary = manager->libraries().at(2);
    EXPECT_TRUE(olderLibrary->isMasterLibrary()); // from the older single path
    EXPECT_EQ(manager->selectedLibrary(), olderLibrary);
    // A Generic collection is detected again on restore; the stored entry stays for the gone one.
    EXPECT_EQ(manager->libraries().at(3)->collectionType(), CollectionType(BuiltInModule::morphagene));
    // A folder that cannot be resolved now keeps its bookmark, so a later start can try it again.
    EXPECT_TRUE(manager->store().loadBookmarks().contains(gone));
    settle(*manager);
}

// No folder is opened here, so there is nothing to settle.
TEST_F(LibrariesTest, nothingStoredRestoresNothing)
{
    LibraryManager manager;
    EXPECT_TRUE(manager.libraries().isEmpty());
    EXPECT_FALSE(manager.selectedLibrary());
}

} // namespace
