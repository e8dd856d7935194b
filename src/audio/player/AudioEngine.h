#pragma once

#include "audio/player/AudioOutput.h"

#include <QObject>

#include <memory>

class PlayerNode;

// A sound device with one buffer player node feeding it.
class AudioEngine final : public QObject {
    Q_OBJECT
public:
    AudioEngine(std::unique_ptr<AudioOutput> output, const OutputFormat& format,
                QObject* parent = nullptr);
    ~AudioEngine() override;

    PlayerNode* node() const { return node_.get(); }
    // False, with the device's reason, when nothing can play the node's format.
    bool start(QString* error);
    void stop();

private:
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<PlayerNode> node_;
};
