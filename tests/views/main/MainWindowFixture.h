#pragma once

#include "library/manager/ManagerTestSupport.h"
#include "model/metadata/MetadataStore.h"
#include "support/SharedPools.h"
#include "support/TestSandbox.h"
#include "support/VirtualAudioOutput.h"
#include "views/main/ContentViewState.h"

#include <QDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace mainwindowtest {

// A real library manager over real folders: the sample library "Samples" (selected) and the
// collection "Card", both scanned.
//   Samples/top.wav
//   Samples/Drums/snare.wav
//   Samples/Drums/Kicks/Deep/kick.wav, kick2.wav
//   Samples/Empty/
//   Card/a.wav, Card/Sub/b.wav
class LibrariesFixture : public testing::Test {
protected:
    TestSandbox sandbox;
    VirtualOutputs outputs;
    QString samplesRoot;
    QString cardRoot;
    std::unique_ptr<managertest::TestManager> manager;

    void SetUp() override
    {
        MetadataStore::shared().clearAll();
        samplesRoot = makeFolder("Samples", {"top.wav", "Drums/snare.wav", "Drums/Kicks/Deep/kick.wav",
                                             "Drums/Kicks/Deep/kick2.wav", "Empty/"});
        cardRoot = makeFolder("Card", {"a.wav", "Sub/b.wav"});
        manager = std::make_unique<managertest::TestManager>();
        QCoro::waitFor(manager->addSampleLibrary(samplesRoot));
        QCoro::waitFor(manager->addCollection(cardRoot));
        ASSERT_EQ(manager->libraries().size(), 2);
        // The sample library's background analysis stores pitches: let it end, then start the
        // tests from an empty metadata store.
        ASSERT_TRUE(managertest::waitUntil(
            [this] {
                return !manager->analysisScheduler().backgroundAnalysisTask() && !manager->isPrecachingWaveforms()
                       && !manager->waveformPrecacher().isLookingUpWaveforms();
            }));
        MetadataStore::shared().clearAll();
    }

    void TearDown() override
    {
        // Counts still being made off the main thread come back and end before the next test.
        waitForSharedPools();
        settle();
        manager.reset();
        MetadataStore::shared().clearAll();
    }

    QString makeFolder(const QString& name, const QStringList& entries)
    {
        const QString root = QDir::cleanPath(sandbox.root() + "/" + name);
        QDir().mkpath(root);
        for (const QString& entry : entries) {
            if (entry.endsWith(u'/'))
                QDir().mkpath(root + "/" + entry);
            else
                managertest::writeAudio(root + "/" + entry);
        }
        return root;
    }

    SampleLibraryPtr samplesLibrary() const { return manager->libraries().at(0); }
    SampleLibraryPtr cardLibrary() const { return manager->libraries().at(1); }

    // The sample at a path relative to the library's folder.
    static SamplePtr sample(const SampleLibraryPtr& library, const QString& relative)
    {
        const QString path = library->url() + "/" + relative;
        for (const SamplePtr& each : library->samples())
            if (each->url() == path)
                return each;
        ADD_FAILURE() << "no sample " << path.toStdString();
        return nullptr;
    }

    FileSystemItemPtr folder(const SampleLibraryPtr& library, const QString& relative) const
    {
        FileSystemItemPtr item = LibraryTree::findFolderItem(library->url() + "/" + relative, library->rootItems());
        EXPECT_TRUE(item) << relative.toStdString();
        return item;
    }

    // Lets queued work (tasks, the jump's later turns) run.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

// The same with the window's state over that manager.
class WindowModelFixture : public LibrariesFixture {
protected:
    std::unique_ptr<ContentViewState> model;

    void SetUp() override
    {
        LibrariesFixture::SetUp();
        model = std::make_unique<ContentViewState>(*manager, outputs.factory());
    }

    void TearDown() override
    {
        model.reset();
        LibrariesFixture::TearDown();
    }
};

} // namespace mainwindowtest
