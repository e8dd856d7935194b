#pragma once

#include "model/library/Sample.h"

#include <QObject>

class AudioPlayer;

// The sample the player panel and its editor show: the browser's last choice, or a sample the
// player went on to play by itself (from the inspector's player or the space bar). The player
// follows it: showing a sample has the player show it, which rewinds the player unless it
// plays that sample. Main thread only.
class ShownSample : public QObject {
    Q_OBJECT
public:
    explicit ShownSample(AudioPlayer& player, QObject* parent = nullptr);

    const SamplePtr& sample() const { return sample_; }
    // Also for the sample already shown, which rewinds the player.
    void show(const SamplePtr& sample);
    // A renamed or moved sample's successor, shown without touching the playback.
    void replace(const SamplePtr& successor);

signals:
    // Announced once the player shows the new sample.
    void sampleChanged();

private:
    // The same sample by id keeps the newer object without a notice.
    void setSample(const SamplePtr& sample);

    AudioPlayer& player_;
    SamplePtr sample_;
    // The player takes a sample from us: its change is announced after it, not inside.
    bool showing_ = false;
};
