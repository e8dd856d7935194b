// Keyboard playback and the window's appearance.

#include "views/main/ContentViewModel.h"

#include "audio/player/AudioPlayer.h"
#include "views/common/TextEditingState.h"

#include <cmath>

// --- keyboard playback --------------------------------------------------------------------------------

ContentViewModel::KeyPress ContentViewModel::handleSpaceKey()
{
    if (TextEditingState::shared().isEditing())
        return KeyPress::ignored; // the space belongs to the field being edited
    AudioPlayer& player = *audioPlayer_;
    const bool onShownSample = sameSample(player.currentSample(), player.displayedSample());

    // Pauses only if the loaded sample is the one on show; if another is playing, the code falls
    // through and starts the shown one.
    if (player.isPlaying() && onShownSample) {
        player.pause();
        return KeyPress::handled;
    }
    // A pending start position rules out resuming: playback then starts afresh below.
    if (player.isPaused() && onShownSample && !player.pendingStartPosition()) {
        const std::optional<SelectionRange> range = player.selectionRange();
        if (!range) {
            player.resume();
            return KeyPress::handled;
        }
        // A paused slice resumes only while the selection still is that slice.
        const SamplePtr shown = player.displayedSample();
        if (shown && shown->duration() && *shown->duration() > 0 && player.isPlayingSlice()) {
            const double duration = *shown->duration();
            // The range holds fractions of the duration, the slice holds times. With a duration of
            // 4, a range of 0.25 to 0.5 means 1 to 2: a slice starting at 1.005 still matches, one
            // at 1.02 does not and is played anew.
            if (std::abs(player.sliceStartTime() - range->start * duration) < 0.01
                && std::abs(player.sliceEndTime() - range->end * duration) < 0.01) {
                player.resume();
                return KeyPress::handled;
            }
        }
    }

    SamplePtr sample = player.displayedSample();
    if (!sample)
        sample = playbackFallbackSample();
    if (!sample)
        return KeyPress::handled;
    const std::optional<double> duration = sample->duration();
    // Without a positive duration fractions cannot become times, so range and pending position are
    // ignored and play starts at 0.
    if (!duration || *duration <= 0) {
        player.play(sample, 0);
        return KeyPress::handled;
    }
    // A selected range wins over a pending start position.
    if (const std::optional<SelectionRange> range = player.selectionRange()) {
        player.playSlice(sample, range->start * *duration, range->end * *duration);
        return KeyPress::handled;
    }
    player.play(sample, player.pendingStartPosition().value_or(0) * *duration);
    return KeyPress::handled;
}

// The inspected sample comes first, then the selected folder, then the sample selection. A
// selected folder without samples gives null; the selection is not tried after it.
SamplePtr ContentViewModel::playbackFallbackSample() const
{
    if (inspectedSample_)
        return inspectedSample_;
    if (selectedFolderItem_)
        return firstSample(selectedFolderItem_);
    const QList<SamplePtr> samples = selectedSamples();
    return samples.isEmpty() ? nullptr : samples.first();
}

// Depth-first in child order: an item's own sample wins over its children, and null means that
// nothing below it holds one.
SamplePtr ContentViewModel::firstSample(const FileSystemItemPtr& item)
{
    if (item->sample())
        return item->sample();
    if (item->children()) {
        for (const FileSystemItemPtr& child : *item->children())
            if (SamplePtr found = firstSample(child))
                return found;
    }
    return nullptr;
}

// --- appearance -------------------------------------------------------------------------------------

void ContentViewModel::contentAppeared()
{
    // The counting started next is not awaited; a QCoro task runs on after its Task object is
    // destroyed.
    sidebarExpansion_->loadExpandedState();
    QCoro::Task<> counting = filterCounts_->load();
    Q_UNUSED(counting);
}

void ContentViewModel::contentDisappeared()
{
    audioPlayer_->stop();
}
