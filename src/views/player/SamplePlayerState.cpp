/*
 * Answers what the compact player shows for one sample, by comparing it with the shared player's
 * current sample, and loads the peaks of its waveform. Signals from the player and notices from
 * the library lead to changed(), on which the view reads its values again. Each load goes through
 * startLoading(), which raises run_, takes peaks already in memory at once and otherwise starts a
 * coroutine. That coroutine publishes its result only while its run is current. Loads start only
 * between appear() and disappear().
 */
#include "views/player/SamplePlayerState.h"

#include "audio/waveform/WaveformGenerator.h"
#include "audio/player/PositionFollower.h"
#include "audio/waveform/WaveformLookup.h"
#include "platform/FailureReport.h"
#include "platform/PathNames.h"
#include "views/player/FormatTime.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <variant>

SamplePlayerState::SamplePlayerState(AudioPlayer* audioPlayer, SamplePtr sample, SampleLibraryPtr library,
                                     WaveformGenerator* generator, QObject* parent)
    : QObject(parent)
    , audioPlayer_(audioPlayer)
    , sample_(std::move(sample))
    , library_(std::move(library))
    , generator_(generator ? generator : &WaveformGenerator::shared())
{
    connect(audioPlayer_, &AudioPlayer::currentSampleChanged, this, &SamplePlayerState::changed);
    connect(audioPlayer_, &AudioPlayer::isPlayingChanged, this, &SamplePlayerState::changed);
    connect(audioPlayer_, &AudioPlayer::isPausedChanged, this, &SamplePlayerState::changed);
    connect(audioPlayer_, &AudioPlayer::durationChanged, this, &SamplePlayerState::changed);
    watchSample();
}

void SamplePlayerState::watchSample()
{
    // Taken before watching, so that the callback can tell a first measurement from a later
    // notice.
    wasAnalyzed_ = sample_ && sample_->isAnalyzed();
    sampleWatch_.watch(library_, {sample_}, LibraryChanges::Field::analysis, this,
                       [this](const SampleWatch::Heard& heard) {
                           if (!heard.removed.isEmpty()) {
                               // This comes back through watchSample() and leaves sample_ null, so
                               // the callback must return here: the lines below dereference it.
                               setSample(nullptr, library_);
                               return;
                           }
                           // A file measured anew had changed: its old peaks have left the caches.
                           const bool measured = !wasAnalyzed_ && sample_->isAnalyzed();
                           wasAnalyzed_ = sample_->isAnalyzed();
                           // `measured` reloads on the first analysis even when id and content
                           // version stay the same; the comparison catches new content in a sample
                           // already analyzed.
                           if (isShown_ && (measured || loadedID_ != taskID()))
                               startLoading();
                           emit changed();
                       });
}

void SamplePlayerState::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    if (sample_ == sample && library_ == library)
        return;
    // Worked out before the moves, which leave the parameters empty. The same sample in another
    // library is only watched anew: its waveform and texts stay valid.
    const bool same = sample_ == sample;
    sample_ = std::move(sample);
    library_ = std::move(library);
    watchSample();
    if (same)
        return;
    // While hidden nothing loads; appear() does it later. An empty loadedID_ differs from any id,
    // so a first load is never skipped.
    if (isShown_ && loadedID_ != taskID())
        startLoading();
    emit changed();
}

// Without a sample this is a null id with version 0, which equals itself, so clearing twice does
// not count as a change.
CompactWaveformTaskID SamplePlayerState::taskID() const
{
    if (!sample_)
        return {};
    return {sample_->id(), sample_->contentVersion()};
}

bool SamplePlayerState::isCurrentSample() const
{
    const SamplePtr current = audioPlayer_->currentSample();
    // Compared by id, not by pointer: another object for the same sample counts as current too.
    return current && sample_ && current->id() == sample_->id();
}

double SamplePlayerState::playbackFraction() const
{
    // Written as !(x > 0) so that a NaN duration is refused along with zero. At 3 s of 12 s the
    // result is 0.25.
    if (!isCurrentSample() || !(audioPlayer_->duration() > 0))
        return 0;
    return audioPlayer_->playbackPosition() / audioPlayer_->duration();
}

bool SamplePlayerState::showsPlaybackMarker() const
{
    return isCurrentSample() && (audioPlayer_->isPlaying() || audioPlayer_->isPaused());
}

QString SamplePlayerState::playButtonSymbol() const
{
    return isCurrentSample() && audioPlayer_->isPlaying() ? QStringLiteral("pause.fill")
                                                          : QStringLiteral("play.fill");
}

std::optional<QString> SamplePlayerState::positionText() const
{
    if (!isCurrentSample())
        return std::nullopt;
    return formatTime(audioPlayer_->playbackPosition());
}

// Takes the earlier of two events. With 100 s across 200 pixels a pixel lasts 0.5 s and the
// rounded playhead moves at 0.25, 0.75 and so on: from 0.3 s that is 0.45 s away, the label's next
// second 0.7 s, so 0.45 is returned. Without a usable duration or width only the label counts.
double SamplePlayerState::secondsToNextChange(double position, double pixels) const
{
    if (!isCurrentSample())
        return std::numeric_limits<double>::infinity();
    const double duration = audioPlayer_->duration();
    const double label = PositionFollower::untilNextStep(position, 1);
    if (!(duration > 0) || !(pixels > 0))
        return label;
    // The playhead's pixel is rounded: it moves at every half-pixel boundary.
    const double pixel = duration / pixels;
    return std::min(label, PositionFollower::untilNextStep(position, pixel, pixel / 2));
}

QString SamplePlayerState::durationText() const
{
    return formatTime(sample_ ? sample_->duration().value_or(0) : 0);
}

QList<double> SamplePlayerState::cueMarkerPositions(double width) const
{
    QList<double> xs;
    if (!sample_)
        return xs;
    const double duration = sample_->duration().value_or(1);
    // A cue at 15 s of a 60 s sample lands at x = 75 in a band 300 wide; one without a time stands
    // at the left edge.
    for (const CuePoint& cue : sample_->cuePoints())
        xs.append(cue.timePosition.value_or(0) / duration * width);
    return xs;
}

void SamplePlayerState::handleWaveformTap()
{
    // A drag calls this for every mouse move: once the sample plays, the rest do nothing instead
    // of restarting it. A paused sample starts over rather than resuming.
    if (!sample_ || (isCurrentSample() && audioPlayer_->isPlaying()))
        return;
    audioPlayer_->play(sample_, 0);
}

void SamplePlayerState::pressPlayButton()
{
    if (!sample_)
        return;
    if (isCurrentSample() && audioPlayer_->isPlaying()) {
        audioPlayer_->pause();
        return;
    }
    if (isCurrentSample() && audioPlayer_->isPaused()) {
        audioPlayer_->resume();
        return;
    }
    const std::optional<double> duration = sample_ ? sample_->duration() : std::nullopt;
    const std::optional<double> pending = audioPlayer_->pendingStartPosition();
    // The pending start is a fraction of the sample, so it needs a known duration: 0.25 of 8 s
    // starts at 2 s. Otherwise playback starts at 0.
    if (duration && *duration > 0 && pending) {
        audioPlayer_->play(sample_, *pending * *duration);
        return;
    }
    audioPlayer_->play(sample_, 0);
}

void SamplePlayerState::appear()
{
    isShown_ = true;
    startLoading();
}

void SamplePlayerState::disappear()
{
    isShown_ = false;
    // A load still under way now carries an old number and is dropped when it returns.
    ++run_;
}

void SamplePlayerState::startLoading()
{
    // Raised before anything else, so that an earlier load is outdated even when this one ends
    // early, without a sample or with peaks from memory.
    const quint64 run = ++run_;
    // Noted at the start, not at the end: further notices about the same content neither restart a
    // running load nor retry a failed one.
    loadedID_ = taskID();
    if (!sample_) {
        waveformData_.clear();
        waveformError_.reset();
        isLoadingWaveform_ = false;
        emit changed();
        return;
    }
    // finishLoad() leaves the error alone, and the view shows an error in place of the waveform,
    // so it has to go here.
    if (waveformError_) {
        waveformError_.reset();
        emit changed();
    }
    // A hit finishes within this call and never sets the loading flag, so a waveform already on
    // show does not give way to the spinner.
    if (auto peaks = WaveformLookup::compactInMemory(*generator_, sample_->url(), pointCount)) {
        finishLoad(std::move(*peaks));
        return;
    }
    isLoadingWaveform_ = true;
    emit changed();
    const QString fileName = QFileInfo(sample_->url()).fileName();
    // The coroutine gets copies of all it needs, since sample_ may be another one by the time it
    // resumes. QCoro starts it at once and lets it run on after the returned task is dropped.
    loadCompactWaveform(this, run, sample_->url(), sample_->libraryURL().value_or(sample_->url()),
                        fileName, generator_);
}

void SamplePlayerState::finishLoad(QList<float> peaks)
{
    waveformData_ = std::move(peaks);
    isLoadingWaveform_ = false;
    emit changed();
}

// Static, with a QPointer in place of `this`: the object may be destroyed while the lookup is
// awaited.
QCoro::Task<> SamplePlayerState::loadCompactWaveform(QPointer<SamplePlayerState> self, quint64 run,
                                                     QString url, QString scope, QString fileName,
                                                     WaveformGenerator* generator)
{
    // A name that is not UTF-8 reaches no file: it is not tried, and its failure is no news.
    if (PathNames::isUnreachable(url)) {
        // Nothing has been awaited yet, so self is alive and the run current without a check.
        self->waveformError_ = QStringLiteral("Could not load waveform");
        self->isLoadingWaveform_ = false;
        emit self->changed();
        co_return;
    }
    QCoro::Task<WaveformLookup::Found<QList<float>>> lookup = WaveformLookup::compact(
        generator, url, pointCount, scope, [self, run] { return self && self->isRunCurrent(run); });
    WaveformLookup::Found<QList<float>> found = co_await lookup;
    // A replaced run's peaks are in the cache for whoever asks next; they are not shown here.
    if (!found || !self || !self->isRunCurrent(run))
        co_return;
    if (auto* peaks = std::get_if<QList<float>>(&*found)) {
        self->finishLoad(std::move(*peaks));
        co_return;
    }
    // Only the failure is left in the variant here, so std::get cannot throw.
    reportLine(QStringLiteral("Waveform error for ") + fileName + QStringLiteral(": ")
               + describe(std::get<WaveformFailure>(*found)));
    self->waveformError_ = QStringLiteral("Could not load waveform");
    self->isLoadingWaveform_ = false;
    emit self->changed();
}
