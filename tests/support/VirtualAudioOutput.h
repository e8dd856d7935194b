#pragma once

#include "audio/player/AudioOutput.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

// A sound device whose clock the test advances: advancing pulls frames from the source as a
// real device would and keeps every frame it was given, so tests can check what was heard.
class VirtualAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    using AudioOutput::AudioOutput;

    bool start(const OutputFormat& format, RenderSource* source, QString* error) override;
    void stop() override;
    void suspend() override;
    void resume() override;
    bool isActive() const override { return source_ != nullptr; }
    qint64 playedFrames() const override { return played_; }
    void replanProgress() override { ++replanCount_; }

    // Lets the device clock run for `frames` frames; returns how many the source delivered.
    qint64 advance(qint64 frames);
    const OutputFormat& format() const { return format_; }
    bool isSuspended() const { return suspended_; }
    int startCount() const { return startCount_; }
    // How often the source said its next due point may have moved.
    int replanCount() const { return replanCount_; }
    // Every frame handed over, across restarts (interleaved); may be shared between outputs.
    const std::vector<float>& heard() const { return *heard_; }
    void shareHeard(std::shared_ptr<std::vector<float>> log) { heard_ = std::move(log); }

    // When set, start() fails with this reason, as on a machine without a sound device.
    QString failure;

private:
    RenderSource* source_ = nullptr;
    OutputFormat format_;
    qint64 played_ = 0;
    bool suspended_ = false;
    int startCount_ = 0;
    int replanCount_ = 0;
    std::shared_ptr<std::vector<float>> heard_ = std::make_shared<std::vector<float>>();
};

// Makes virtual outputs for a player and remembers them, newest last.
class VirtualOutputs {
public:
    AudioOutputFactory factory();
    VirtualAudioOutput* latest() const;
    int count() const { return int(made_->size()); }
    // Applies to outputs made from now on.
    void setFailure(const QString& reason) { *failure_ = reason; }
    // What all outputs were handed, in order, even after the player has destroyed them.
    const std::vector<float>& heard() const { return *heard_; }
    void clearHeard() { heard_->clear(); }

private:
    std::shared_ptr<QList<QPointer<VirtualAudioOutput>>> made_ =
        std::make_shared<QList<QPointer<VirtualAudioOutput>>>();
    std::shared_ptr<QString> failure_ = std::make_shared<QString>();
    std::shared_ptr<std::vector<float>> heard_ = std::make_shared<std::vector<float>>();
};
