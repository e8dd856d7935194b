#include "audio/player/PlayerNode.h"

#include "audio/player/PcmFrames.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

PlayerNode::PlayerNode(AudioOutput* output, const OutputFormat& format, QObject* parent)
    : QObject(parent)
    , output_(output)
    , format_(format)
{
    connect(output_, &AudioOutput::progressed, this, &PlayerNode::deliverPlayed);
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
    std::lock_guard lock(mutex_);
    queue_.push_back(Scheduled{std::move(buffer), 0, std::move(completion), when});
}

void PlayerNode::play()
{
    if (!outputRunning_ && !startOutput(nullptr))
        return;
    {
        std::lock_guard lock(mutex_);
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
    {
        std::lock_guard lock(mutex_);
        playing_ = false;
        queue_.clear();
        pending_.clear();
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
    while (written < frames && !queue_.empty()) {
        Scheduled& head = queue_.front();
        const qint64 length = head.buffer ? qint64(head.buffer->frameLength()) : 0;
        const qint64 n = std::min(frames - written, length - head.next);
        if (n > 0) {
            copyInterleaved(*head.buffer, head.next, n, format_.channelCount,
                            interleaved + written * format_.channelCount);
            head.next += n;
            written += n;
        }
        if (head.next >= length) {
            if (head.completion) {
                if (head.when == CompletionTime::consumed)
                    post(std::move(head.completion));
                else
                    pending_.push_back(Pending{rendered_ + written, std::move(head.completion)});
            }
            queue_.pop_front();
        }
    }
    rendered_ += written;
    return written;
}

void PlayerNode::deliverPlayed()
{
    const qint64 played = output_->playedFrames();
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        auto it = std::stable_partition(pending_.begin(), pending_.end(),
                                        [played](const Pending& p) { return p.stamp > played; });
        for (auto i = it; i != pending_.end(); ++i)
            due.push_back(std::move(i->completion));
        pending_.erase(it, pending_.end());
    }
    for (auto& completion : due)
        post(std::move(completion));
}

void PlayerNode::post(std::function<void()> completion)
{
    // Completions never run inside render() or inside the output's signal: they may stop
    // and destroy both.
    QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
}
