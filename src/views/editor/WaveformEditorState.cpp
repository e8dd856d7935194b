/*
 * Ties one sample, its library, the player and the parts for cues, edits, viewport and selection
 * together, and turns their changes into stateChanged. The playback position takes its own path,
 * through a follower to playbackPositionChanged. Derived values such as the slices, the progress
 * and the effective playhead are worked out on each call instead of being stored, so listeners
 * read them again after a signal. A new sample reaches the cues and the work first, then the
 * library watch, and the edits are dropped only when the file is another one.
 */
#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"
#include "audio/player/PositionFollower.h"
#include "platform/Observable.h"
#include "views/common/UnreadableReason.h"

#include <limits>

// Members are built in the order the class declares them. cues_ comes before work_, so its
// duration callback goes through this and must not be called until work_ is set. commands_ and
// selection_ are handed cues_ and *work_, so both must be declared after them, and work_ must keep
// the same object for as long as they live.
WaveformEditorState::WaveformEditorState(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                                         std::unique_ptr<EditWork> work, double playerHeight, QObject* parent)
    : QObject(parent),
      sample_(std::move(sample)),
      library_(std::move(library)),
      audioPlayer_(audioPlayer),
      playerHeight_(playerHeight),
      cues_([this] { return work_->effectiveDuration(); }),
      work_(std::move(work)),
      commands_(audioPlayer, cues_, *work_,
                EditCommands::Screen{[this] { return effectivePlayheadPosition(); }, [this] { selection_.clear(); }}),
      selection_(audioPlayer, viewport_, cues_, *work_,
                 WaveformSelection::Screen{[this] { return sample_; }, [this] { return isCurrentSample(); },
                                           [this] { return knownDuration(); }, [this] { return computeSlices(); },
                                           [this](double position) { setPlayheadPosition(position); },
                                           [this](int index) { scrollToSlice(index); }})
{
    connect(work_.get(), &EditWork::changed, this, &WaveformEditorState::stateChanged);
    connect(&viewport_, &WaveformViewport::changed, this, &WaveformEditorState::stateChanged);
    connect(&cues_, &CueDocument::changed, this, &WaveformEditorState::stateChanged);
    connect(&selection_, &WaveformSelection::changed, this, &WaveformEditorState::stateChanged);
    cues_.setSample(sample_);
    work_->setSample(sample_);
    connectSample();
    connectPlayer();
}

// The derived values read these properties of the sample and the player, so their changes
// are the editor's changes too.
void WaveformEditorState::connectSample()
{
    using Field = LibraryChanges::Field;
    // Only one sample is watched, so any entry in the removed list is that sample.
    sampleWatch_.watch(library_, {sample_}, Field::location | Field::analysis | Field::validation, this,
                       [this](const SampleWatch::Heard& heard) {
                           if (!heard.removed.isEmpty())
                               setSample(nullptr, library_);
                           else
                               emit stateChanged();
                       });
}

void WaveformEditorState::connectPlayer()
{
    if (!audioPlayer_)
        return;
    // While playing, the playhead follows the player instead of the parked position.
    connect(audioPlayer_, &AudioPlayer::isPlayingChanged, this, [this] {
        // Dropping the parked position also matters after playback: on pause,
        // effectivePlayheadPosition() falls back to the player's progress, so the playhead stays
        // where the sound stopped instead of jumping back.
        if (audioPlayer_->isPlaying())
            setPlayheadPosition(std::nullopt);
        emit stateChanged();
    });
    // These signals share one signature, which lets their pointers sit in a single list; a signal
    // with another signature needs its own connect.
    for (auto signal : {&AudioPlayer::currentSampleChanged, &AudioPlayer::durationChanged,
                        &AudioPlayer::selectionRangeChanged, &AudioPlayer::isPausedChanged,
                        &AudioPlayer::isPlayingSliceChanged, &AudioPlayer::sliceStartTimeChanged,
                        &AudioPlayer::sliceEndTimeChanged})
        connect(audioPlayer_, signal, this, &WaveformEditorState::stateChanged);
    // Its time label shows milliseconds: while its sample plays it changes at every frame.
    positionFollower_ = new PositionFollower(audioPlayer_, [this](double) {
        // With 0 every movement is reported, as the time label needs; infinity keeps the follower
        // quiet while the player holds another sample.
        return isCurrentSample() ? 0.0 : std::numeric_limits<double>::infinity();
    }, [this] { emit playbackPositionChanged(); }, this);
}

WaveformEditorState::~WaveformEditorState()
{
    // Before the members its follower reads are gone.
    setFollowsPosition(false);
}

void WaveformEditorState::setFollowsPosition(bool follows)
{
    // There is no follower when the editor was built without a player.
    if (positionFollower_)
        positionFollower_->setFollowing(follows);
}

void WaveformEditorState::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    // Both have to match: the same sample in another library still needs its watch renewed.
    if (sample_ == sample && library_ == library)
        return;
    // A rescan's new record of the same file keeps the edits made to that file.
    const bool another = !sameFile(sample_, sample);
    // The comparison above has to come before this move, which overwrites the previous sample.
    sample_ = std::move(sample);
    library_ = std::move(library);
    cues_.setSample(sample_);
    work_->setSample(sample_);
    connectSample();
    if (another)
        resetForNewSample();
    emit stateChanged();
}

void WaveformEditorState::setPlayerHeight(double height)
{
    setObservable(this, playerHeight_, height, &WaveformEditorState::stateChanged);
}

void WaveformEditorState::setStereoWaveformData(std::optional<StereoWaveformData> data)
{
    // stateChanged follows each call here, even when the new data equals the old.
    setObservableAlways(this, stereoWaveformData_, std::move(data), &WaveformEditorState::stereoWaveformDataChanged);
    emit stateChanged();
}

void WaveformEditorState::setIsLoadingWaveform(bool loading)
{
    // Unlike the waveform data, setting the same flag again sends no stateChanged.
    if (setObservable(this, isLoadingWaveform_, loading, &WaveformEditorState::isLoadingWaveformChanged))
        emit stateChanged();
}

std::optional<QString> WaveformEditorState::waveformError() const
{
    if (sample_)
        if (std::optional<QString> reason = unreadableReason(*sample_))
            return reason;
    return loadFailure_;
}

void WaveformEditorState::setLoadFailure(std::optional<QString> failure)
{
    setObservable(this, loadFailure_, std::move(failure), &WaveformEditorState::stateChanged);
}

void WaveformEditorState::setPlayheadPosition(std::optional<double> position)
{
    setObservable(this, playheadPosition_, position, &WaveformEditorState::stateChanged);
}

void WaveformEditorState::setIsFocused(bool focused)
{
    setObservable(this, isFocused_, focused, &WaveformEditorState::stateChanged);
}

QList<Slice> WaveformEditorState::computeSlices() const
{
    // The stored duration must be known, as for every cue operation; the slices then end where
    // the audio shown ends, the same audio their cue times are measured in.
    if (!sample_ || !(sample_->duration().value_or(0.0) > 0))
        return {};
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return ::computeSlices(cues_.effectiveCuePoints(), work_->effectiveDuration());
}

bool WaveformEditorState::isCurrentSample() const
{
    // Ids are compared, not pointers, so another object for the same sample still counts. Callers
    // also rely on this as their null check for the player and the sample.
    return audioPlayer_ && sample_ && audioPlayer_->currentSample()
        && audioPlayer_->currentSample()->id() == sample_->id();
}

double WaveformEditorState::playerProgress() const
{
    // An unknown or zero duration gives 0 rather than a division by zero. At 3 s of 12 s the
    // progress is 0.25.
    if (!isCurrentSample() || !(audioPlayer_->duration() > 0))
        return 0;
    return audioPlayer_->playbackPosition() / audioPlayer_->duration();
}

double WaveformEditorState::effectivePlayheadPosition() const
{
    // A playing player wins over the parked position, and the parked position wins over a paused
    // player: parked at 0.4 with the player paused at 0.25, the playhead shows 0.4.
    if (isCurrentSample() && audioPlayer_->isPlaying())
        return playerProgress();
    if (playheadPosition_)
        return *playheadPosition_;
    return playerProgress();
}

WaveformTaskID WaveformEditorState::waveformTaskID() const
{
    // A change in any of the four values makes a different ID. Without a sample it has a null id,
    // version 0 and false, beside the edit version.
    return {sample_ ? sample_->id() : QUuid(), sample_ ? sample_->contentVersion() : 0, work_->editVersion(),
            sample_ && sample_->isAnalyzed()};
}

std::optional<double> WaveformEditorState::knownDuration() const
{
    // The stored duration only decides whether there is an answer; the value comes from the work.
    // With 10 s stored and 4 s of edited audio, the result is 4.
    if (!sample_ || !(sample_->duration().value_or(0.0) > 0))
        return std::nullopt;
    return work_->effectiveDuration();
}

double WaveformEditorState::canvasDuration() const
{
    // The fallback of 1 lets callers divide by the result.
    const double duration = work_->effectiveDuration();
    return duration > 0 ? duration : 1.0;
}

// setSample calls this once the cues and the work already hold the new sample. The steps can each
// send stateChanged, so a listener may see a state that is only partly reset; the signal at the
// end of setSample comes when everything is in place.
void WaveformEditorState::resetForNewSample()
{
    work_->reset();
    selection_.clear();
    viewport_.reset();
    setPlayheadPosition(std::nullopt);
    cues_.reset();
}
