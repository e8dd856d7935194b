/*
 * Turns one press of the space bar into a single player action. It first looks for a playback of
 * the shown sample to pause or resume, and otherwise starts the shown sample or, without one, a
 * sample found through the window's selection. Selection ranges and pending starts are fractions
 * of the sample's length, so they are multiplied by its duration before they reach the player.
 */
#include "views/main/state/SpaceKeyPlayback.h"

#include "audio/player/AudioPlayer.h"
#include "views/common/TextEditingState.h"
#include "views/main/state/ShownSample.h"
#include "views/main/state/WindowSelection.h"

#include <cmath>

SpaceKeyPlayback::KeyPress SpaceKeyPlayback::handleSpaceKey()
{
    if (TextEditingState::shared().isEditing())
        return KeyPress::ignored; // the space belongs to the field being edited
    AudioPlayer& player = player_;
    const SamplePtr shown = shown_.sample();
    const bool onShownSample = sameSample(player.currentSample(), shown);

    if (player.isPlaying() && onShownSample) {
        player.pause();
        return KeyPress::handled;
    }
    // A pending start position rules out resuming: the press then falls through and starts from
    // the selection or from that position.
    if (player.isPaused() && onShownSample && !player.pendingStartPosition()) {
        const std::optional<SelectionRange> range = player.selectionRange();
        if (!range) {
            player.resume();
            return KeyPress::handled;
        }
        // A paused slice resumes only while the selection still is that slice.
        if (shown && shown->duration() && *shown->duration() > 0 && player.isPlayingSlice()) {
            const double duration = *shown->duration();
            // Bounds are compared in seconds with a tolerance. On a 4 s sample a range of 0.25 to
            // 0.5 means 1 s to 2 s, so a slice paused with a start of 1.005 s resumes, while one
            // starting at 1.02 s is played anew.
            if (std::abs(player.sliceStartTime() - range->start * duration) < 0.01
                && std::abs(player.sliceEndTime() - range->end * duration) < 0.01) {
                player.resume();
                return KeyPress::handled;
            }
        }
    }

    SamplePtr sample = shown;
    if (!sample)
        sample = playbackFallbackSample();
    if (!sample)
        return KeyPress::handled;
    const std::optional<double> duration = sample->duration();
    // Without a positive length the fractions cannot become seconds, so playback starts at 0 and
    // leaves the selection aside.
    if (!duration || *duration <= 0) {
        player.play(sample, 0);
        return KeyPress::handled;
    }
    if (const std::optional<SelectionRange> range = player.selectionRange()) {
        player.playSlice(sample, range->start * *duration, range->end * *duration);
        return KeyPress::handled;
    }
    // A pending position of 0.25 on an 8 s sample starts at 2 s.
    player.play(sample, player.pendingStartPosition().value_or(0) * *duration);
    return KeyPress::handled;
}

SamplePtr SpaceKeyPlayback::playbackFallbackSample() const
{
    if (const SamplePtr& inspected = selection_.inspectedSample())
        return inspected;
    // A chosen folder settles the answer: if it holds no sample the result is null, and the
    // selected samples are not tried.
    if (const FileSystemItemPtr& folder = selection_.selectedFolderItem())
        return firstSample(folder);
    const QList<SamplePtr> samples = selection_.selectedSamples();
    return samples.isEmpty() ? nullptr : samples.first();
}

SamplePtr SpaceKeyPlayback::firstSample(const FileSystemItemPtr& item)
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
