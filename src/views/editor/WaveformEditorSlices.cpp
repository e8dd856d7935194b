/*
 * Selects and plays slices of the sample shown, and the free selection range, through the audio
 * player. Slice times arrive in seconds and are stored as fractions of the known duration; a range
 * to play goes the other way, from the player's fractions to seconds for playSlice. The selected
 * slice index tells the two kinds of playback apart: playing a slice sets it, playing the range
 * clears it, and the button symbols read it. Both toggles try to pause, then to resume, and only
 * then start from the beginning.
 */
#include "views/editor/WaveformEditorState.h"

#include "audio/player/AudioPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// A selection this close to the playing range counts as that range.
constexpr double rangeTolerance = 0.01;

const QString playSymbol = QStringLiteral("play.fill");
const QString pauseSymbol = QStringLiteral("pause.fill");

} // namespace

// The caller must have checked knownDuration(), which is dereferenced here. A slice from 2 s to 3
// s of 8 s becomes 0.25 to 0.375. The player's range is put in order, while the state's own start
// and end keep the order given.
void WaveformEditorState::selectSliceRange(int index, double startTime, double endTime)
{
    const double duration = *knownDuration();
    const double start = startTime / duration;
    const double end = endTime / duration;
    setSelectedSliceIndex(index);
    if (audioPlayer_)
        audioPlayer_->setSelectionRange(SelectionRange{std::min(start, end), std::max(start, end)});
    setSelectionStart(start);
    setSelectionEnd(end);
}

void WaveformEditorState::selectSlice(int index, double startTime, double endTime)
{
    if (!knownDuration())
        return;
    // The slice that plays stops when another one is chosen.
    if (audioPlayer_ && selectedSliceIndex_ != index && audioPlayer_->isPlaying() && isCurrentSample()
        && audioPlayer_->isPlayingSlice())
        audioPlayer_->stop();
    selectSliceRange(index, startTime, endTime);
}

void WaveformEditorState::toggleSlicePlayback(int index, double startTime, double endTime)
{
    if (!audioPlayer_)
        return;
    // The index alone is not enough: it may match while the player holds another sample, and then
    // the slice has to start afresh.
    const bool selected = selectedSliceIndex_ == index && isCurrentSample();
    if (selected && audioPlayer_->isPlaying()) {
        audioPlayer_->pause();
        return;
    }
    if (selected && audioPlayer_->isPaused()) {
        audioPlayer_->resume();
        return;
    }
    // Pausing and resuming work without a duration; only a new start needs one.
    if (!knownDuration())
        return;
    selectSliceRange(index, startTime, endTime);
    audioPlayer_->playSlice(sample_, startTime, endTime, std::nullopt, work_.editedAudioURL());
}

void WaveformEditorState::togglePlaySelection()
{
    if (!audioPlayer_)
        return;
    const auto range = audioPlayer_->selectionRange();
    if (!range)
        return;
    const double duration = work_.effectiveDuration();
    // The range is scaled to seconds before comparing: with 10 s of audio, 0.2 to 0.5 is 2 s to 5
    // s, and a playing start of 2.005 s still matches. A range moved since playback began does not
    // match, so it starts over.
    const bool isPlayingRange = duration > 0
                                && std::abs(audioPlayer_->sliceStartTime() - range->start * duration) < rangeTolerance
                                && std::abs(audioPlayer_->sliceEndTime() - range->end * duration) < rangeTolerance;
    if (isCurrentSample() && audioPlayer_->isPlaying() && audioPlayer_->isPlayingSlice() && isPlayingRange) {
        audioPlayer_->pause();
        return;
    }
    if (isCurrentSample() && audioPlayer_->isPaused() && audioPlayer_->isPlayingSlice() && isPlayingRange) {
        audioPlayer_->resume();
        return;
    }
    playSelection();
}

void WaveformEditorState::playSelection()
{
    if (!audioPlayer_)
        return;
    const auto range = audioPlayer_->selectionRange();
    const double duration = work_.effectiveDuration();
    if (!range || !(duration > 0))
        return;
    // With no slice selected, the pause symbol goes to the selection's button and to no slice.
    setSelectedSliceIndex(std::nullopt);
    audioPlayer_->playSlice(sample_, range->start * duration, range->end * duration, std::nullopt, work_.editedAudioURL());
}

QString WaveformEditorState::playSelectionSymbol() const
{
    // isCurrentSample() is false without a player, so it has to come before the calls on
    // audioPlayer_.
    const bool playing = isCurrentSample() && audioPlayer_->isPlaying() && audioPlayer_->isPlayingSlice()
                         && !selectedSliceIndex_;
    return playing ? pauseSymbol : playSymbol;
}

QString WaveformEditorState::slicePlaySymbol(int index) const
{
    const bool playing = selectedSliceIndex_ == index && isCurrentSample() && audioPlayer_->isPlaying();
    return playing ? pauseSymbol : playSymbol;
}

bool WaveformEditorState::startEditingSelectedSlice()
{
    if (!selectedSliceIndex_ || cues_.editingSliceIndex())
        return false;
    const QList<Slice> slices = computeSlices();
    const auto slice = std::find_if(slices.begin(), slices.end(),
                                    [this](const Slice& s) { return s.index == *selectedSliceIndex_; });
    // A slice that no cue point begins has no label to edit.
    if (slice == slices.end() || !slice->cueIndex)
        return false;
    cues_.startEditingLabel(slice->index, *slice->cueIndex);
    return true;
}
