#pragma once

#include "audio/player/AudioPlayer.h"
#include "model/library/Sample.h"

#include <QWidget>

#include <functional>

// Stands in the expanded panel where the waveform editor goes, with the editor's arguments, so
// that the panel can be laid out and resized before the editor exists.
class ExpandedPlayerPlaceholder : public QWidget {
    Q_OBJECT
public:
    ExpandedPlayerPlaceholder(SamplePtr sample, AudioPlayer* audioPlayer, double playerHeight,
                              std::function<void()> onRescanLibrary,
                              std::function<void(const QString&)> onRescanFolder,
                              QWidget* parent = nullptr);

    void setSample(SamplePtr sample);
    void setPlayerHeight(double height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SamplePtr sample_;
    AudioPlayer* audioPlayer_;
    double playerHeight_;
    std::function<void()> onRescanLibrary_;
    std::function<void(const QString&)> onRescanFolder_;
};
