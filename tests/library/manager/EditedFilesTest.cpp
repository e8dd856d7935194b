#include "FileOpsTestSupport.h"

#include "audio/player/AudioPlayer.h"
#include "library/editing/EditWork.h"
#include "support/TestSandbox.h"
#include "support/VirtualAudioOutput.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

int total(const StatusCounts& counts)
{
    return counts.valid + counts.needsConversion + counts.invalid + counts.pending;
}

// The files an edit writes beside its sample join the sample's library as imported files do:
// listed, placed in the tree, analysed and counted, while the rest of the folder stays as the
// last scan found it.
TEST(EditedFilesTest, FilesAnEditWritesJoinTheLibraryWithoutARescan)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("library");
    const QString loops = root + "/Loops";
    managertest::writeAudio(loops + "/loop.wav");
    managertest::TestManager manager;
    const SampleLibraryPtr library = managertest::libraryOf(manager, root, BuiltInModule::generic);
    manager.setLibraries({library});
    const SamplePtr sample = managertest::sampleAt(library, loops + "/loop.wav");
    ASSERT_TRUE(sample && sample->isAnalyzed());
    // Reaches the folder behind the library's back: only a scan would find it.
    managertest::writeAudio(loops + "/stray.wav");

    VirtualOutputs outputs;
    AudioPlayer player(outputs.factory());
    const std::unique_ptr<EditWork> work = manager.openEditWork(&player);
    QDir().mkpath(sandbox.path("temporary"));
    work->setTemporaryFolder(sandbox.path("temporary"));
    work->setSample(sample);
    const auto finish = [&] {
        if (work->hasPendingFileTasks()) {
            QSignalSpy idle(work.get(), &EditWork::idle);
            ASSERT_TRUE(idle.wait(20000));
        }
    };
    const auto joined = [&](const QString& name) {
        const SamplePtr added = managertest::sampleAt(library, loops + "/" + name);
        return added && added->isAnalyzed();
    };

    work->splitAt(0.5);
    finish();
    ASSERT_TRUE(work->pendingAudio().splitSecondFileURL);
    work->saveAudioChanges();
    finish();
    ASSERT_TRUE(managertest::waitUntil([&] { return joined("loop-2.wav"); }));

    player.setSelectionRange(SelectionRange{0.0, 0.5});
    work->copySelectionToNewSample();
    finish();
    ASSERT_TRUE(managertest::waitUntil([&] { return joined("loop-3.wav"); }));

    EXPECT_EQ(managertest::relativePaths(library->samples(), root),
              (QStringList{"Loops/loop.wav", "Loops/loop-2.wav", "Loops/loop-3.wav"}));
    const QStringList shown = managertest::childNames(library, loops);
    EXPECT_TRUE(shown.contains("loop-2.wav") && shown.contains("loop-3.wav")) << shown.join(' ').toStdString();
    EXPECT_FALSE(shown.contains("stray.wav")) << "no rescan ran";
    EXPECT_EQ(total(library->counts().ofSamples(library->samples())), 3);
}

} // namespace
