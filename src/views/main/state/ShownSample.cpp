#include "views/main/state/ShownSample.h"

#include "audio/player/AudioPlayer.h"

#include <QScopedValueRollback>

ShownSample::ShownSample(AudioPlayer& player, QObject* parent) : QObject(parent), player_(player), sample_(player.displayedSample())
{
    // Playing another sample shows it: the player's own choice becomes the window's.
    connect(&player_, &AudioPlayer::displayedSampleChanged, this, [this] {
        if (!showing_)
            setSample(player_.displayedSample());
    });
}

void ShownSample::show(const SamplePtr& sample)
{
    // The player takes it first, so that those who follow the shown sample find the player, and
    // what follows the player (the browser's insets), already on it.
    {
        const QScopedValueRollback showing(showing_, true);
        player_.showSample(sample);
    }
    setSample(sample);
}

void ShownSample::replace(const SamplePtr& successor)
{
    {
        const QScopedValueRollback showing(showing_, true);
        player_.setDisplayedSample(successor);
    }
    setSample(successor);
}

void ShownSample::setSample(const SamplePtr& sample)
{
    const bool changed = !sameSample(sample_, sample);
    sample_ = sample;
    if (changed)
        emit sampleChanged();
}
