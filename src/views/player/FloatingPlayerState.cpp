/*
 * Sits between the audio player and the player's controls: it turns player and sample state into
 * texts, symbols and slider numbers, and user actions into player calls. Changes in the player,
 * the watched sample and the two shared properties come back out as this object's signals.
 * Transport actions work on the player's displayed sample, while the name, duration and slice
 * texts use sample_, which setSample replaces. Resizing runs from resizeDragChanged to
 * resizeDragEnded and stores the height in the preferences.
 */
#include "views/player/FloatingPlayerState.h"

#include "views/common/UnreadableReason.h"

#include "audio/player/PositionFollower.h"
#include "platform/Preferences.h"
#include "platform/Printf.h"
#include "platform/UserDefaults.h"
#include "views/player/FormatTime.h"

#include <QLineF>

#include <algorithm>
#include <cmath>


namespace {
// Slice bounds match a selection when both ends lie this close, in seconds.
constexpr double sliceTolerance = 0.01;
}

FloatingPlayerState::FloatingPlayerState(AudioPlayer* audioPlayer, SamplePtr sample, SampleLibraryPtr library,
                                         QProperty<bool>* isExpanded, QProperty<bool>* isResizing,
                                         std::function<void()> onResizeStart, QObject* parent)
    : QObject(parent)
    , audioPlayer_(audioPlayer)
    , sample_(std::move(sample))
    , library_(std::move(library))
    , isExpanded_(isExpanded)
    , isResizing_(isResizing)
    , onResizeStart_(std::move(onResizeStart))
{
    // The notifiers are kept as members because a QPropertyNotifier stops notifying once it is
    // destroyed. Both properties belong to the caller and are dereferenced here, so neither may be
    // null.
    expandedNotifier_ = isExpanded_->addNotifier([this] { emit expandedChanged(); });
    resizingNotifier_ = isResizing_->addNotifier([this] { emit resizingChanged(); });
    for (auto signal : {&AudioPlayer::isPlayingChanged, &AudioPlayer::isPausedChanged,
                        &AudioPlayer::currentSampleChanged, &AudioPlayer::displayedSampleChanged,
                        &AudioPlayer::slicePlaybackModeChanged})
        connect(audioPlayer_, signal, this, &FloatingPlayerState::changed);
    // The length sets the slider's maximum, so a new one is reported as a position change.
    connect(audioPlayer_, &AudioPlayer::durationChanged, this, &FloatingPlayerState::positionChanged);
    watchSample();
}

void FloatingPlayerState::watchSample()
{
    using Field = LibraryChanges::Field;
    sampleWatch_.watch(library_, {sample_}, Field::analysis | Field::validation, this,
                       [this](const SampleWatch::Heard& heard) {
                           // A sample removed from the library is let go, and setSample then emits
                           // changed itself. Other news leaves the same sample in place and only
                           // asks for a refresh.
                           if (!heard.removed.isEmpty())
                               setSample(nullptr, library_);
                           else
                               emit changed();
                       });
}

void FloatingPlayerState::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    // Compared by pointer, not by id: a new object for the same sample must be taken and watched
    // in place of the old one.
    if (sample_ == sample && library_ == library)
        return;
    sample_ = std::move(sample);
    library_ = std::move(library);
    watchSample();
    emit changed();
}

bool FloatingPlayerState::isCurrentSample() const
{
    // Both sides come from the player; sample_ plays no part, so the answer does not depend on
    // when setSample is called.
    return sameSample(audioPlayer_->displayedSample(), audioPlayer_->currentSample());
}

QString FloatingPlayerState::playPauseSymbol() const
{
    return isCurrentSample() && audioPlayer_->isPlaying() ? QStringLiteral("pause.fill")
                                                          : QStringLiteral("play.fill");
}

QString FloatingPlayerState::playPauseHelp() const
{
    return isCurrentSample() && audioPlayer_->isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play");
}

void FloatingPlayerState::stop()
{
    // stop() zeroes the player's duration, so the selection is measured against the length
    // it had before.
    const double duration = audioPlayer_->duration();
    audioPlayer_->stop();
    const auto selection = audioPlayer_->selectionRange();
    // The position returns to the start of the selection: with a range starting at 0.25 on an 8 s
    // sample that is 2 s, and without a selection it is 0.
    audioPlayer_->setPlaybackPosition(selection ? selection->start * duration : 0);
}

void FloatingPlayerState::playPause()
{
    AudioPlayer& player = *audioPlayer_;
    if (isCurrentSample() && player.isPlaying()) {
        player.pause();
        return;
    }
    const SamplePtr sample = player.displayedSample();
    if (!sample)
        return;
    const std::optional<double> sampleDuration = sample->duration();
    // Written as a negated comparison so that NaN is also treated as an unknown length. The sample
    // then plays from 0, since fractions of it have no meaning in seconds.
    if (!sampleDuration || !(*sampleDuration > 0)) {
        player.play(sample, 0);
        return;
    }
    const double duration = *sampleDuration;
    const auto selection = player.selectionRange();
    const auto pending = player.pendingStartPosition();
    // Resuming is considered only for the paused sample itself and only while no start position is
    // pending; a pending one means playback has to begin elsewhere.
    if (isCurrentSample() && player.isPaused() && !pending) {
        if (!selection) {
            player.resume();
            return;
        }
        const double start = selection->start * duration;
        const double end = selection->end * duration;
        // The paused slice goes on only if it is still the selected one. On a 10 s sample a range
        // of 0.2 to 0.5 gives 2 s to 5 s; once the selection has moved its start to 0.3, the slice
        // from 3 s is started instead.
        if (player.isPlayingSlice() && std::abs(player.sliceStartTime() - start) < sliceTolerance
            && std::abs(player.sliceEndTime() - end) < sliceTolerance)
            player.resume();
        else
            player.playSlice(sample, start, end);
        return;
    }
    // A selection takes precedence over a pending position, which is likewise a fraction of the
    // length.
    if (selection)
        player.playSlice(sample, selection->start * duration, selection->end * duration);
    else
        player.play(sample, pending ? *pending * duration : 0);
}

void FloatingPlayerState::chooseMode(SlicePlaybackMode mode)
{
    audioPlayer_->setSlicePlaybackMode(mode);
}

int FloatingPlayerState::sliderMaximum() const
{
    // The slider counts milliseconds: 2.5 s gives 2500. The floor of 0.1 s keeps the range at 100
    // or more, so it is never empty when the player has no duration.
    return int(std::lround(std::max(audioPlayer_->duration(), 0.1) * 1000));
}

int FloatingPlayerState::sliderValue() const
{
    // Clamped as a double before rounding, so a position slightly past the end stays at the
    // slider's maximum.
    return int(std::lround(std::clamp(audioPlayer_->playbackPosition() * 1000, 0.0, double(sliderMaximum()))));
}

void FloatingPlayerState::sliderMovedByUser(int milliseconds)
{
    audioPlayer_->seek(milliseconds / 1000.0);
}

QString FloatingPlayerState::positionText() const
{
    return formatTime(audioPlayer_->playbackPosition());
}

// Returns how long the display stays valid from this position: the time to the next whole second
// for the label or to the next slider step, whichever is sooner. A 10 s sample on a 200 pixel
// slider has steps of 10 / 200 / 2 = 0.025 s.
double FloatingPlayerState::secondsToNextChange(double position, double sliderPixels) const
{
    const double label = PositionFollower::untilNextStep(position, 1);
    const double duration = sliderMaximum() / 1000.0;
    // A slider without a width shows no movement, and dividing by it must be avoided, so only the
    // label counts.
    if (!(sliderPixels > 0))
        return label;
    // Half a pixel's time: the slider's own rounding need not be foreseen exactly.
    return std::min(label, PositionFollower::untilNextStep(position, duration / sliderPixels / 2));
}

QString FloatingPlayerState::nameText() const
{
    return sample_ ? sample_->name() : QString();
}

QString FloatingPlayerState::durationText() const
{
    if (!sample_)
        return QString();
    // When there is a reason the sample cannot be read, it takes the place of the duration.
    return unreadableReason(*sample_).value_or(sample_->formattedDuration());
}

std::optional<QString> FloatingPlayerState::sliceBadgeText() const
{
    if (!sample_ || sample_->cuePoints().isEmpty())
        return std::nullopt;
    return cformat("%lld slices", static_cast<long long>(sample_->cuePoints().size()));
}

void FloatingPlayerState::toggleExpanded()
{
    isExpanded_->setValue(!isExpanded_->value());
}

QString FloatingPlayerState::expandSymbol() const
{
    return isExpanded() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up");
}

QString FloatingPlayerState::expandHelp() const
{
    return isExpanded() ? QStringLiteral("Collapse player") : QStringLiteral("Expand player");
}

double FloatingPlayerState::playerHeight() const
{
    return Preferences::value(Preferences::expandedPlayerHeight);
}

void FloatingPlayerState::setPlayerHeight(double height)
{
    // An unchanged height is neither written nor announced, which matters during a drag held
    // against a limit, where each move yields the same clamped value.
    if (UserDefaults::standard().number(Preferences::expandedPlayerHeight.key) == height)
        return;
    Preferences::setValue(Preferences::expandedPlayerHeight, height);
    emit playerHeightChanged(height);
}

void FloatingPlayerState::resizeDragChanged(QPointF start, QPointF current)
{
    if (!dragActive_) {
        // Small movements are ignored until the drag has begun. After that the threshold no longer
        // applies, so the pointer may come back close to its start.
        if (QLineF(start, current).length() < resizeMinimumDistance)
            return;
        dragActive_ = true;
    }
    // Runs once per drag. The height and pointer position taken here stay fixed as the reference,
    // so later moves are measured from the start and do not accumulate rounding or clamping.
    if (!isResizing_->value()) {
        isResizing_->setValue(true);
        if (onResizeStart_)
            onResizeStart_();
        dragStartHeight_ = playerHeight();
        dragStartY_ = start.y();
    }
    // Y grows downwards, so dragging up enlarges the player: from a height of 300, moving from y
    // 500 to 460 gives 340 before clamping.
    const double height = dragStartY_ - current.y() + dragStartHeight_;
    setPlayerHeight(std::clamp(height, minPlayerHeight, maxPlayerHeight));
}

void FloatingPlayerState::resizeDragEnded()
{
    // A press that never passed the threshold has not touched isResizing_, so there is nothing to
    // undo.
    if (!dragActive_)
        return;
    dragActive_ = false;
    isResizing_->setValue(false);
}
