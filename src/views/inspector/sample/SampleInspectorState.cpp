/*
 * Holds what the sample inspector shows and asks for analysis when an unanalysed sample comes into
 * view. Both appear() and a change to a different sample lead to requestAnalysis(), which starts
 * the request and does not wait for it. Results return by another way: the library's change
 * notices reach the watch, which emits statusChanged.
 */
#include "views/inspector/sample/SampleInspectorState.h"

#include "library/manager/LibraryManager.h"
#include "views/inspector/blocks/InspectorFormatting.h"

QString toString(SampleInspectorTab tab)
{
    return tab == SampleInspectorTab::details ? QStringLiteral("Details") : QStringLiteral("Usage");
}

// The match is exact and case-sensitive, so "Details" is accepted and "details" gives nullopt.
std::optional<SampleInspectorTab> sampleInspectorTabFromString(const QString& text)
{
    if (text == QLatin1String("Details"))
        return SampleInspectorTab::details;
    if (text == QLatin1String("Usage"))
        return SampleInspectorTab::usage;
    return std::nullopt;
}

SampleInspectorState::SampleInspectorState(SamplePtr sample, LibraryManager* libraryManager, SampleLibraryPtr library,
                                           AnalysisRequest request, QObject* parent)
    : QObject(parent)
    , sample_(std::move(sample))
    , libraryManager_(libraryManager)
    , library_(std::move(library))
    , request_(std::move(request))
{
    if (!request_) {
        // A guarded pointer is captured because the request may be called after the manager is
        // gone; askManager() then returns without doing anything.
        QPointer<LibraryManager> manager = libraryManager_;
        request_ = [manager](SamplePtr shown, CollectionType type) {
            return askManager(manager, std::move(shown), std::move(type));
        };
    }
    watchSample();
}

void SampleInspectorState::watchSample()
{
    using Field = LibraryChanges::Field;
    sampleWatch_.watch(library_, {sample_}, Field::validation | Field::analysis, this,
                       [this](const SampleWatch::Heard& heard) {
                           if (!heard.changed.isEmpty())
                               emit statusChanged();
                       });
}

void SampleInspectorState::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    const bool sameLibrary = library_ == library;
    library_ = std::move(library);
    // The same id means the same sample: the held pointer stays, analysis is not requested again,
    // and only a different library calls for a new watch.
    if (sample_->id() == sample->id()) {
        if (!sameLibrary)
            watchSample();
        return;
    }
    sample_ = std::move(sample);
    watchSample();
    // Asked for here because an inspector already on screen gets no new show event when its sample
    // changes.
    requestAnalysis();
}

LibraryManager* SampleInspectorState::libraryManager() const { return libraryManager_; }

void SampleInspectorState::appear() { requestAnalysis(); }

void SampleInspectorState::requestAnalysis()
{
    // The manager must exist even when the caller supplied its own request, and the library is
    // needed for its collection type.
    if (sample_->isAnalyzed() || !libraryManager_ || !library_)
        return;
    runRequest(request_, sample_, library_->collectionType());
}

QCoro::Task<> SampleInspectorState::askManager(QPointer<LibraryManager> manager, SamplePtr sample,
                                               CollectionType type)
{
    if (!manager)
        co_return;
    QCoro::Task<> analysis = manager->analyzeSamples(std::move(sample), std::move(type));
    co_await analysis;
}

// The parameters are taken by value so that the coroutine's frame keeps the request and the sample
// alive while it is suspended, even if this state object is destroyed meanwhile.
QCoro::Task<> SampleInspectorState::runRequest(AnalysisRequest request, SamplePtr sample, CollectionType type)
{
    // The manager updates the sample; the views follow its signals.
    QCoro::Task<> running = request(std::move(sample), std::move(type));
    co_await running;
}

void SampleInspectorState::setSelectedTab(SampleInspectorTab tab)
{
    // Stops a press on the current tab from emitting the signal, which would make the inspector
    // delete and rebuild that tab's view.
    if (selectedTab_ == tab)
        return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

QString SampleInspectorState::headerIcon() const { return sample_->statusIcon(); }
QColor SampleInspectorState::headerColor() const { return sampleStatusColor(*sample_); }
QString SampleInspectorState::title() const { return sample_->name(); }
QString SampleInspectorState::subtitle() const { return sample_->fileExtension().toUpper(); }
