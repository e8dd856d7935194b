#pragma once

#include "library/editing/MetadataStoreExecutor.h"
#include "library/manager/ManagerTestSupport.h"
#include "model/metadata/MetadataStore.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/LibrarySamples.h"
#include "support/QStringPrinting.h"
#include "support/SharedPools.h"
#include "support/TestSandbox.h"
#include "views/ViewRender.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <future>
#include <memory>

using managertest::waitUntil;

// A sandbox with a metadata store of its own, and samples made for paths in it (no files are
// needed for metadata).
class MetadataTest : public ::testing::Test {
protected:
    TestSandbox sandbox;
    std::unique_ptr<MetadataStore> store = std::make_unique<MetadataStore>();
    QSignalSpy notifications{&NotificationCenter::shared(), &NotificationCenter::metadataDidChange};

    // Work the views started in the background ends before the store and the sandbox go.
    // An editor's queue goes on after the editor, one store call per turn of the event loop.
    void TearDown() override
    {
        for (int turn = 0; turn < 20; ++turn) {
            metadataStoreExecutor().waitForDone();
            waitForSharedPools();
            QCoreApplication::processEvents();
        }
    }

    QString pathOf(const QString& name) const { return sandbox.root() + "/Library/" + name; }
    SamplePtr sample(const QString& name) const { return Sample::create(pathOf(name), sandbox.root() + "/Library"); }
    // A library listing `samples`: a view hears of their changes through it.
    SampleLibraryPtr listing(const QList<SamplePtr>& samples) const
    {
        auto library = SampleLibrary::create(sandbox.root() + "/Library", std::nullopt, BuiltInModule::generic);
        setJoinedSamples(*library, samples);
        return library;
    }

    static SampleMetadata record(QList<QString> tags, std::optional<qint64> rating = std::nullopt)
    {
        SampleMetadata m;
        m.tags = std::move(tags);
        m.rating = rating;
        // Long ago, so that any change made by the test is seen in the date.
        m.modifiedDate = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
        return m;
    }

    // The store as a fresh start of the program would read it.
    std::unique_ptr<MetadataStore> reopenedStore()
    {
        UserDefaults::writeStandardDeferred();
        UserDefaults::standard().sync();
        return std::make_unique<MetadataStore>();
    }

    // Holds the store's thread busy until the promise is kept, so that what a view asked of the
    // store is still on its way.
    static std::shared_ptr<std::promise<void>> holdStore()
    {
        auto release = std::make_shared<std::promise<void>>();
        onMetadataStore([held = release->get_future().share()] { held.wait(); });
        return release;
    }

    template <typename Model>
    static void waitIdle(Model& model)
    {
        ASSERT_TRUE(waitUntil([&] { return model.isIdle(); }));
    }
};
