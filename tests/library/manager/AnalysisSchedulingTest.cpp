/*
 * Checks the order in which background analysis measures samples, and what happens to that order
 * when samples are requested, runs are replaced or libraries are removed. Requests and new runs
 * are made without returning to the event loop, so the queue can be inspected before the run gets
 * further. The tests then wait until the scheduler has no task left and compare the recorded order
 * with the expected one. That order comes from the change signals of the libraries, which may
 * arrive in batches.
 */
#include "ManagerTestSupport.h"

#include "support/TestSandbox.h"
#include "support/LibrarySamples.h"

#include <qcoro/qcorotask.h>

using namespace managertest;

namespace {

// Keeps the order of the samples, so comparing two results checks sequence as well as membership.
QList<QUuid> ids(const QList<SamplePtr>& samples)
{
    QList<QUuid> result;
    for (const SamplePtr& sample : samples)
        result << sample->id();
    return result;
}

// The samples of the libraries in the order their libraries told of their first measurement.
class MeasuredOrder {
public:
    explicit MeasuredOrder(const QList<SampleLibraryPtr>& libraries) : libraries_(libraries)
    {
        // The connections use context_ and a raw library pointer, so they neither outlive this
        // recorder nor keep a library alive.
        for (const SampleLibraryPtr& library : libraries)
            QObject::connect(library.get(), &SampleLibrary::changed, &context_,
                             [this, listing = library.get()](const LibraryChanges& changes) {
                                 for (const LibraryChanges::SampleChange& change : changes.samples) {
                                     // A row is a position in the listing as it stands when the
                                     // signal arrives, so it is resolved to a sample at once.
                                     const SamplePtr& sample = listing->samples().at(change.row);
                                     // An analysis change can also mean that the flag was cleared,
                                     // hence the second test. The third keeps a sample at the
                                     // place of its first measurement.
                                     if ((change.fields & LibraryChanges::Field::analysis) && sample->isAnalyzed()
                                         && !order_.contains(sample))
                                         order_ << sample;
                                 }
                             });
    }

    // The last measurement's batch may wait for the next turn.
    QList<SamplePtr>& order()
    {
        for (const SampleLibraryPtr& library : std::as_const(libraries_))
            library->flushChanges();
        // This is the live list, not a copy, so a caller can strike out entries it cannot predict.
        return order_;
    }

private:
    QList<SampleLibraryPtr> libraries_;
    QObject context_;
    QList<SamplePtr> order_;
};

} // namespace

// Requests made during a run are put before the samples still waiting in it, and each carries its
// own module type.
TEST(AnalysisScheduling, PrioritySamplesGoFirstEachJudgedByTheTypeItWasRequestedWith)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("Samples");
    for (int i = 0; i < 6; ++i)
        writeAudio(root + QString("/s%1.wav").arg(i), 22050);
    const QString otherRoot = sandbox.path("Morph");
    writeAudio(otherRoot + "/mg1.wav", 22050);

    TestManager manager;
    auto library = sampleLibrary(root);
    // The scan finishes while its analysis run is still going, which the assertion on the task
    // below confirms before anything is requested.
    QCoro::waitFor(manager.scanLibrary(library, false));
    const QList<SamplePtr> s = library->samples();
    ASSERT_EQ(s.size(), 6);
    auto other = Sample::create(otherRoot + "/mg1.wav", otherRoot);
    const SampleLibraryPtr otherLibrary = libraryListing(otherRoot, {other});
    MeasuredOrder measured({library, otherLibrary});

    ASSERT_TRUE(manager.analysisScheduler().backgroundAnalysisTask());
    manager.analyzeSamples(s[5], BuiltInModule::generic);
    manager.analyzeSamples(s[4], BuiltInModule::generic);
    manager.analyzeSamples(s[5], BuiltInModule::generic);
    manager.analyzeSamples(other, BuiltInModule::morphagene);
    // A new request goes to the front and a repeated one keeps its place: s[5] gives 5, s[4] gives
    // 4 5, s[5] again changes nothing, and other gives other 4 5.
    EXPECT_EQ(ids(manager.analysisScheduler().prioritySamples()), ids({other, s[4], s[5]}));

    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    QList<SamplePtr>& order = measured.order();
    order.removeAll(s[0]); // may already have been in hand when the requests came
    // Once the requests are done, the run returns to the remaining samples in library order.
    EXPECT_EQ(ids(order), ids({other, s[4], s[5], s[1], s[2], s[3]}));
    EXPECT_TRUE(manager.analysisScheduler().prioritySamples().isEmpty());
    ASSERT_TRUE(other->validation() && s[1]->validation());
    // Both files were written at 22050 Hz, so the differing verdicts come from the type each was
    // judged by.
    EXPECT_TRUE(other->validation()->hasSampleRateIssue()) << "judged as a Morphagene sample";
    EXPECT_FALSE(s[1]->validation()->hasSampleRateIssue());
}

// With no run to pick the request up, the returned task does the analysis itself. The entry is not
// taken off the queue afterwards.
TEST(AnalysisScheduling, WithoutARunARequestIsAnalysedAtOnceAndStaysQueued)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("Loose");
    writeAudio(root + "/a.wav");
    TestManager manager;
    auto sample = Sample::create(root + "/a.wav", root);

    QCoro::waitFor(manager.analyzeSamples(sample, BuiltInModule::generic));
    EXPECT_TRUE(sample->isAnalyzed());
    EXPECT_EQ(ids(manager.analysisScheduler().prioritySamples()), ids({sample}));

    // An analysed sample is left alone.
    QCoro::waitFor(manager.analyzeSamples(sample, BuiltInModule::morphagene));
    // Still one entry: the second request neither adds a duplicate nor empties the queue.
    EXPECT_EQ(manager.analysisScheduler().prioritySamples().size(), 1);
    EXPECT_FALSE(sample->validation()->hasSampleRateIssue());
}

// Walks through three cases with the same two libraries: replacing a run by another library's,
// replacing it by the same library's, and removing a library that still waits.
TEST(AnalysisScheduling, ANewRunReplacesTheOldOneAndCarriesOnWithTheLibraryItHadNotFinished)
{
    TestSandbox sandbox;
    TestManager manager;
    QList<SampleLibraryPtr> libraries;
    for (const char* name : {"First", "Second"}) {
        const QString root = sandbox.path(name);
        for (int i = 0; i < 4; ++i)
            writeAudio(root + QString("/%1.wav").arg(i));
        auto library = sampleLibrary(root);
        QList<SamplePtr> samples;
        // The scan fills the samples list, so it has to come before the list is handed to the
        // library. Using the scanner directly leaves the start of the first run to the test.
        library->setRootItems(manager.scanner().scanDirectory(root, root, samples));
        setJoinedSamples(*library, samples);
        libraries << library;
    }
    QList<TaskHandlePtr> handles;
    // Records the task at each change, including the null one when the analysis ends.
    QObject::connect(&manager, &LibraryManager::backgroundAnalysisTaskChanged,
                     [&] { handles << manager.analysisScheduler().backgroundAnalysisTask(); });
    MeasuredOrder measured(libraries);

    manager.analysisScheduler().startBackgroundAnalysis(libraries[0]);
    // A separate object for a path the library already lists. Analysing the library's own sample
    // does not mark this one, so its flag shows whether the request itself was served.
    auto queued = Sample::create(sandbox.path("First") + "/0.wav");
    manager.analyzeSamples(queued, BuiltInModule::generic);
    ASSERT_EQ(manager.analysisScheduler().prioritySamples().size(), 1);
    manager.analysisScheduler().startBackgroundAnalysis(libraries[1]);
    // Replacing the run drops the requests made during the old one.
    EXPECT_TRUE(manager.analysisScheduler().prioritySamples().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    // Two starts and one end. Carrying on with the first library happens under the second task, as
    // a task of its own would add a fourth entry.
    ASSERT_EQ(handles.size(), 3);
    EXPECT_TRUE(handles[0] && handles[1] && handles[0] != handles[1]);
    EXPECT_FALSE(handles[2]);
    // One run at a time: the new library's samples first, then the replaced run's library.
    EXPECT_EQ(sampleURLs(measured.order()), sampleURLs(libraries[1]->samples() + libraries[0]->samples()));
    EXPECT_FALSE(queued->isAnalyzed());

    // A rescan of the folder replaces its library's run rather than carrying it on.
    for (const SampleLibraryPtr& library : libraries)
        for (const SamplePtr& sample : library->samples())
            sample->setIsAnalyzed(false);
    // Cleared so that the count below covers the next two starts and their end alone.
    handles.clear();
    manager.analysisScheduler().startBackgroundAnalysis(libraries[0]);
    manager.analysisScheduler().startBackgroundAnalysis(libraries[0]);
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    for (const SamplePtr& sample : libraries[1]->samples())
        EXPECT_FALSE(sample->isAnalyzed()) << "its run had ended";
    EXPECT_EQ(handles.size(), 3);

    // A library removed before the run reached it is passed by.
    for (const SamplePtr& sample : libraries[0]->samples())
        sample->setIsAnalyzed(false);
    // The second start leaves libraries[0] waiting to be carried on, and it is forgotten before
    // the event loop can reach it. The samples of libraries[1] are still unmarked from the reset
    // above, so their flags show the work of this run.
    manager.analysisScheduler().startBackgroundAnalysis(libraries[0]);
    manager.analysisScheduler().startBackgroundAnalysis(libraries[1]);
    manager.analysisScheduler().forgetLibrary(libraries[0]);
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    for (const SamplePtr& sample : libraries[1]->samples())
        EXPECT_TRUE(sample->isAnalyzed());
    for (const SamplePtr& sample : libraries[0]->samples())
        EXPECT_FALSE(sample->isAnalyzed()) << "its library was removed";
}
