#pragma once

#include "audio/player/AudioOutput.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PcmBuffer;

// Plays queued PCM buffers back to back through an output, without gaps between them.
// Control happens on the main thread; render() may run on the output's thread. render() never
// allocates, frees or runs a completion: finished buffers stay queued until the main thread,
// woken by the output's progress, reports and drops them.
class PlayerNode final : public QObject, public RenderSource {
    Q_OBJECT
public:
    // When a buffer's completion runs: once its last frame is handed to the output (so the next
    // pass can be queued before the device runs dry), or once the device has played it.
    enum class CompletionTime { consumed, playedBack };

    PlayerNode(AudioOutput* output, const OutputFormat& format, QObject* parent = nullptr);
    ~PlayerNode() override;

    const OutputFormat& format() const { return format_; }

    // Starts the device without playing anything yet.
    bool startOutput(QString* error);
    void stopOutput();

    // Queues behind whatever is queued. The completion runs on the main thread, later; buffers
    // dropped by stop() report nothing.
    void scheduleBuffer(std::shared_ptr<const PcmBuffer> buffer, std::function<void()> completion,
                        CompletionTime when = CompletionTime::consumed);
    // Starts or continues; the player time counts from the last stop.
    void play();
    void pause();
    // Drops everything queued and what the device still holds.
    void stop();
    bool isPlaying() const;
    // Frames played since the node was last started, pauses excluded; absent before it plays.
    std::optional<qint64> playerSampleTime() const;

    // The output's thread.
    qint64 render(float* interleaved, qint64 frames) override;
    bool awaitsEndHeard() const override;
    // The next completion's due point.
    ProgressDue nextProgressDue() const override;

private:
    struct Scheduled {
        std::shared_ptr<const PcmBuffer> buffer;
        qint64 next = 0;
        std::function<void()> completion;
        CompletionTime when = CompletionTime::consumed;
        // Rendered frames when its last frame was handed over; set once finished.
        qint64 endStamp = 0;
    };

    void deliverFinished();
    void post(std::function<void()> completion);

    // --- main thread only --------------------------------------------------------------------
    AudioOutput* output_;
    OutputFormat format_;
    bool outputRunning_ = false;
    bool started_ = false;

    // --- shared with the output's thread, under mutex_ ---------------------------------------
    // The main thread holds it only to add, flag or unlink entries, never while it frees one.
    mutable std::mutex mutex_;
    // Entries before finished_ have been played out and wait for the main thread.
    std::deque<Scheduled> queue_;
    size_t finished_ = 0;
    bool playing_ = false;
    qint64 rendered_ = 0;
};
