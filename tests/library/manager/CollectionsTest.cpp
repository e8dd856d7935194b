/*
 * Creates collections on disk through the manager and checks the traces a creation leaves:
 * folders, the library entry and selection, stored type and bookmark, and a usage event. The
 * failure test checks that none of the entry, stored values or event appears when creation is
 * refused. Both tests share a fixture that waits for the creation to finish, so the checks see the
 * final state.
 */
#include "FileOpsTestSupport.h"

#include "model/templates/PresetManager.h"
#include "platform/UsageReports.h"

#include <QSignalSpy>
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace managertest;

namespace {

class CollectionsTest : public ::testing::Test {
protected:
    // Runs the creation to its end. An empty result means success, otherwise it holds the error
    // message.
    std::optional<QString> create(const QString& url, CollectionType type, int count)
    {
        return QCoro::waitFor(manager.createCollection(url, type, count));
    }

    // Declared before the manager and so destroyed after it, which keeps the folders in place for
    // as long as the manager lives.
    TestSandbox sandbox;
    managertest::TestManager manager;
};

} // namespace

TEST_F(CollectionsTest, ANewCollectionIsLaidOutRememberedSelectedAndRead)
{
    const QString url = sandbox.path("cards") + "/MG";
    // A file that is there beforehand has to survive the layout, and gives the new library one
    // sample to read.
    writeAudio(url + "/Wavs/old.wav");
    QSignalSpy events(&UsageReports::shared(), &UsageReports::eventSent);
    EXPECT_EQ(create(url, BuiltInModule::multigrain, 2), std::nullopt);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events[0][0].toString(), "collectionCreated");
    EXPECT_EQ((events[0][1].value<QMap<QString, QString>>()), (QMap<QString, QString>{{"collectionType", "Multigrain"}}));

    // The map sorts its keys, so the list is in path order. A count of 2 gives Project01 and
    // Project02.
    EXPECT_EQ(snapshot(url).keys(), (QStringList{"Project01", "Project02", "Recs", "Wavs", "Wavs/old.wav"}));
    ASSERT_EQ(manager.libraries().size(), 1);
    const SampleLibraryPtr library = manager.libraries().first();
    EXPECT_EQ(manager.selectedLibrary(), library);
    EXPECT_EQ(library->name(), "MG");
    EXPECT_EQ(library->collectionType(), CollectionType(BuiltInModule::multigrain));
    ASSERT_EQ(library->samples().size(), 1);
    EXPECT_TRUE(library->samples().first()->isAnalyzed());
    EXPECT_TRUE(library->structureValidation().has_value());
    EXPECT_FALSE(library->isScanning());
    EXPECT_EQ(library->scanProgress(), 1.0);
    EXPECT_EQ(library->scanPhase(), "");
    EXPECT_EQ(manager.store().loadModuleTypes().value(url), CollectionType(BuiltInModule::multigrain).toJsonText());
    EXPECT_TRUE(manager.store().loadBookmarks().contains(url));

    // The same location again keeps its one entry.
    EXPECT_EQ(create(url, BuiltInModule::multigrain, 3), std::nullopt);
    EXPECT_EQ(manager.libraries().size(), 1);
    // The second creation with a count of 3 extends the folder that is already there.
    EXPECT_TRUE(QFileInfo(url + "/Project03").isDir());
}

TEST_F(CollectionsTest, FailuresAddNothing)
{
    QSignalSpy events(&UsageReports::shared(), &UsageReports::eventSent);
    const QString blocked = sandbox.path("cards") + "/file";
    touch(blocked, "x");
    // A plain file stands where a parent folder is needed, so the folder cannot be made.
    EXPECT_EQ(create(blocked + "/Octatrack", BuiltInModule::octatrack, 1), QString("Not a directory"));

    CustomPreset preset;
    preset.id = "escape";
    preset.name = "Escape";
    // A folder named ".." would lie outside the collection, so the creation has to fail and leave
    // no collection folder behind.
    preset.structure = CustomPreset::FolderStructure{CustomPreset::FolderStructure::StructureType::singleFolder,
                                                     "..", {}, {}, {}, {}, {}};
    // The preset list is shared by the whole process. It is put back before the first assertion
    // that could end the test early.
    const auto saved = PresetManager::shared().customPresets();
    PresetManager::shared().setCustomPresets({preset});
    const QString url = sandbox.path("cards") + "/Custom";
    const auto failure = create(url, CollectionType::custom("escape"), 1);
    PresetManager::shared().setCustomPresets(saved);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(QFileInfo::exists(url));
    EXPECT_TRUE(manager.libraries().isEmpty());
    EXPECT_EQ(events.count(), 0);
    EXPECT_TRUE(manager.store().loadModuleTypes().isEmpty());
    EXPECT_TRUE(manager.store().loadBookmarks().isEmpty());
}
