/*
 * Decodes a file piece by piece in render(), which the output pulls from, while the main thread
 * starts, pauses, seeks and reads the time. Both sides meet in the state under mutex_: the file
 * position, the count of rendered frames, the end flag and the marks that tie output frames to
 * file frames. When render() meets the end it stamps the output frame, and checkFinished() tells
 * the delegate once the device has played that far.
 */
#include "audio/player/FilePlayer.h"

#include "audio/player/AudioPlayerDelegate.h"
#include "audio/io/AudioFileReader.h"
#include "audio/player/PcmFrames.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace {
// Frames decoded per read: small enough that the first sound needs little decoding.
constexpr qint64 chunkFrames = 4096;
}

std::unique_ptr<FilePlayer> FilePlayer::open(const QString& path, std::unique_ptr<AudioOutput> output,
                                             QString* error)
{
    AudioFileError failure;
    auto reader = AudioFileReader::open(path, &failure);
    if (!reader) {
        if (error)
            *error = failure.description();
        return nullptr;
    }
    return std::unique_ptr<FilePlayer>(new FilePlayer(std::move(reader), std::move(output)));
}

FilePlayer::FilePlayer(std::unique_ptr<AudioFileReader> reader, std::unique_ptr<AudioOutput> output)
    : output_(std::move(output))
    , reader_(std::move(reader))
{
    const AudioFormat& format = reader_->processingFormat();
    format_ = OutputFormat{int(format.sampleRate()), format.channelCount()};
    length_ = reader_->length();
    chunk_ = PcmBuffer::create(format, uint32_t(chunkFrames));
    // Room for many loops of a short file between two reads of the time, so that render()
    // need not allocate to note a jump.
    marks_.reserve(256);
    marks_.push_back(Mark{0, 0});
    connect(output_.get(), &AudioOutput::progressed, this, &FilePlayer::checkFinished);
}

FilePlayer::~FilePlayer()
{
    // The output holds this object as its render source, so it has to stop before the members go.
    output_->stop();
}

double FilePlayer::duration() const
{
    return format_.sampleRate > 0 ? double(length_) / format_.sampleRate : 0;
}

double FilePlayer::currentTime() const
{
    if (format_.sampleRate <= 0)
        return 0;
    const qint64 played = outputRunning_ ? output_->playedFrames() : 0;
    std::lock_guard lock(mutex_);
    // The last jump at or before what has been heard tells where in the file that is.
    auto it = std::upper_bound(marks_.begin(), marks_.end(), played,
                               [](qint64 frame, const Mark& mark) { return frame < mark.outputFrame; });
    if (it != marks_.begin())
        --it;
    // In a file of 44100 frames that has looped once, the marks are {0, 0} and {44100, 0}; 50000
    // played frames pick the second and give file frame 5900.
    const qint64 fileFrame = std::clamp<qint64>(it->fileFrame + (played - it->outputFrame), 0, length_);
    // Older jumps can no longer be heard.
    marks_.erase(marks_.begin(), it);
    return double(fileFrame) / format_.sampleRate;
}

void FilePlayer::setCurrentTime(double seconds)
{
    // A NaN would slip through the clamp below, and casting it to an integer is undefined.
    if (!std::isfinite(seconds))
        return;
    {
        std::lock_guard lock(mutex_);
        const double frame = std::clamp(seconds * format_.sampleRate, 0.0, double(length_));
        filePosition_ = qint64(frame);
        rendered_ = 0;
        ended_ = false;
        // A finish report already queued by checkFinished() carries the older number and is
        // dropped when it runs, so a seek away from the end is not followed by a stale report.
        ++generation_;
        marks_.assign(1, Mark{0, filePosition_});
    }
    finishReported_ = false;
    // What the device already holds belongs to the old place: drop it.
    if (outputRunning_) {
        output_->stop();
        outputRunning_ = false;
        if (playing_)
            play();
    }
}

int FilePlayer::numberOfLoops() const
{
    std::lock_guard lock(mutex_);
    return loops_;
}

void FilePlayer::setNumberOfLoops(int loops)
{
    {
        std::lock_guard lock(mutex_);
        loops_ = loops;
    }
    // The due point from nextProgressDue() depends on loops_. The lock is released first because
    // that method takes the same mutex, which one thread must not lock twice.
    if (outputRunning_)
        output_->replanProgress();
}

bool FilePlayer::play(QString* error)
{
    if (!outputRunning_) {
        if (!output_->start(format_, this, error))
            return false;
        outputRunning_ = true;
    } else {
        output_->resume();
    }
    playing_ = true;
    return true;
}

void FilePlayer::pause()
{
    playing_ = false;
    if (outputRunning_)
        output_->suspend();
}

void FilePlayer::stop()
{
    playing_ = false;
    if (outputRunning_)
        output_->stop();
    outputRunning_ = false;
}

qint64 FilePlayer::render(float* interleaved, qint64 frames)
{
    std::lock_guard lock(mutex_);
    qint64 written = 0;
    while (written < frames && !ended_) {
        if (filePosition_ >= length_) {
            // An empty file ends even when set to loop endlessly; otherwise this branch would spin
            // without writing a frame.
            if (loops_ != 0 && length_ > 0) {
                // Counts the repeats left: 2 plays the file three times in all, while a negative
                // count is never used up.
                if (loops_ > 0)
                    --loops_;
                filePosition_ = 0;
                marks_.push_back(Mark{rendered_ + written, 0});
                continue;
            }
            ended_ = true;
            endStamp_ = rendered_ + written;
            break;
        }
        // Stops at the end of the file, so that a loop starts on an exact frame. With 10000 frames
        // asked and 5000 left, the reads are 4096, then 904, and the next turn meets the end.
        const qint64 want = std::min({frames - written, length_ - filePosition_, chunkFrames});
        if (reader_->framePosition() != filePosition_)
            reader_->setFramePosition(filePosition_);
        // A chunk that could not be created counts as a failed read, so playback ends instead of
        // crashing.
        const qint64 got = chunk_ && reader_->read(*chunk_, uint32_t(want)) ? chunk_->frameLength() : 0;
        if (got <= 0) {
            // A file that cannot be read on ends where it broke off.
            ended_ = true;
            endStamp_ = rendered_ + written;
            break;
        }
        copyInterleaved(*chunk_, 0, got, format_.channelCount, interleaved + written * format_.channelCount);
        filePosition_ += got;
        written += got;
    }
    rendered_ += written;
    return written;
}

bool FilePlayer::awaitsEndHeard() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

ProgressDue FilePlayer::nextProgressDue() const
{
    if (finishReported_)
        return {};
    std::lock_guard lock(mutex_);
    if (ended_)
        return {std::nullopt, endStamp_};
    if (loops_ < 0)
        return {};
    // The rest of this pass plus the whole passes to come: with 1000 frames rendered, the position
    // at 1000 of 5000 and one loop left, the end is due at 1000 + 4000 + 5000 = 10000.
    return {std::nullopt, rendered_ + (length_ - filePosition_) + qint64(loops_) * length_};
}

void FilePlayer::checkFinished()
{
    if (finishReported_ || !outputRunning_)
        return;
    quint64 generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!ended_ || output_->playedFrames() < endStamp_)
            return;
        generation = generation_;
    }
    // The output may signal progress again after the end; the flag keeps the report to one until a
    // seek clears it.
    finishReported_ = true;
    QPointer<FilePlayer> self(this);
    // Runs after the output's signal has returned: the report may destroy this player.
    QMetaObject::invokeMethod(this, [self, generation] {
        if (!self || !self->delegate_)
            return;
        {
            std::lock_guard lock(self->mutex_);
            if (self->generation_ != generation)
                return;
        }
        self->delegate_->audioPlayerDidFinishPlaying(true);
    }, Qt::QueuedConnection);
}
