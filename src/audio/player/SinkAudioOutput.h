/*
 * Plays a render source on the default output: start() builds the device and sink, and a
 * single-shot timer, set again by planProgress(), spaces the progress reports.
 */
#pragma once

#include "audio/player/AudioOutput.h"

#include <QTimer>

#include <memory>

class QAudioSink;
class RenderDevice;

// The machine's default sound device through QAudioSink in pull mode.
class SinkAudioOutput final : public AudioOutput {
    Q_OBJECT
public:
    explicit SinkAudioOutput(QObject* parent = nullptr);
    ~SinkAudioOutput() override;

    bool start(const OutputFormat& format, RenderSource* source, QString* error) override;
    void stop() override;
    void suspend() override;
    void resume() override;
    bool isActive() const override;
    qint64 playedFrames() const override;
    void replanProgress() override;

private:
    void planProgress();

    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<RenderDevice> device_;
    // Not owned: planProgress() reads it while a sink exists, so it must outlive playback.
    RenderSource* source_ = nullptr;
    QTimer progressTimer_;
    OutputFormat format_;
    bool suspended_ = false;
};
