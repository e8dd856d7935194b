/*
 * Analyses samples one after another in a coroutine that works through a list of libraries and,
 * before each sample, empties the queue of requested ones. The queue is read afresh each time, so
 * a request made during an analysis is served next. Every run has its own handle: a new run
 * cancels the old one, and a run clears the shared state at its end only while its handle is still
 * current. The scheduler may be destroyed at any co_await, so the coroutine tests a QPointer
 * before it touches a member.
 */
#include "library/services/AnalysisScheduler.h"

#include "analysis/AudioAnalyzer.h"
#include "platform/CancellablePause.h"
#include "platform/LibraryAccess.h"
#include "platform/Observable.h"
#include "platform/SameIds.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

AnalysisScheduler::AnalysisScheduler(AudioAnalyzer& analyzer) : analyzer_(analyzer) {}

AnalysisScheduler::~AnalysisScheduler() { cancel(); }

void AnalysisScheduler::cancel()
{
    if (backgroundAnalysisTask_)
        backgroundAnalysisTask_->cancel();
}

void AnalysisScheduler::forgetLibrary(const SampleLibraryPtr& library)
{
    backgroundLibraries_.removeAll(library);
}

void AnalysisScheduler::setBackgroundAnalysisTask(const TaskHandlePtr& task)
{
    setObservable(this, backgroundAnalysisTask_, task, &AnalysisScheduler::backgroundAnalysisTaskChanged);
}

void AnalysisScheduler::setPrioritySamples(const QList<SamplePtr>& samples)
{
    // Compared before the assignment, which happens either way: equal ids may still belong to
    // different sample objects.
    const bool same = sameIds(prioritySamples_, samples);
    prioritySamples_ = samples;
    if (!same)
        emit prioritySamplesChanged();
}

void AnalysisScheduler::startBackgroundAnalysis(const SampleLibraryPtr& library)
{
    // Libraries restored together finish their scans close together: a library whose run is
    // replaced before it ended is carried on after the new one, or its changed files would wait
    // for a click. A rescan of the same folder brings its own samples.
    QList<SampleLibraryPtr> libraries{library};
    // With A and B in progress, starting C gives C, A, B; starting a rescanned B gives the new B,
    // then A. Libraries already finished in the old run are carried along too, but they have no
    // unanalysed samples left and add no work.
    for (const SampleLibraryPtr& earlier : std::as_const(backgroundLibraries_))
        if (earlier->url() != library->url())
            libraries.append(earlier);
    if (backgroundAnalysisTask_)
        backgroundAnalysisTask_->cancel();
    // The queue and its types are emptied together, since a type left behind would apply to a
    // later request for the same sample.
    setPrioritySamples({});
    priorityTypes_.clear();
    backgroundLibraries_ = libraries;
    auto handle = std::make_shared<TaskHandle>();
    // Set before the run starts, because the run recognises itself as current by comparing this
    // handle.
    setBackgroundAnalysisTask(handle);
    runBackgroundAnalysis(std::move(libraries), handle);
}

QCoro::Task<> AnalysisScheduler::runBackgroundAnalysis(QList<SampleLibraryPtr> libraries, TaskHandlePtr handle)
{
    QPointer<AnalysisScheduler> self(this);
    const std::stop_token token = handle->token();
    // The run begins once the caller has returned to the event loop.
    {
        CancellablePause start(0ms, token);
        co_await start;
    }
    if (!self)
        co_return;

    AudioAnalyzer& analyzer = self->analyzer_;
    for (const SampleLibraryPtr& library : libraries) {
        if (token.stop_requested() || !self)
            break;
        // The run walks its own copy of the list, while forgetLibrary() shortens only the member,
        // so removals show up here.
        if (!self->backgroundLibraries_.contains(library))
            continue;
        const QString url = library->url();
        // Read once per library, so all its pending samples are judged by one type even if the
        // library's type changes meanwhile.
        const CollectionType runType = library->collectionType();
        const LibraryAccess access(url);

        QList<SamplePtr> pending;
        for (const SamplePtr& sample : library->samples())
            if (!sample->isAnalyzed())
                pending.append(sample);

        for (const SamplePtr& sample : pending) {
            if (token.stop_requested())
                break;
            while (self && !self->prioritySamples_.isEmpty()) {
                QList<SamplePtr> rest = self->prioritySamples_;
                const SamplePtr first = rest.takeFirst();
                // A sample requested for another library is judged by the type it was asked for.
                CollectionType type = runType;
                if (const auto found = self->priorityTypes_.constFind(first->id());
                    found != self->priorityTypes_.constEnd()) {
                    type = found.value();
                    self->priorityTypes_.erase(found);
                }
                // The shortened queue is written back before the analysis is awaited. Doing it
                // afterwards would overwrite requests that arrived in the meantime.
                self->setPrioritySamples(rest);
                if (token.stop_requested())
                    break;
                if (!first->isAnalyzed()) {
                    QCoro::Task<> analysis = analyzer.analyze(first, type);
                    co_await analysis;
                }
            }
            // Tested again because the pending list is a snapshot: the sample may since have been
            // analysed as a priority request.
            if (!sample->isAnalyzed()) {
                QCoro::Task<> analysis = analyzer.analyze(sample, runType);
                co_await analysis;
            }
            CancellablePause pause(10ms, token);
            co_await pause;
        }
    }

    // A replaced run must leave the new run's libraries and handle alone. A run stopped by
    // cancel() alone still matches and cleans up.
    if (self && self->backgroundAnalysisTask_ == handle) {
        self->backgroundLibraries_.clear();
        self->setBackgroundAnalysisTask(nullptr);
    }
}

// The latest request goes first: asking for A and then B queues B, A. A sample already queued
// keeps its place and the type it was first requested with.
QCoro::Task<> AnalysisScheduler::analyzeSamples(SamplePtr sample, CollectionType collectionType)
{
    if (sample->isAnalyzed())
        co_return;
    const bool queued = std::any_of(prioritySamples_.begin(), prioritySamples_.end(),
                                    [&](const SamplePtr& entry) { return entry->id() == sample->id(); });
    if (!queued) {
        QList<SamplePtr> samples = prioritySamples_;
        samples.prepend(sample);
        priorityTypes_.insert(sample->id(), collectionType);
        setPrioritySamples(samples);
    }
    // The background run takes the sample from the queue, so here the task completes before the
    // sample has been analysed.
    if (backgroundAnalysisTask_)
        co_return;

    // A sample that belongs to no library is accessed through its own url.
    const QString location = sample->libraryURL().value_or(sample->url());
    const LibraryAccess access(location);
    QCoro::Task<> analysis = analyzer_.analyze(sample, collectionType);
    co_await analysis;
}
