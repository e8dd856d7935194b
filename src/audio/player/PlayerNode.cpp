/*
 * Feeds an output from a queue of buffers that finished_ splits in two: entries before it are
 * fully handed over and wait to be reported, the one at it is being read. render() only copies
 * samples and moves that border. On the output's progress, deliverFinished() collects the
 * completions that are due, unlinks reported entries from the front and posts the completions to
 * the event loop.
 */
#include "audio/player/PlayerNode.h"

#include "audio/player/PcmFrames.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <vector>

PlayerNode::PlayerNode(AudioOutput* output, const OutputFormat& format, QObject* parent)
    : QObject(parent)
    , output_(output)
    , format_(format)
{
    connect(output_, &AudioOutput::progressed, this, &PlayerNode::deliverFinished);
}

PlayerNode::~PlayerNode()
{
    // The output must not pull from a node that is gone.
    if (outputRunning_)
        output_->stop();
}

bool PlayerNode::startOutput(QString* error)
{
    if (outputRunning_)
        return true;
    outputRunning_ = output_->start(format_, this, error);
    return outputRunning_;
}

void PlayerNode::stopOutput()
{
    if (outputRunning_)
        output_->stop();
    outputRunning_ = false;
}

void PlayerNode::scheduleBuffer(std::shared_ptr<const PcmBuffer> buffer,
                                std::function<void()> completion, CompletionTime when)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Scheduled{std::move(buffer), 0, std::move(completion), when});
    }
    // Called with the mutex free, since nextProgressDue() locks it too.
    output_->replanProgress();
}

void PlayerNode::play()
{
    if (!outputRunning_ && !startOutput(nullptr))
        return;
    {
        std::lock_guard lock(mutex_);
        // Set before resume(), so that a pull right after it gets frames and not 0.
        playing_ = true;
    }
    started_ = true;
    output_->resume();
}

void PlayerNode::pause()
{
    {
        std::lock_guard lock(mutex_);
        playing_ = false;
    }
    if (outputRunning_)
        output_->suspend();
}

void PlayerNode::stop()
{
    // Takes over the entries so that they are freed when the function returns, after the lock is
    // gone; render() then never waits for buffers to be freed.
    std::deque<Scheduled> dropped;
    {
        std::lock_guard lock(mutex_);
        playing_ = false;
        dropped.swap(queue_);
        finished_ = 0;
        rendered_ = 0;
    }
    started_ = false;
    // Restarting the device is the only way to drop what it already holds; its clock restarts too.
    stopOutput();
}

bool PlayerNode::isPlaying() const
{
    std::lock_guard lock(mutex_);
    return playing_;
}

std::optional<qint64> PlayerNode::playerSampleTime() const
{
    if (!started_ || !outputRunning_)
        return std::nullopt;
    return output_->playedFrames();
}

qint64 PlayerNode::render(float* interleaved, qint64 frames)
{
    std::lock_guard lock(mutex_);
    if (!playing_)
        return 0;
    qint64 written = 0;
    while (written < frames && finished_ < queue_.size()) {
        Scheduled& head = queue_[finished_];
        // A null or empty buffer has length 0: it copies nothing, finishes in this same turn and
        // still gets its completion reported.
        const qint64 length = head.buffer ? qint64(head.buffer->frameLength()) : 0;
        const qint64 n = std::min(frames - written, length - head.next);
        if (n > 0) {
            copyInterleaved(*head.buffer, head.next, n, format_.channelCount,
                            interleaved + written * format_.channelCount);
            head.next += n;
            written += n;
        }
        if (head.next >= length) {
            // Counted from the last stop, like the device's clock: 1000 frames rendered by earlier
            // calls and 200 written in this one give 1200.
            head.endStamp = rendered_ + written;
            ++finished_;
        }
    }
    rendered_ += written;
    return written;
}

bool PlayerNode::awaitsEndHeard() const
{
    std::lock_guard lock(mutex_);
    // While unread buffers remain, frames keep flowing and the clock needs no help. Completions of
    // the consumed kind do not count below, as they depend on the handover alone.
    if (!playing_ || finished_ < queue_.size())
        return false;
    return std::any_of(queue_.begin(), queue_.end(), [](const Scheduled& entry) {
        return entry.completion && entry.when == CompletionTime::playedBack;
    });
}

ProgressDue PlayerNode::nextProgressDue() const
{
    ProgressDue due;
    std::lock_guard lock(mutex_);
    if (!playing_)
        return due;
    // Where each entry's last frame is handed over, counted as render() counts.
    qint64 end = rendered_;
    for (size_t i = 0; i < queue_.size() && !(due.taken && due.played); ++i) {
        const Scheduled& entry = queue_[i];
        // Finished entries add nothing, as rendered_ already includes them. With rendered_ at
        // 1000, a head of 500 frames read up to 200 ends at 1300, and a buffer of 400 behind it at
        // 1700.
        if (i >= finished_)
            end += (entry.buffer ? qint64(entry.buffer->frameLength()) : 0) - entry.next;
        if (!entry.completion)
            continue;
        if (entry.when == CompletionTime::consumed && !due.taken)
            due.taken = i < finished_ ? rendered_ : end;
        else if (entry.when == CompletionTime::playedBack && !due.played)
            due.played = i < finished_ ? entry.endStamp : end;
    }
    return due;
}

void PlayerNode::deliverFinished()
{
    const qint64 played = output_->playedFrames();
    std::vector<std::function<void()>> due;
    // Declared outside the locked block, so the buffers it collects are freed after the mutex is
    // released.
    std::vector<std::shared_ptr<const PcmBuffer>> released;
    {
        std::lock_guard lock(mutex_);
        // Consumed buffers report before played-back ones, each kind in queue order.
        for (const CompletionTime kind : {CompletionTime::consumed, CompletionTime::playedBack})
            for (size_t i = 0; i < finished_; ++i) {
                Scheduled& entry = queue_[i];
                if (entry.completion && entry.when == kind
                    && (kind == CompletionTime::consumed || entry.endStamp <= played)) {
                    due.push_back(std::move(entry.completion));
                    // A moved-from std::function is left in an unspecified state; it is emptied
                    // because an empty completion marks the entry as reported.
                    entry.completion = nullptr;
                }
            }
        size_t reported = 0;
        // Only the unbroken run at the front may go, since finished_ must go on marking a prefix
        // of the queue. An entry still waiting to be heard therefore holds back those behind it,
        // even if they have reported.
        while (reported < finished_ && !queue_[reported].completion)
            released.push_back(std::move(queue_[reported++].buffer));
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(reported));
        finished_ -= reported;
    }
    for (auto& completion : due)
        post(std::move(completion));
}

// With this node as the context, a posted completion is discarded if the node is destroyed before
// it runs.
void PlayerNode::post(std::function<void()> completion)
{
    // Completions never run inside the output's signal: they may stop and destroy both.
    QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
}
