#pragma once

#include "audio/player/AudioOutput.h"
#include "audio/player/SlicePlaybackMode.h"
#include "model/library/Sample.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class AudioEngine;
class AudioFormat;
class AudioPlayerDelegate;
class FilePlayer;
class PcmBuffer;
class PlayerNode;
class PollingTask;
class PositionFollower;

// A region of the shown sample, as fractions 0…1 of its length.
struct SelectionRange {
    double start = 0;
    double end = 0;
};

// Plays one sample at a time (whole files, headerless raw files, slices) and publishes what
// it is doing for the player views. One per main window; main thread only (its members are
// grouped below by what touches them).
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // Outputs come from `outputFactory`, one per start; by default the machine's sound device.
    explicit AudioPlayer(AudioOutputFactory outputFactory = {}, QObject* parent = nullptr);
    ~AudioPlayer() override;

    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool value);
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool value);
    SamplePtr currentSample() const { return currentSample_; }
    void setCurrentSample(SamplePtr sample);
    SamplePtr displayedSample() const { return displayedSample_; }
    void setDisplayedSample(SamplePtr sample);
    double playbackPosition() const { return playbackPosition_; }
    void setPlaybackPosition(double seconds);
    double duration() const { return duration_; }
    void setDuration(double seconds);
    std::optional<double> pendingStartPosition() const { return pendingStartPosition_; }
    void setPendingStartPosition(std::optional<double> fraction);
    std::optional<SelectionRange> selectionRange() const { return selectionRange_; }
    void setSelectionRange(std::optional<SelectionRange> range);
    std::optional<QString> editedAudioURL() const { return editedAudioURL_; }
    // The edited working copy of one sample: playback of that sample, and of no other, reads it
    // instead of the sample's file.
    void setEditedAudioURL(std::optional<QString> location, std::optional<QUuid> sampleID = std::nullopt);
    std::optional<QUuid> editedAudioSampleID() const { return editedAudioSampleID_; }
    SlicePlaybackMode slicePlaybackMode() const { return slicePlaybackMode_; }
    void setSlicePlaybackMode(SlicePlaybackMode mode);
    bool isPlayingSlice() const { return isPlayingSlice_; }
    void setIsPlayingSlice(bool value);
    double sliceStartTime() const { return sliceStartTime_; }
    void setSliceStartTime(double seconds);
    double sliceEndTime() const { return sliceEndTime_; }
    void setSliceEndTime(double seconds);
    bool isAccessingSecurityScope() const { return isAccessingSecurityScope_; }
    void setIsAccessingSecurityScope(bool value);
    double rawSampleRate() const { return rawSampleRate_; }
    void setRawSampleRate(double rate);
    bool isSeeking() const { return isSeeking_; }
    void setIsSeeking(bool value);
    double engineSampleRate() const { return engineSampleRate_; }
    void setEngineSampleRate(double rate);

    // The objects of the running path; absent when it is not in use.
    FilePlayer* player() const { return player_.get(); }
    AudioPlayerDelegate* playerDelegate() const { return playerDelegate_; }
    PollingTask* updateTask() const { return updateTask_; }
    AudioEngine* audioEngine() const { return audioEngine_.get(); }
    PlayerNode* playerNode() const;
    std::shared_ptr<const PcmBuffer> rawBuffer() const { return rawBuffer_; }
    std::shared_ptr<const AudioFormat> rawFormat() const { return rawFormat_; }
    std::shared_ptr<const PcmBuffer> engineSliceBuffer() const { return engineSliceBuffer_; }
    void setEngineSliceBuffer(std::shared_ptr<const PcmBuffer> buffer);

    void showSample(const SamplePtr& sample);
    // Plays from `startTime` seconds: `location` when given, else the edited copy, else the
    // sample's file. Failures are reported on standard output, never to the caller.
    void play(const SamplePtr& sample, double startTime = 0,
              const std::optional<QString>& location = std::nullopt);
    void playRaw(const SamplePtr& sample, const QString& scopeLocation, double startTime,
                 const std::optional<QString>& location);
    void stop();
    void pause();
    // Ends a slice but keeps the sample, position and engine until the next stop().
    void stopPlayback();
    void resume();
    void togglePlayback(const SamplePtr& sample);
    // Plays `start`…`end` seconds (the end of the file when absent) once or looped.
    void playSlice(const SamplePtr& sample, double start, std::optional<double> end = std::nullopt,
                   std::optional<SlicePlaybackMode> mode = std::nullopt,
                   const std::optional<QString>& location = std::nullopt);
    void scheduleSliceBuffer();
    void seek(double seconds);

    // What is shown of the position: polling runs only while something follows it, and as
    // often as the soonest of them would show a change (PositionFollower), but never sooner
    // than the path's own interval or the display's frame.
    void addFollower(const PositionFollower* follower);
    void removeFollower(const PositionFollower* follower);
    int followerCount() const { return int(followers_.size()); }

signals:
    void isPlayingChanged();
    void isPausedChanged();
    void currentSampleChanged();
    void displayedSampleChanged();
    void playbackPositionChanged();
    void durationChanged();
    void pendingStartPositionChanged();
    void selectionRangeChanged();
    void editedAudioURLChanged();
    void slicePlaybackModeChanged();
    void isPlayingSliceChanged();
    void sliceStartTimeChanged();
    void sliceEndTimeChanged();
    void isAccessingSecurityScopeChanged();
    void rawSampleRateChanged();
    void isSeekingChanged();
    void engineSampleRateChanged();
    void engineSliceBufferChanged();

private:
    QString playLocation(const SamplePtr& sample, const std::optional<QString>& location) const;
    static QString scopeLocation(const SamplePtr& sample);
    void closeScope(const QString& scopeLocation);
    void slicePlaybackModeDidChange(SlicePlaybackMode previous);
    std::unique_ptr<AudioEngine> makeEngine(const OutputFormat& format);
    void scheduleSliceCopies();
    void replaceUpdateTask(PollingTask* task);
    void cancelUpdateTask();
    PollingTask* startFilePolling();
    PollingTask* startRawPolling(double offset);
    PollingTask* startSlicePolling();
    // `pathMs`: the running path's own shortest wait between polls.
    PollingTask* makePollingTask(int pathMs, std::function<bool()> round);
    std::optional<int> nextPollMs(int pathMs) const;
    void scheduleRawBuffer(std::shared_ptr<const PcmBuffer> buffer);
    void failSlice(const QString& scopeLocation, const QString& description);
    void failRaw(const QString& scopeLocation, const QString& description);

    // Every member is the main thread's. The render side (FilePlayer, and the engine's
    // PlayerNode) is created and destroyed here, but its render() runs on the output's thread
    // and touches only that object's own locked state.

    // --- main thread: published state --------------------------------------------------------
    bool isPlaying_ = false;
    bool isPaused_ = false;
    SamplePtr currentSample_;
    SamplePtr displayedSample_;
    double playbackPosition_ = 0;
    double duration_ = 0;
    std::optional<double> pendingStartPosition_;
    std::optional<SelectionRange> selectionRange_;
    std::optional<QString> editedAudioURL_;
    std::optional<QUuid> editedAudioSampleID_;
    SlicePlaybackMode slicePlaybackMode_ = SlicePlaybackMode::loop;
    bool isPlayingSlice_ = false;
    double sliceStartTime_ = 0;
    double sliceEndTime_ = 0;
    bool isAccessingSecurityScope_ = false;
    double rawSampleRate_ = 44100;
    bool isSeeking_ = false;
    double engineSampleRate_ = 44100;

    // --- main thread: the playback path (rendered from on the output's thread) ---------------
    AudioOutputFactory outputFactory_;
    std::unique_ptr<FilePlayer> player_;
    AudioPlayerDelegate* playerDelegate_;
    PollingTask* updateTask_ = nullptr;
    std::vector<const PositionFollower*> followers_;
    std::unique_ptr<AudioEngine> audioEngine_;
    // Buffers handed to the engine's node: immutable once scheduled, so the render side may
    // read them while the main thread holds them too.
    std::shared_ptr<const PcmBuffer> rawBuffer_;
    std::shared_ptr<const AudioFormat> rawFormat_;
    std::shared_ptr<const PcmBuffer> engineSliceBuffer_;
    // File time at which the raw buffer on the node begins.
    double rawOffset_ = 0;

    // Completion reports carry the generation they were scheduled in; a stop, a restart of
    // the slice or a seek moves it on, so reports of replaced buffers arriving late are ignored.
    quint64 generation_ = 0;
};
