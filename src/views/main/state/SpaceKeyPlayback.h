#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

class AudioPlayer;
class ShownSample;
class WindowSelection;

// What the space bar does anywhere in the window: pause, resume or start the shown sample, or
// a fallback from the window's selection. Main thread only.
class SpaceKeyPlayback {
public:
    // All are the window's and outlive this.
    SpaceKeyPlayback(AudioPlayer& player, const ShownSample& shown, const WindowSelection& selection)
        : player_(player), shown_(shown), selection_(selection)
    {
    }

    enum class KeyPress { handled, ignored };
    // Ignored while a text field edits; otherwise handled, even when there is nothing to play.
    KeyPress handleSpaceKey();
    // The inspected sample, the first sample of the browser's folder, or the first selected one.
    SamplePtr playbackFallbackSample() const;
    // Depth first, pre-order.
    static SamplePtr firstSample(const FileSystemItemPtr& item);

private:
    AudioPlayer& player_;
    const ShownSample& shown_;
    const WindowSelection& selection_;
};
