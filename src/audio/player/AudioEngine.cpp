/*
 * Ties a sound device to the node feeding it and forwards start and stop to that node.
 */
#include "audio/player/AudioEngine.h"

#include "audio/player/PlayerNode.h"

// output_ is declared before node_, so output_.get() is already set here.
AudioEngine::AudioEngine(std::unique_ptr<AudioOutput> output, const OutputFormat& format,
                         QObject* parent)
    : QObject(parent)
    , output_(std::move(output))
    , node_(std::make_unique<PlayerNode>(output_.get(), format))
{
}

AudioEngine::~AudioEngine()
{
    // The node stops the output before either goes.
    node_.reset();
}

bool AudioEngine::start(QString* error)
{
    return node_->startOutput(error);
}

void AudioEngine::stop()
{
    node_->stopOutput();
}
