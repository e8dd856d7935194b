#include "audio/player/AudioPlayerDelegate.h"

void AudioPlayerDelegate::audioPlayerDidFinishPlaying(bool)
{
    if (onFinished_) {
        // The callback may replace itself (stop clears it); keep it alive for the call.
        const auto callback = onFinished_;
        callback();
    }
}
