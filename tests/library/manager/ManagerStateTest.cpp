/*
 * Checks the manager's own state without scanning real folders: its stored key names, when its
 * change signals fire, and how it derives the collection types in use. Libraries are made directly
 * from paths and handed to setLibraries, so the list, flags and types are exactly what a test
 * sets. A separate lifetime test holds an index load open on purpose, to show that destroying a
 * manager waits for it.
 */
#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"

#include "model/templates/PresetManager.h"
#include "platform/Preferences.h"
#include "support/TestSandbox.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

namespace {

// The master flag is set after creation, since create takes only the path, an optional value and
// the type.
SampleLibraryPtr library(const QString& url, const CollectionType& type, bool isMaster = false)
{
    auto lib = SampleLibrary::create(url, std::nullopt, type);
    lib->setIsMasterLibrary(isMaster);
    return lib;
}

// Only the id and name are filled in: the id is what CollectionType::custom refers to.
CustomPreset preset(const QString& id, const QString& name)
{
    CustomPreset p;
    p.id = id;
    p.name = name;
    return p;
}

class ManagerStateTest : public ::testing::Test {
protected:
    // The preset manager is shared by the process, so presets left in it would reach later tests.
    void TearDown() override { PresetManager::shared().setCustomPresets({}); }

    // Must stay above the manager: the sandbox is then set up before the manager is constructed
    // and outlives it.
    TestSandbox sandbox;
    LibraryManager manager;
};

TEST_F(ManagerStateTest, startsEmptyWithTheFixedKeysAndExtensions)
{
    EXPECT_TRUE(manager.libraries().isEmpty());
    EXPECT_FALSE(manager.selectedLibrary());
    EXPECT_EQ(Sample::audioExtensions(),
              (QSet<QString>{"wav", "aif", "aiff", "mp3", "m4a", "flac", "ogg", "raw"}));
    // Settings already stored are found by these exact strings, so changing one would lose sight
    // of what users have saved.
    EXPECT_EQ(Preferences::libraryBookmarks, "LibraryBookmarks");
    EXPECT_EQ(Preferences::libraryModuleTypes, "LibraryModuleTypes");
    EXPECT_EQ(Preferences::masterLibraryPath, "MasterLibraryPath");
    EXPECT_EQ(Preferences::sampleLibraryPaths, "SampleLibraryPaths");
    EXPECT_EQ(Preferences::ignoredSamples, "IgnoredSamples");
    EXPECT_EQ(Preferences::libraryCustomColors, "LibraryCustomColors");
}

TEST_F(ManagerStateTest, listsAndSelectionNotifyOnlyWhenTheIdsChange)
{
    const auto a = library("/a", BuiltInModule::generic);
    const auto b = library("/b", BuiltInModule::generic);
    QSignalSpy libraries(&manager, &LibraryManager::librariesChanged);
    QSignalSpy selection(&manager, &LibraryManager::selectedLibraryChanged);
    QSignalSpy priority(&manager, &LibraryManager::prioritySamplesChanged);
    QSignalSpy task(&manager, &LibraryManager::backgroundAnalysisTaskChanged);

    manager.setLibraries({a, b});
    manager.setLibraries(QList<SampleLibraryPtr>{a, b});
    manager.setLibraries({b, a});
    // Three calls give two signals: the repeated {a, b} is silent, but {b, a} counts as a change
    // because order matters.
    EXPECT_EQ(libraries.count(), 2);

    manager.setSelectedLibrary(a);
    manager.setSelectedLibrary(a);
    manager.setSelectedLibrary(nullptr);
    manager.setSelectedLibrary(nullptr);
    EXPECT_EQ(selection.count(), 2);

    const auto s = Sample::create("/a/s.wav");
    // Set on the scheduler but observed on the manager, which passes the scheduler's signals on.
    manager.analysisScheduler().setPrioritySamples({s});
    manager.analysisScheduler().setPrioritySamples({s});
    EXPECT_EQ(priority.count(), 1);

    const auto handle = std::make_shared<TaskHandle>();
    manager.analysisScheduler().setBackgroundAnalysisTask(handle);
    manager.analysisScheduler().setBackgroundAnalysisTask(handle);
    manager.analysisScheduler().setBackgroundAnalysisTask(std::make_shared<TaskHandle>());
    // Handles are compared by identity: the repeated one is silent, a new one signals.
    EXPECT_EQ(task.count(), 2);
}

TEST_F(ManagerStateTest, collectionTypesInUseFollowModuleThenTemplateOrder)
{
    PresetManager::shared().setCustomPresets({preset("zeta", "Alpha kit"), preset("alpha", "Beta kit"),
                                              preset("unused", "Gamma kit")});
    manager.setLibraries({
        library("/1", BuiltInModule::octatrack),
        library("/2", CollectionType::custom("alpha")),
        library("/3", BuiltInModule::generic),
        library("/4", BuiltInModule::morphagene, true),
        library("/5", BuiltInModule::multigrain),
        library("/6", BuiltInModule::octatrack),
        library("/7", CollectionType::custom("zeta")),
        library("/8", CollectionType::custom("deleted")),
    });
    // Generic, the master library's morphagene and the preset-less "deleted" drop out, and the two
    // octatracks become one. Zeta precedes alpha as the presets do, although alpha's library is
    // listed first.
    EXPECT_EQ(manager.collectionTypesInUse(),
              (QList<CollectionType>{BuiltInModule::multigrain, BuiltInModule::octatrack,
                                     CollectionType::custom("zeta"), CollectionType::custom("alpha")}));

    QSignalSpy changed(&manager, &LibraryManager::collectionTypesInUseChanged);
    // Unflagging /4 brings in morphagene, and retyping /3 from generic brings in rample: one
    // signal each.
    manager.libraries().at(3)->setIsMasterLibrary(false);
    manager.libraries().at(2)->setCollectionType(BuiltInModule::rample);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(manager.collectionTypesInUse().mid(0, 4),
              (QList<CollectionType>{BuiltInModule::multigrain, BuiltInModule::morphagene, BuiltInModule::rample,
                                     BuiltInModule::octatrack}));
}

} // namespace

// Destroys a manager while its index load is blocked and checks that the destructor returned only
// after the load had ended.
TEST(ManagerLifetime, TheIndexLoadAManagerStartsHasEndedOnceTheManagerIsGone)
{
    TestSandbox sandbox;
    std::latch reading(1);
    std::latch release(1);
    // Atomic, because the load sets it from another thread.
    std::atomic<bool> loadEnded = false;
    AnalysisCache::Options options;
    options.cacheDirectory = sandbox.path("AnalysisCache");
    options.readIndex = [&](const QString&) -> std::optional<QByteArray> {
        reading.count_down();
        release.wait();
        loadEnded = true;
        return std::nullopt;
    };
    AudioAnalyzer analyzer(std::make_shared<AnalysisCache>(options), {});
    const LibraryManager::Collaborators shared = LibraryManager::sharedCollaborators();
    // Only the analyzer is replaced; the other collaborators are the shared ones.
    auto manager = std::make_unique<LibraryManager>(
        LibraryManager::Collaborators{analyzer, shared.metadataStore, shared.waveforms, shared.settings});
    // The load must have begun before the manager goes, or there would be nothing to wait for.
    reading.wait();
    // Released a moment after the manager starts to go: a manager that did not wait for its
    // load would be gone with the load still running.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.count_down();
    });
    manager.reset();
    EXPECT_TRUE(loadEnded);
    // Joined before the latches go out of scope; destroying a joinable thread would end the
    // process.
    releaser.join();
}
