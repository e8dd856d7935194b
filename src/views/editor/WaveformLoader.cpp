/*
 * Loads the waveform when the editor is shown or the state's task ID changes, and publishes the
 * outcome into the state. start() answers at once from memory where it can; otherwise it launches
 * load(), a coroutine that keeps the loader in a QPointer together with its run number. run_ ties
 * the two together: starting and disappearing both raise it, so a load that resumes with an older
 * number leaves the state untouched. loadedID_ remembers what was last asked for, so unrelated
 * state changes start nothing.
 */
#include "views/editor/WaveformLoader.h"

#include "audio/waveform/WaveformGenerator.h"
#include "audio/waveform/WaveformLookup.h"
#include "platform/FailureReport.h"
#include "platform/PathNames.h"
#include "views/editor/WaveformEditorState.h"

#include <variant>

WaveformLoader::WaveformLoader(WaveformEditorState* state, WaveformGenerator* generator, QObject* parent)
    : QObject(parent), state_(state), generator_(generator ? generator : &WaveformGenerator::shared())
{
    // Cheap enough for every change: the identity is three small fields.
    connect(state_, &WaveformEditorState::stateChanged, this, &WaveformLoader::stateChanged);
}

void WaveformLoader::setGenerator(WaveformGenerator* generator)
{
    // A load already running keeps the generator it was started with, because load() takes it as
    // an argument.
    generator_ = generator ? generator : &WaveformGenerator::shared();
}

void WaveformLoader::appear()
{
    if (isShown_)
        return;
    isShown_ = true;
    start();
}

void WaveformLoader::disappear()
{
    isShown_ = false;
    loadedID_.reset();
    // Makes the waiting load stale even if the editor is shown again before it resumes: run 3
    // waits, this gives 4, the next start() 5.
    ++run_;
}

void WaveformLoader::stateChanged()
{
    if (isShown_ && loadedID_ != state_->waveformTaskID())
        start();
}

void WaveformLoader::start()
{
    const quint64 run = ++run_;
    // Recorded before the state is touched, so a stateChanged arriving during the setters below
    // compares equal and starts no second load.
    loadedID_ = state_->waveformTaskID();
    const SamplePtr& sample = state_->sample();
    // A name that is not UTF-8 reaches no file: there is nothing to read, and the editor says why.
    if (!sample || PathNames::isUnreachable(sample->url())) {
        // The loading flag is cleared here as well, since the load that set it is no longer
        // current and will not do so. loadFinished is not emitted on this path.
        shownSampleID_.reset();
        loadingSampleID_.reset();
        state_->setLoadFailure(std::nullopt);
        state_->setStereoWaveformData(std::nullopt);
        state_->setIsLoadingWaveform(false);
        return;
    }
    loadingSampleID_ = sample->id();
    const QString url = state_->work().effectiveAudioURL();
    const bool edited = state_->work().pendingAudio().editedAudioURL || state_->work().editVersion() != 0;
    if (!edited) {
        if (auto cached = WaveformLookup::stereoInMemory(*generator_, url, WaveformEditorState::waveformSampleCount)) {
            state_->setLoadFailure(std::nullopt);
            shownSampleID_ = loadingSampleID_;
            state_->setStereoWaveformData(std::move(cached));
            state_->setIsLoadingWaveform(false);
            emit loadFinished();
            return;
        }
    }
    state_->setIsLoadingWaveform(true);
    // The arguments are taken by value, so the coroutine depends on neither the sample nor the
    // loader outliving the wait.
    load(this, run, url, sample->libraryURL().value_or(sample->url()), edited, generator_);
}

QCoro::Task<> WaveformLoader::load(QPointer<WaveformLoader> self, quint64 run, QString url, QString scope,
                                   bool edited, WaveformGenerator* generator)
{
    QCoro::Task<WaveformLookup::Found<StereoWaveformData>> lookup =
        WaveformLookup::stereo(generator, url, WaveformEditorState::waveformSampleCount, scope, edited,
                               [self, run] { return self && self->isCurrent(run); });
    WaveformLookup::Found<StereoWaveformData> found = co_await lookup;
    if (!found)
        co_return;
    const auto* failure = std::get_if<WaveformFailure>(&*found);
    // Reported before the run is checked, so a failure is reported even when a newer load has
    // taken over.
    if (failure)
        reportFailure("Waveform error: ", describe(*failure));
    // A newer load owns the state now; this one's result stays in the cache for whoever asks.
    if (!self || !self->isCurrent(run))
        co_return;
    if (failure) {
        self->state_->setLoadFailure(QStringLiteral("Cannot read: ") + describe(*failure));
        // A failed load keeps the sample's earlier waveform, never another sample's.
        if (self->shownSampleID_ != self->loadingSampleID_) {
            // Reloading sample A and failing keeps A's waveform; switching from A to B and failing
            // clears it.
            self->shownSampleID_.reset();
            self->state_->setStereoWaveformData(std::nullopt);
        }
    } else if (auto* data = std::get_if<StereoWaveformData>(&*found)) {
        self->state_->setLoadFailure(std::nullopt);
        self->shownSampleID_ = self->loadingSampleID_;
        self->state_->setStereoWaveformData(std::move(*data));
    }
    self->state_->setIsLoadingWaveform(false);
    emit self->loadFinished();
}
