/*
 * Plays one sample at a time along one of two paths: a FilePlayer for ordinary files, or an
 * AudioEngine with its PlayerNode for headerless raw files and slices held in memory. A start
 * first runs stop(), then opens the security scope, prepares the source, starts the output and
 * only then publishes the new state, so a failure leaves the player stopped. Which of player_ and
 * audioEngine_ is set tells pause, resume and seek what to act on. Callbacks from the audio
 * objects are matched against generation_, and a PollingTask, replaced whenever playback starts or
 * moves to a new source, feeds the shown position.
 */
#include "audio/player/AudioPlayer.h"

#include "audio/io/AudioFileReader.h"
#include "audio/player/AudioEngine.h"
#include "audio/player/AudioPlayerDelegate.h"
#include "audio/player/AudioPlayerError.h"
#include "audio/player/FilePlayer.h"
#include "audio/player/PcmFrames.h"
#include "audio/player/PlayerNode.h"
#include "audio/player/PollingTask.h"
#include "audio/player/PositionFollower.h"
#include "audio/player/SinkAudioOutput.h"
#include "platform/FailureReport.h"
#include "platform/Observable.h"
#include "platform/Preferences.h"
#include "platform/RegularFile.h"
#include "platform/SecurityScopedAccess.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The longest wait between polls, whatever the followers say: a device whose clock runs slow
// or stalls shows in the position within this.
constexpr int longestPollMs = 1000;
// Each path's own shortest wait between polls; a slice's is the finest, so that the playhead
// follows short slices.
constexpr int filePollMs = 20;
constexpr int rawPollMs = 50;
constexpr int slicePollMs = 15;
// Size of one batch of queued slice repeats. Only the last of a batch reports back, so a 0.05 s
// slice asks for more about every 0.2 s rather than at each pass.
constexpr int loopCopies = 4;

// Frame index for a time, truncated toward zero; huge values are clamped so that the cast
// stays defined (callers compare against the file's length anyway).
qint64 frameAt(double seconds, double rate)
{
    // The limit lies below 2^53, so a double holds it exactly, and far inside the range of qint64.
    // std::clamp lets a NaN through, and casting that is undefined, so callers test for finite
    // values first.
    constexpr double limit = 9.0e15;
    return static_cast<qint64>(std::clamp(seconds * rate, -limit, limit));
}

}

// An empty factory is replaced by one that makes SinkAudioOutput, so outputFactory_ can be called
// without a test later on.
AudioPlayer::AudioPlayer(AudioOutputFactory outputFactory, QObject* parent)
    : QObject(parent)
    , outputFactory_(outputFactory ? std::move(outputFactory)
                                   : AudioOutputFactory([] { return std::make_unique<SinkAudioOutput>(); }))
    , playerDelegate_(new AudioPlayerDelegate(this))
{
    // A missing or unrecognised stored value leaves the member's initial mode, loop, in place.
    if (const auto stored = UserDefaults::standard().string(Preferences::defaultPlaybackMode.key))
        if (const auto mode = slicePlaybackModeFromString(*stored))
            setSlicePlaybackMode(*mode);
}

// Defined here and not in the header because the unique_ptr members need the complete FilePlayer
// and AudioEngine types to destroy them.
AudioPlayer::~AudioPlayer() = default;

// MARK: properties

void AudioPlayer::setIsPlaying(bool value) { setObservable(this, isPlaying_, value, &AudioPlayer::isPlayingChanged); }
void AudioPlayer::setIsPaused(bool value) { setObservable(this, isPaused_, value, &AudioPlayer::isPausedChanged); }

void AudioPlayer::setCurrentSample(SamplePtr sample)
{
    // The same sample may arrive as a newer object. The pointer is replaced so that later reads
    // see the new one, but no change is announced.
    if (sameSample(currentSample_, sample)) {
        currentSample_ = std::move(sample);
        return;
    }
    currentSample_ = std::move(sample);
    emit currentSampleChanged();
}

void AudioPlayer::setDisplayedSample(SamplePtr sample)
{
    // As with the current sample, a newer object for the same sample is taken over silently.
    if (sameSample(displayedSample_, sample)) {
        displayedSample_ = std::move(sample);
        return;
    }
    displayedSample_ = std::move(sample);
    emit displayedSampleChanged();
}

void AudioPlayer::setPlaybackPosition(double seconds) { setObservable(this, playbackPosition_, seconds, &AudioPlayer::playbackPositionChanged); }
void AudioPlayer::setDuration(double seconds) { setObservable(this, duration_, seconds, &AudioPlayer::durationChanged); }
void AudioPlayer::setPendingStartPosition(std::optional<double> fraction) { setObservable(this, pendingStartPosition_, fraction, &AudioPlayer::pendingStartPositionChanged); }
void AudioPlayer::setSelectionRange(std::optional<SelectionRange> range) { setObservableAlways(this, selectionRange_, range, &AudioPlayer::selectionRangeChanged); }
void AudioPlayer::setEditedAudioURL(std::optional<QString> location, std::optional<QUuid> sampleID)
{
    // The ID is stored before the location, so that a listener told of the new location already
    // finds the matching ID. Clearing the location drops the ID too.
    editedAudioSampleID_ = location ? sampleID : std::nullopt;
    setObservable(this, editedAudioURL_, location, &AudioPlayer::editedAudioURLChanged);
}

void AudioPlayer::setSlicePlaybackMode(SlicePlaybackMode mode)
{
    // The old mode has to be read before setObservable overwrites it; slicePlaybackModeDidChange
    // needs it to leave a running slice alone when the same mode is set again.
    const SlicePlaybackMode previous = slicePlaybackMode_;
    setObservable(this, slicePlaybackMode_, mode, &AudioPlayer::slicePlaybackModeChanged);
    slicePlaybackModeDidChange(previous);
}

void AudioPlayer::setIsPlayingSlice(bool value) { setObservable(this, isPlayingSlice_, value, &AudioPlayer::isPlayingSliceChanged); }
void AudioPlayer::setSliceStartTime(double seconds) { setObservable(this, sliceStartTime_, seconds, &AudioPlayer::sliceStartTimeChanged); }
void AudioPlayer::setSliceEndTime(double seconds) { setObservable(this, sliceEndTime_, seconds, &AudioPlayer::sliceEndTimeChanged); }
void AudioPlayer::setIsAccessingSecurityScope(bool value) { setObservable(this, isAccessingSecurityScope_, value, &AudioPlayer::isAccessingSecurityScopeChanged); }
void AudioPlayer::setRawSampleRate(double rate) { setObservable(this, rawSampleRate_, rate, &AudioPlayer::rawSampleRateChanged); }
void AudioPlayer::setIsSeeking(bool value) { setObservable(this, isSeeking_, value, &AudioPlayer::isSeekingChanged); }
void AudioPlayer::setEngineSampleRate(double rate) { setObservable(this, engineSampleRate_, rate, &AudioPlayer::engineSampleRateChanged); }

void AudioPlayer::setEngineSliceBuffer(std::shared_ptr<const PcmBuffer> buffer)
{
    setObservable(this, engineSliceBuffer_, std::move(buffer), &AudioPlayer::engineSliceBufferChanged);
}

// Null while idle and also during whole-file playback, which has no engine. Callers use that to
// tell the paths apart.
PlayerNode* AudioPlayer::playerNode() const
{
    return audioEngine_ ? audioEngine_->node() : nullptr;
}

// MARK: locations and scope

QString AudioPlayer::playLocation(const SamplePtr& sample, const std::optional<QString>& location) const
{
    if (location)
        return *location;
    // Another sample played while one has pending edits plays its own file.
    if (editedAudioURL_ && editedAudioSampleID_ && sample && sample->id() == *editedAudioSampleID_)
        return *editedAudioURL_;
    return sample->url();
}

QString AudioPlayer::scopeLocation(const SamplePtr& sample)
{
    // The scope belongs to the sample, not to the file actually read: an edited copy or an
    // explicit location still opens and closes the scope of the sample's library or own URL.
    return sample->libraryURL().value_or(sample->url());
}

void AudioPlayer::closeScope(const QString& scopeLocation)
{
    // The flag pairs each stop with a start that succeeded; calling this again, or after access
    // was refused, does nothing.
    if (!isAccessingSecurityScope_)
        return;
    SecurityScopedAccess::stopAccessing(scopeLocation);
    setIsAccessingSecurityScope(false);
}

// MARK: operations

void AudioPlayer::showSample(const SamplePtr& sample)
{
    setDisplayedSample(sample);
    // While this sample is the current one, playback publishes its duration and position, and
    // resetting them here would make the playhead jump to 0.
    if (currentSample_ && sameSample(currentSample_, sample))
        return;
    setDuration(sample ? sample->duration().value_or(0) : 0);
    setPlaybackPosition(0);
    setPendingStartPosition(std::nullopt);
}

void AudioPlayer::play(const SamplePtr& sample, double startTime, const std::optional<QString>& location)
{
    // This has to come before the new scope is opened: stop() closes the previous one through
    // currentSample_ and the access flag, both of which are about to describe the new sample.
    stop();
    setPendingStartPosition(std::nullopt);
    if (!sample)
        return;
    const QString file = playLocation(sample, location);
    const QString scope = scopeLocation(sample);
    setIsAccessingSecurityScope(SecurityScopedAccess::startAccessing(scope));

    // The suffix alone decides, in any letter case. The scope is already open here, so playRaw
    // takes over the duty of closing it on failure.
    if (QFileInfo(file).suffix().toLower() == QLatin1String("raw")) {
        playRaw(sample, scope, startTime, location);
        return;
    }

    // A start time that is not a number would become the shown position.
    if (!std::isfinite(startTime))
        startTime = 0;

    QString error;
    auto filePlayer = FilePlayer::open(file, outputFactory_(), &error);
    if (filePlayer) {
        filePlayer->setDelegate(playerDelegate_);
        filePlayer->setNumberOfLoops(
            slicePlaybackMode_ == SlicePlaybackMode::loop && !isPlayingSlice_ ? -1 : 0);
        // Moving before the device starts spares a restart of the device.
        if (startTime > 0)
            filePlayer->setCurrentTime(startTime);
        // Dropping the player here sends a failed start through the same branch as a failed open,
        // with error filled by whichever step went wrong.
        if (!filePlayer->play(&error))
            filePlayer.reset();
    }
    if (!filePlayer) {
        reportUserFailure("Playback error: ", error);
        // currentSample_ is still null at this point, so a later stop() would not find the scope;
        // it has to be closed here.
        closeScope(scope);
        return;
    }

    player_ = std::move(filePlayer);
    setDuration(player_->duration());
    setCurrentSample(sample);
    setDisplayedSample(sample);
    setIsPlaying(true);
    setIsPaused(false);

    // stop() destroys the FilePlayer, so the finish report queues the call instead of making it
    // from inside the player's own callback. The generation is compared when the queued call runs:
    // if a new play() has moved it from 7 to 8 meanwhile, the old finish no longer stops the new
    // sample.
    const quint64 generation = generation_;
    QPointer<AudioPlayer> self(this);
    playerDelegate_->setOnFinished([self, generation] {
        if (!self)
            return;
        QMetaObject::invokeMethod(self.data(), [self, generation] {
            if (self && self->generation_ == generation)
                self->stop();
        }, Qt::QueuedConnection);
    });

    setPlaybackPosition(startTime > 0 ? startTime : 0);
    replaceUpdateTask(startFilePolling());
}

void AudioPlayer::playRaw(const SamplePtr& sample, const QString& scopeLocation, double startTime,
                          const std::optional<QString>& location)
{
    // Expects play() to have run stop() and opened the scope. The whole file is read into memory
    // as 16-bit mono at 44100 Hz, since there is no header to say otherwise.
    const QString file = location.value_or(sample->url());
    QString readError;
    const std::optional<QByteArray> read = RegularFile::read(file, &readError);
    if (!read) {
        failRaw(scopeLocation, readError);
        return;
    }
    const QByteArray& bytes = *read;
    setRawSampleRate(44100);
    // Two bytes make a frame, and an odd last byte is dropped: 88201 bytes give 44100 frames,
    // which is one second.
    const qint64 frameCount = bytes.size() / 2;

    const auto madeFormat = AudioFormat::make(SampleFormat::int16, 44100, 1, true);
    if (!madeFormat) {
        failRaw(scopeLocation, description(AudioPlayerError::failedToCreateAudioFormat));
        return;
    }
    auto format = std::make_shared<const AudioFormat>(*madeFormat);
    std::shared_ptr<PcmBuffer> buffer;
    if (frameCount <= qint64(std::numeric_limits<uint32_t>::max()))
        buffer = PcmBuffer::create(*format, uint32_t(frameCount));
    // Null either because the frame count does not fit 32 bits or because the buffer could not be
    // created; both are reported alike.
    if (!buffer) {
        failRaw(scopeLocation, description(AudioPlayerError::failedToCreateAudioBuffer));
        return;
    }
    buffer->setFrameLength(uint32_t(frameCount));
    // The size comes from the frame count rather than from bytes.size(), so an odd last byte is
    // not written past the buffer. The samples are copied as they stand, in the machine's own byte
    // order.
    std::memcpy(buffer->int16ChannelData(0), bytes.constData(), size_t(frameCount) * 2);
    auto engine = makeEngine(OutputFormat{44100, 1});
    QString error;
    if (!engine->start(&error)) {
        failRaw(scopeLocation, error);
        return;
    }

    setDuration(double(frameCount) / 44100.0);
    setCurrentSample(sample);
    setDisplayedSample(sample);
    setIsPlaying(true);
    setIsPaused(false);
    audioEngine_ = std::move(engine);
    // The complete buffer is kept even when playback begins with a tail, because seek() cuts each
    // new tail from it, including ones that lie before the first start.
    rawBuffer_ = buffer;
    rawFormat_ = format;

    std::shared_ptr<const PcmBuffer> chosen = buffer;
    double offset = 0;
    // Anything but a start inside the file (beyond the end, not a number) plays it all from 0.
    if (startTime > 0 && std::isfinite(startTime)) {
        // A start at 1.5 s gives frame 66150. Playback then uses a buffer beginning there, and
        // since the node's clock starts at 0 with that buffer, 1.5 is kept as the offset to add
        // back. If no tail can be made, the whole file plays and the offset stays 0.
        const qint64 startFrame = frameAt(startTime, 44100);
        if (startFrame > 0 && startFrame < qint64(buffer->frameLength())) {
            if (auto tail = pcmTail(*buffer, startFrame)) {
                chosen = std::move(tail);
                offset = startTime;
            }
        }
    }
    scheduleRawBuffer(chosen);
    playerNode()->play();
    setPlaybackPosition(offset);
    // Kept for resume(), which has to build a new polling task with the same offset.
    rawOffset_ = offset;
    replaceUpdateTask(startRawPolling(offset));
}

void AudioPlayer::scheduleRawBuffer(std::shared_ptr<const PcmBuffer> buffer)
{
    QPointer<AudioPlayer> self(this);
    // Taken when the buffer is scheduled, so callers must advance generation_ before calling this,
    // not after; otherwise the new buffer's own completion would be ignored and playback would
    // never be stopped at its end.
    const quint64 generation = generation_;
    playerNode()->scheduleBuffer(std::move(buffer), [self, generation] {
        if (self && !self->isSeeking_ && self->generation_ == generation)
            self->stop();
    }, PlayerNode::CompletionTime::playedBack);
}

void AudioPlayer::failRaw(const QString& scopeLocation, const QString& description)
{
    // Each failure in playRaw comes before currentSample_ is set, so the scope must be passed in
    // and closed here. The playing flags are still as stop() left them.
    reportUserFailure("RAW playback error: ", description);
    closeScope(scopeLocation);
}

void AudioPlayer::stop()
{
    // Advanced before anything is torn down, so that a completion set off by stopping the node is
    // already out of date. The method also runs when nothing is playing, since each object is
    // tested first.
    ++generation_;
    cancelUpdateTask();
    playerDelegate_->setOnFinished({});
    if (player_) {
        player_->stop();
        player_.reset();
    }
    if (audioEngine_) {
        audioEngine_->node()->stop();
        audioEngine_->stop();
        audioEngine_.reset();
    }
    rawBuffer_.reset();
    rawFormat_.reset();
    setEngineSliceBuffer(nullptr);
    // Must run before currentSample_ is cleared below, as the scope's location is worked out from
    // it. displayedSample_ is left alone, so the views keep showing the sample.
    if (isAccessingSecurityScope_ && currentSample_)
        closeScope(scopeLocation(currentSample_));

    setIsPlaying(false);
    setIsPaused(false);
    setIsPlayingSlice(false);
    setCurrentSample(nullptr);
    setPlaybackPosition(0);
    setDuration(0);
}

void AudioPlayer::pause()
{
    // The player, the node and generation_ are all kept: the buffer already scheduled is still the
    // valid one, and its completion has to count after resume().
    setIsPaused(true);
    setIsPlaying(false);
    cancelUpdateTask();
    if (player_)
        player_->pause();
    if (auto* node = playerNode())
        node->pause();
}

void AudioPlayer::resume()
{
    cancelUpdateTask();
    if (player_) {
        setIsPlaying(true);
        setIsPaused(false);
        player_->setNumberOfLoops(slicePlaybackMode_ == SlicePlaybackMode::loop ? -1 : 0);
        player_->play();
        replaceUpdateTask(startFilePolling());
    } else if (auto* node = playerNode()) {
        setIsPlaying(true);
        setIsPaused(false);
        // The node has to be running before raw polling begins, because a raw polling round gives
        // up as soon as it finds the node not playing.
        node->play();
        replaceUpdateTask(isPlayingSlice_ ? startSlicePolling() : startRawPolling(rawOffset_));
    }
}

void AudioPlayer::stopPlayback()
{
    // The engine and the scope stay open. With both flags false, togglePlayback on the same sample
    // goes to play(), whose stop() then releases them.
    cancelUpdateTask();
    if (player_)
        player_->stop();
    if (auto* node = playerNode())
        node->stop();
    setIsPlaying(false);
    setIsPaused(false);
    setIsPlayingSlice(false);
}

void AudioPlayer::togglePlayback(const SamplePtr& sample)
{
    // For the current sample, playing leads to pause, paused to resume, and neither (a slice that
    // has ended) to a fresh start from 0. Another sample replaces the current one at once.
    if (currentSample_ && sameSample(currentSample_, sample)) {
        if (isPlaying_)
            pause();
        else if (isPaused_)
            resume();
        else
            play(sample, 0);
        return;
    }
    play(sample, 0);
}

void AudioPlayer::slicePlaybackModeDidChange(SlicePlaybackMode previous)
{
    if (slicePlaybackMode_ == previous)
        return;
    if (player_)
        player_->setNumberOfLoops(slicePlaybackMode_ == SlicePlaybackMode::loop ? -1 : 0);
    // The queued buffers were laid out for the old mode, so the slice is queued again and starts
    // over from its beginning. During whole-file playback the loop count alone is enough.
    if (isPlayingSlice_ && playerNode() && engineSliceBuffer_)
        scheduleSliceBuffer();
}

void AudioPlayer::seek(double seconds)
{
    if (player_) {
        if (!std::isfinite(seconds))
            return;
        player_->setCurrentTime(seconds);
        setPlaybackPosition(seconds);
        // The shown steps fall elsewhere from the new place.
        if (updateTask_)
            updateTask_->reschedule();
        return;
    }
    // A queued buffer cannot be entered midway, so a raw seek stops the node and schedules a tail:
    // 2.0 s at 44100 Hz starts at frame 88200. Slices have no rawBuffer_ and ignore seeks.
    PlayerNode* node = playerNode();
    if (!node || !rawBuffer_ || !rawFormat_)
        return;
    if (!std::isfinite(seconds))
        return;
    const qint64 startFrame = frameAt(seconds, rawSampleRate_);
    // A target outside the file leaves the current playback untouched, as nothing has been stopped
    // yet.
    if (startFrame < 0 || startFrame >= qint64(rawBuffer_->frameLength()))
        return;
    auto tail = pcmTail(*rawBuffer_, startFrame);
    if (!tail)
        return;
    // The flag and the new generation both precede node->stop(), so that a completion of the old
    // buffer set off by that stop does not end playback. The tail is scheduled afterwards and so
    // carries the new generation.
    setIsSeeking(true);
    ++generation_;
    node->stop();
    scheduleRawBuffer(std::move(tail));
    // A paused file stays paused; resume starts it from the new place.
    if (!isPaused_)
        node->play();
    setPlaybackPosition(seconds);
    setIsSeeking(false);
    rawOffset_ = seconds;
    replaceUpdateTask(startRawPolling(seconds));
}

// MARK: slices

void AudioPlayer::playSlice(const SamplePtr& sample, double start, std::optional<double> end,
                            std::optional<SlicePlaybackMode> mode, const std::optional<QString>& location)
{
    stop();
    // After stop() there is no slice in progress, so the mode change only stores the value and
    // does not schedule anything.
    if (mode)
        setSlicePlaybackMode(*mode);
    if (!sample)
        return;
    const QString file = playLocation(sample, location);
    const QString scope = scopeLocation(sample);
    setIsAccessingSecurityScope(SecurityScopedAccess::startAccessing(scope));

    AudioFileError failure;
    auto reader = AudioFileReader::open(file, &failure);
    if (!reader) {
        failSlice(scope, failure.description());
        return;
    }
    const AudioFormat& processingFormat = reader->processingFormat();
    const double rate = processingFormat.sampleRate();
    const qint64 length = reader->length();

    // The duration has to be set before the end time, which falls back on it when no end is given.
    setDuration(double(length) / rate);
    setSliceStartTime(start);
    setSliceEndTime(end.value_or(duration_));

    // Checked before the conversion to frames, where a NaN would make the integer cast undefined.
    if (!std::isfinite(start) || !std::isfinite(sliceEndTime_)) {
        failSlice(scope, description(AudioPlayerError::invalidSliceRange));
        return;
    }
    // The range is cut to the file before it is measured. At 48000 Hz, 2.0 to 2.5 s gives frames
    // 96000 to 120000, so 24000 are read. An empty or reversed range gives zero or less and is
    // refused.
    const qint64 startFrame = frameAt(std::max(start, 0.0), rate);
    const qint64 endFrame = frameAt(std::min(duration_, sliceEndTime_), rate);
    const qint64 frameCount = endFrame - startFrame;
    if (frameCount <= 0) {
        failSlice(scope, description(AudioPlayerError::invalidSliceRange));
        return;
    }
    if (startFrame >= length) {
        failSlice(scope, description(AudioPlayerError::invalidStartPosition));
        return;
    }
    // Buffer lengths are 32-bit frame counts.
    std::shared_ptr<PcmBuffer> buffer;
    if (frameCount <= qint64(std::numeric_limits<uint32_t>::max()))
        buffer = PcmBuffer::create(processingFormat, uint32_t(frameCount));
    if (!buffer) {
        failSlice(scope, description(AudioPlayerError::failedToCreateSliceBuffer));
        return;
    }
    reader->setFramePosition(startFrame);
    if (!reader->read(*buffer, uint32_t(frameCount), &failure)) {
        failSlice(scope, failure.description());
        return;
    }
    // The engine runs at the file's own rate and channel count, so the node's frame count divided
    // by that rate gives seconds of the slice.
    auto engine = makeEngine(OutputFormat{int(rate), processingFormat.channelCount()});
    QString error;
    if (!engine->start(&error)) {
        failSlice(scope, error);
        return;
    }

    audioEngine_ = std::move(engine);
    setEngineSliceBuffer(buffer);
    // The end is worked out again from the frames held, because polling folds the position at this
    // length. In a 10 s file at 48000 Hz, a slice from 2 to 99 holds 384000 frames, so its end
    // becomes 2 + 8 = 10.
    setSliceEndTime(double(buffer->frameLength()) / rate + sliceStartTime_);
    setEngineSampleRate(rate);
    setCurrentSample(sample);
    setDisplayedSample(sample);
    setIsPlaying(true);
    setIsPaused(false);
    setIsPlayingSlice(true);
    setPlaybackPosition(start);
    // Needs audioEngine_ and engineSliceBuffer_ in place, or it returns without a sound, and
    // isPaused_ cleared, or the node is not started.
    scheduleSliceBuffer();
    replaceUpdateTask(startSlicePolling());
}

void AudioPlayer::failSlice(const QString& scopeLocation, const QString& description)
{
    reportUserFailure("Slice playback error: ", description);
    // The scope is closed here because currentSample_ is not yet set at any failure in playSlice,
    // so stop() could not find it.
    setIsPlayingSlice(false);
    closeScope(scopeLocation);
}

void AudioPlayer::scheduleSliceBuffer()
{
    PlayerNode* node = playerNode();
    if (!node || !engineSliceBuffer_)
        return;
    // Advanced before the node stops, so that the buffers being thrown away can neither end the
    // slice nor queue more copies of it.
    ++generation_;
    node->stop();
    if (slicePlaybackMode_ == SlicePlaybackMode::loop) {
        scheduleSliceCopies();
    } else {
        QPointer<AudioPlayer> self(this);
        const quint64 generation = generation_;
        // Played once, the slice ends with stopPlayback() rather than stop(), so the sample and
        // its position stay on show.
        node->scheduleBuffer(engineSliceBuffer_, [self, generation] {
            if (self && self->generation_ == generation)
                self->stopPlayback();
        }, PlayerNode::CompletionTime::playedBack);
    }
    // A mode change while paused keeps the slice paused; resume starts it.
    if (!isPaused_)
        node->play();
    // The playhead goes back to the slice's start now, not at the next change foreseen.
    if (updateTask_)
        updateTask_->pollNow();
}

void AudioPlayer::scheduleSliceCopies()
{
    PlayerNode* node = playerNode();
    QPointer<AudioPlayer> self(this);
    // The generation is read but not advanced, so successive batches share one number, and a
    // single increment elsewhere ends the whole chain.
    const quint64 generation = generation_;
    for (int copy = 1; copy < loopCopies; ++copy)
        node->scheduleBuffer(engineSliceBuffer_, {});
    // The last copy queues the next four while the device still holds sound, so the loop
    // never runs dry at the seam.
    node->scheduleBuffer(engineSliceBuffer_, [self, generation] {
        if (!self || self->generation_ != generation)
            return;
        // A paused slice still gets its next batch; without it, a report arriving during the pause
        // would leave resume() with an empty queue once the remaining sound had run out.
        if ((self->isPlaying_ || self->isPaused_) && self->slicePlaybackMode_ == SlicePlaybackMode::loop
            && self->playerNode() && self->engineSliceBuffer_)
            self->scheduleSliceCopies();
    });
}

// MARK: polling

void AudioPlayer::cancelUpdateTask()
{
    if (!updateTask_)
        return;
    updateTask_->cancel();
    // A round may be what led here; the task goes once it has returned.
    updateTask_->deleteLater();
    updateTask_ = nullptr;
}

void AudioPlayer::replaceUpdateTask(PollingTask* task)
{
    cancelUpdateTask();
    updateTask_ = task;
}

void AudioPlayer::addFollower(const PositionFollower* follower)
{
    // Followers are held as plain pointers and called from nextPollMs, so each must be removed
    // before it is destroyed. Adding one twice stores it twice.
    followers_.push_back(follower);
    // A view just shown starts from where playback is, and may need polls sooner.
    if (updateTask_)
        updateTask_->pollNow();
}

void AudioPlayer::removeFollower(const PositionFollower* follower)
{
    // Removes every entry for this follower, even if it was added more than once. The wait is then
    // worked out afresh, as the one who left may have been the one needing the quickest polls.
    std::erase(followers_, follower);
    if (updateTask_)
        updateTask_->reschedule();
}

std::optional<int> AudioPlayer::nextPollMs(int pathMs) const
{
    // No wait at all means that no polling is needed until a follower is added.
    if (followers_.empty())
        return std::nullopt;
    double soonest = longestPollMs / 1000.0;
    for (const PositionFollower* follower : followers_)
        soonest = std::min(soonest, follower->secondsToNextChange(playbackPosition_));
    // A loop folds back at its end, and what is shown jumps there. (Played once, the end stops
    // playback, which the views hear of without a poll.)
    const double end = isPlayingSlice_ ? sliceEndTime_ : duration_;
    // With the end 0.1 s away and the nearest follower change 0.24 s away, the wait becomes 100 +
    // 1 = 101 ms. A position at or past the end is left out, since its distance would force the
    // shortest wait.
    if (slicePlaybackMode_ == SlicePlaybackMode::loop && end > playbackPosition_)
        soonest = std::min(soonest, end - playbackPosition_);
    // A millisecond past the change, so that the poll lands after it rather than just before.
    const double ms = std::round(std::max(soonest, 0.0) * 1000) + 1;
    // Never sooner than the path's own pace, nor than the screen can show.
    const int shortest = std::max(pathMs, PollingTask::displayFrameMs());
    // With no change in sight, 1000 + 1 comes down to 1000; a change due now gives 1, which is
    // raised to the shortest wait. std::clamp requires that shortest not exceed longestPollMs.
    return std::clamp(int(std::min(ms, double(longestPollMs))), shortest, longestPollMs);
}

PollingTask* AudioPlayer::makePollingTask(int pathMs, std::function<bool()> round)
{
    // The wait is asked for through a callback, so it follows the current position and followers
    // instead of being fixed when the task is made.
    return new PollingTask([this, pathMs] { return nextPollMs(pathMs); }, std::move(round), this);
}

PollingTask* AudioPlayer::startFilePolling()
{
    return makePollingTask(filePollMs, [this] {
        if (!player_ || !isPlaying_)
            return false;
        setPlaybackPosition(player_->currentTime());
        return true;
    });
}

PollingTask* AudioPlayer::startRawPolling(double offset)
{
    // The offset is captured by value, so a seek must replace the task. With an offset of 1.5 and
    // 22050 frames played at 44100 Hz, the position is 2.0 s. When the node has no time to give,
    // the last position stands.
    return makePollingTask(rawPollMs, [this, offset] {
        PlayerNode* node = playerNode();
        if (!node || !node->isPlaying())
            return false;
        if (const auto sampleTime = node->playerSampleTime())
            setPlaybackPosition(offset + double(*sampleTime) / rawSampleRate_);
        return true;
    });
}

PollingTask* AudioPlayer::startSlicePolling()
{
    return makePollingTask(slicePollMs, [this] {
        PlayerNode* node = playerNode();
        // This round goes by isPlaying_ and not by the node's state, so a moment when the node is
        // not running does not end polling for the slice.
        if (!node || !isPlaying_)
            return false;
        if (node->isPlaying()) {
            if (const auto sampleTime = node->playerSampleTime()) {
                const double elapsed = double(*sampleTime) / engineSampleRate_;
                // The node's time keeps growing across repeats, so the remainder places it within
                // the slice. For 2.0 to 2.5 s at 48000 Hz, 60000 frames are 1.25 s, the remainder
                // by 0.5 is 0.25, and the position is 2.25.
                setPlaybackPosition(sliceStartTime_ + std::fmod(elapsed, sliceEndTime_ - sliceStartTime_));
            }
        }
        return true;
    });
}

std::unique_ptr<AudioEngine> AudioPlayer::makeEngine(const OutputFormat& format)
{
    // Each engine gets an output of its own from the factory, so nothing carries over from the
    // engine before it.
    return std::make_unique<AudioEngine>(outputFactory_(), format);
}
