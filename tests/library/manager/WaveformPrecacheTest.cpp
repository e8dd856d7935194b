/*
 * Checks how the waveform precacher fills the shared in-memory cache, and which library name,
 * progress and running flag the manager reports on the way. Tests scan small libraries of written
 * audio, record the manager's change signals in lists, start a run and wait until the manager is
 * idle. A run starts either directly through precacheWaveforms or through
 * precacheWaveformsInBackground, which first looks up what is cached on the waveform pool. Where a
 * lookup has to stay out, a PoolGate holds that pool until its scope ends.
 */
#include "ManagerTestSupport.h"

#include "audio/waveform/WaveformGenerator.h"
#include "platform/BackgroundPool.h"
#include "support/PoolGate.h"
#include "support/TestSandbox.h"
#include "support/LibrarySamples.h"

using namespace managertest;

namespace {

// The key is built from the sample's URL and the precacher's own point count, so this asks for
// exactly the entry a run is meant to store.
bool cached(const SamplePtr& sample)
{
    return WaveformGenerator::shared()
        .waveformCache()
        .memoryWaveform(WaveformCache::monoKey(sample->url(), WaveformPrecacher::waveformPoints))
        .has_value();
}

// Fills the library with a plain directory walk. Going through manager.scanLibrary would start a
// waveform lookup of its own and disturb the signals the tests record.
SampleLibraryPtr scannedLibrary(LibraryManager& manager, const QString& root, int goodFiles,
                                bool withUnreadable = false)
{
    for (int i = 0; i < goodFiles; ++i)
        writeAudio(root + QString("/%1.wav").arg(i));
    // The extension gets the file listed as a sample while its text content yields no waveform.
    // Its name sorts after the numbered files, so it is the last item.
    if (withUnreadable)
        touch(root + "/zz-broken.wav", "not audio");
    auto library = collection(root);
    QList<SamplePtr> samples;
    // The walk returns the tree and fills samples on the side, so the list can be joined to the
    // library only after this call.
    library->setRootItems(manager.scanner().scanDirectory(root, root, samples));
    setJoinedSamples(*library, samples);
    return library;
}

} // namespace

TEST(WaveformPrecache, PublishesProgressEveryFiveItemsAndRetriesWhatFailed)
{
    TestSandbox sandbox;
    TestManager manager;
    auto library = scannedLibrary(manager, sandbox.path("Seven"), 6, true);
    QList<double> progress;
    QList<bool> running;
    QStringList names;
    QObject::connect(&manager, &LibraryManager::precachingProgressChanged,
                     [&] { progress << manager.precachingProgress(); });
    QObject::connect(&manager, &LibraryManager::isPrecachingWaveformsChanged,
                     [&] { running << manager.isPrecachingWaveforms(); });
    QObject::connect(&manager, &LibraryManager::precachingLibraryNameChanged,
                     [&] { names << manager.precachingLibraryName(); });

    manager.waveformPrecacher().precacheWaveforms(library);
    ASSERT_TRUE(waitUntil([&] { return !manager.isPrecachingWaveforms(); }));
    // Six good files and the broken one make 7 items: a step after the fifth (5/7), one at the end
    // (7/7), then the reset to 0. The failed item still counts as done.
    EXPECT_EQ(progress, QList<double>({5.0 / 7.0, 1.0, 0.0}));
    EXPECT_EQ(running, QList<bool>({true, false}));
    EXPECT_EQ(names, QStringList({"Seven", ""}));
    for (const SamplePtr& sample : library->samples())
        EXPECT_EQ(cached(sample), sample->name() != "zz-broken") << sample->url().toStdString();

    // Only the file that failed is tried again: one item, progress straight to 1.0.
    progress.clear();
    // The finished run's handle stays available, so a different handle after the next request
    // proves that a new run began.
    const TaskHandlePtr first = manager.waveformPrecacher().waveformPrecacheTask();
    manager.waveformPrecacher().precacheWaveforms(library);
    EXPECT_NE(manager.waveformPrecacher().waveformPrecacheTask(), first);
    ASSERT_TRUE(waitUntil([&] { return !manager.isPrecachingWaveforms(); }));
    EXPECT_EQ(progress, QList<double>({1.0, 0.0}));
}

TEST(WaveformPrecache, NothingToDoCancelsTheRunningOneAndStartsNone)
{
    TestSandbox sandbox;
    TestManager manager;
    auto done = scannedLibrary(manager, sandbox.path("Done"), 2);
    manager.waveformPrecacher().precacheWaveforms(done);
    ASSERT_TRUE(waitUntil([&] { return !manager.isPrecachingWaveforms(); }));

    auto busy = scannedLibrary(manager, sandbox.path("Busy"), 8);
    manager.waveformPrecacher().precacheWaveforms(busy);
    // No event loop turn happens between starting this run and the checks below, so it cannot have
    // reported its end yet.
    const TaskHandlePtr running = manager.waveformPrecacher().waveformPrecacheTask();
    manager.waveformPrecacher().precacheWaveforms(done);
    EXPECT_EQ(manager.waveformPrecacher().waveformPrecacheTask(), running);
    EXPECT_TRUE(running->isCancelled());
    // Cancelling does not reset the status at once: the name stays until the cancelled run has
    // wound down.
    EXPECT_EQ(manager.precachingLibraryName(), "Busy");
    ASSERT_TRUE(waitUntil([&] { return !manager.isPrecachingWaveforms(); }));
    EXPECT_EQ(manager.precachingLibraryName(), "");
    // The last of the eight is checked because earlier ones may have been cached before the cancel
    // took effect.
    EXPECT_FALSE(cached(busy->samples().last()));
}

TEST(WaveformPrecache, AReplacedRunLeavesTheNewerRunsStatusAlone)
{
    TestSandbox sandbox;
    TestManager manager;
    auto first = scannedLibrary(manager, sandbox.path("First"), 7);
    auto second = scannedLibrary(manager, sandbox.path("Second"), 7);
    bool secondCompleteAtIdle = false;
    QObject::connect(&manager, &LibraryManager::isPrecachingWaveformsChanged, [&] {
        if (manager.isPrecachingWaveforms())
            return;
        // Taken inside the signal, at the moment of going idle. A check after the wait could hide
        // an idle state reported too early.
        secondCompleteAtIdle = std::all_of(second->samples().begin(), second->samples().end(), cached);
    });
    QStringList names;
    QObject::connect(&manager, &LibraryManager::precachingLibraryNameChanged,
                     [&] { names << manager.precachingLibraryName(); });

    manager.waveformPrecacher().precacheWaveforms(first);
    manager.waveformPrecacher().precacheWaveforms(second);
    ASSERT_TRUE(waitUntil([&] { return !manager.isPrecachingWaveforms(); }));
    EXPECT_TRUE(secondCompleteAtIdle) << "idle only once the newer run is done";
    // An empty name between the two would mean that the replaced run had cleared the status of its
    // successor.
    EXPECT_EQ(names, QStringList({"First", "Second", ""}));
    EXPECT_FALSE(std::all_of(first->samples().begin(), first->samples().end(), cached));
}

TEST(WaveformPrecache, AScanEndsWithoutWaitingForTheCacheLookup)
{
    TestSandbox sandbox;
    TestManager manager;
    const QString root = sandbox.path("Loops");
    for (int i = 0; i < 3; ++i)
        writeAudio(root + QString("/%1.wav").arg(i));
    const SampleLibraryPtr library = collection(root);
    QStringList names;
    QObject::connect(&manager, &LibraryManager::precachingLibraryNameChanged,
                     [&] { names << manager.precachingLibraryName(); });
    {
        // With the waveform pool held, the lookup cannot finish, so a scan that awaited it would
        // run into the time limit below.
        PoolGate gate(BackgroundPools::waveforms());
        QCoro::Task<> scan = manager.scanLibrary(library, false);
        ASSERT_TRUE(waitUntil([&] { return !library->isScanning(); }, 10000))
            << "the scan waited for the waveform cache";
        // Lets events already queued run, so the two flags are read after anything the scan's end
        // has posted.
        QCoreApplication::processEvents();
        EXPECT_TRUE(manager.waveformPrecacher().isLookingUpWaveforms());
        EXPECT_FALSE(manager.isPrecachingWaveforms());
    }
    // Both flags are needed: while the lookup is out no run has started, so the running flag alone
    // would already read as idle.
    ASSERT_TRUE(waitUntil([&] {
        return !manager.waveformPrecacher().isLookingUpWaveforms() && !manager.isPrecachingWaveforms();
    }));
    EXPECT_EQ(names, QStringList({"Loops", ""}));
    EXPECT_TRUE(std::all_of(library->samples().begin(), library->samples().end(), cached));
}

// A frame asked for as a window asks for one: an update request posted at low priority.
class PendingFrame : public QObject {
public:
    // Has to be set before an update request arrives, since calling an empty std::function throws.
    std::function<void()> onFrame;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QObject::event(event);
        onFrame();
        return true;
    }
};

TEST(WaveformPrecache, TheLookupWaitsForTheFramesAskedForBeforeIt)
{
    TestSandbox sandbox;
    TestManager manager;
    auto library = scannedLibrary(manager, sandbox.path("Loops"), 3);
    QStringList names;
    QObject::connect(&manager, &LibraryManager::precachingLibraryNameChanged,
                     [&] { names << manager.precachingLibraryName(); });
    WaveformPrecacher& precacher = manager.waveformPrecacher();
    {
        PoolGate gate(BackgroundPools::waveforms());
        PendingFrame frame;
        bool drawn = false;
        // A lookup already handed to the pool would run here, and its run start once it is in.
        frame.onFrame = [&] {
            drawn = true;
            gate.passOne();
        };
        // Qt delivers posted events by priority first, so a lookup queued later at normal priority
        // would overtake this frame. That is the case the test rules out.
        QCoreApplication::postEvent(&frame, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        precacher.precacheWaveformsInBackground(library);
        EXPECT_TRUE(precacher.isLookingUpWaveforms());
        ASSERT_TRUE(waitUntil([&] { return drawn; }));
        // This wait is expected to run out. Had the lookup been in the pool when the frame let one
        // job pass, its run would have started and published a name.
        EXPECT_FALSE(waitUntil([&] { return !names.isEmpty(); }, 300))
            << "the lookup ran before the frame asked for ahead of it";
        EXPECT_TRUE(precacher.isLookingUpWaveforms());
    }
    ASSERT_TRUE(waitUntil([&] { return !precacher.isLookingUpWaveforms() && !manager.isPrecachingWaveforms(); }));
    EXPECT_EQ(names, QStringList({"Loops", ""}));
    EXPECT_TRUE(std::all_of(library->samples().begin(), library->samples().end(), cached));
}

TEST(WaveformPrecache, ALaterRequestOrCancelDropsALookupStillOut)
{
    TestSandbox sandbox;
    TestManager manager;
    auto first = scannedLibrary(manager, sandbox.path("First"), 3);
    auto second = scannedLibrary(manager, sandbox.path("Second"), 3);
    auto third = scannedLibrary(manager, sandbox.path("Third"), 3);
    QStringList names;
    QObject::connect(&manager, &LibraryManager::precachingLibraryNameChanged,
                     [&] { names << manager.precachingLibraryName(); });
    WaveformPrecacher& precacher = manager.waveformPrecacher();
    {
        // Holding the pool keeps the first lookup unanswered until the second request has replaced
        // it.
        PoolGate gate(BackgroundPools::waveforms());
        precacher.precacheWaveformsInBackground(first);
        precacher.precacheWaveformsInBackground(second);
    }
    ASSERT_TRUE(waitUntil([&] { return !precacher.isLookingUpWaveforms() && !manager.isPrecachingWaveforms(); }));
    EXPECT_EQ(names, QStringList({"Second", ""}));
    EXPECT_FALSE(std::any_of(first->samples().begin(), first->samples().end(), cached));

    {
        PoolGate gate(BackgroundPools::waveforms());
        precacher.precacheWaveformsInBackground(third);
        // Only a lookup is out at this point and no run exists, so cancel has to drop the pending
        // result itself.
        precacher.cancel();
    }
    ASSERT_TRUE(waitUntil([&] { return !precacher.isLookingUpWaveforms(); }));
    // Gives a late lookup result the chance to start a run before the checks that none did.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.isPrecachingWaveforms());
    // The list was not cleared, so an unchanged value shows that Third was never announced.
    EXPECT_EQ(names, QStringList({"Second", ""}));
}
