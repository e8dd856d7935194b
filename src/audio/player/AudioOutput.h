#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the player hands to an output: 32-bit float frames, channels interleaved.
struct OutputFormat {
    int sampleRate = 44100;
    int channelCount = 1;
};

// When a source next needs its output's progressed(), in frames since the output started:
// once it has handed out frames up to `taken` (a buffer consumed, so that more can be queued
// before the device runs dry), or once the device has played up to `played` (the end heard).
// Neither: nothing is due until the source says its plans changed.
struct ProgressDue {
    std::optional<qint64> taken;
    std::optional<qint64> played;
};

// Pulled by an output for the frames to play.
class RenderSource {
public:
    virtual ~RenderSource() = default;
    // May run on the output's own thread. Writes up to `frames` frames and returns how many it
    // wrote; fewer means nothing more is ready now, and the output asks again later.
    virtual qint64 render(float* interleaved, qint64 frames) = 0;
    // May run on the output's own thread. True while an end that is reported once heard has
    // been handed out and nothing is ready after it: the output plays silence after it then,
    // since a device given nothing may stop its clock before that end.
    virtual bool awaitsEndHeard() const { return false; }
    // Main thread. A source that cannot tell is due at every chance.
    virtual ProgressDue nextProgressDue() const { return {0, std::nullopt}; }
};

// A sound device seen as: start pulling from a source, stop, pause, and how far it has played.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Begins pulling from `source` (which must outlive the output's running time). False, with
    // a user-visible reason in `error`, when no device can play the format.
    virtual bool start(const OutputFormat& format, RenderSource* source, QString* error) = 0;
    // Stops and drops whatever the device still holds; playedFrames() starts from 0 on the next start.
    virtual void stop() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual bool isActive() const = 0;
    // Frames heard since start(), suspended time excluded.
    virtual qint64 playedFrames() const = 0;
    // The source's nextProgressDue() may have moved (it queued audio, or changed how it ends).
    virtual void replanProgress() {}

signals:
    // playedFrames() may have advanced. Emitted on the main thread.
    void progressed();
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;
