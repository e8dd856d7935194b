#pragma once

#include "audio/player/AudioPlayer.h"
#include "audio/transients/TransientSensitivity.h"
#include "audio/waveform/StereoWaveformData.h"
#include "library/editing/EditWork.h"
#include "model/cue/CuePoint.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"
#include "views/editor/EditCommand.h"
#include "views/editor/UnsavedChangesBar.h"
#include "views/editor/WaveformTaskID.h"
#include "views/editor/commands/EditCommands.h"
#include "views/editor/geometry/Slice.h"
#include "views/editor/cues/CueDocument.h"
#include "views/editor/selection/WaveformSelection.h"
#include "views/editor/viewport/WaveformViewport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The waveform editor's working state: what it shows of one sample and the playhead, composed
// with the parts that hold the rest (the viewport, the selection, the cue edits and the work on
// files) and wired to the sample and the player. The editor's widgets draw this object and
// send it their gestures; it outlives them, and a different sample shown in the same editor
// resets it. The sample is followed through its library: a move, and a removal, which lets go
// of it as another sample would. Main thread only.
//
// Positions on the waveform are fractions 0…1 of the audio shown (work().effectiveAudioURL()).
class PositionFollower;

class WaveformEditorState : public QObject {
    Q_OBJECT
public:
    static constexpr double waveformHeight = 120;
    static constexpr double zoomControlsHeight = 28;
    static constexpr double sliceHeaderHeight = 32;
    static constexpr double minimapHeight = 24;
    static constexpr int waveformSampleCount = 20000;

    // `work`: the library's work on the sample's file, which the editor drives; `library` lists
    // the sample.
    WaveformEditorState(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                        std::unique_ptr<EditWork> work, double playerHeight = 280, QObject* parent = nullptr);

    // --- Parameters ---
    const SamplePtr& sample() const { return sample_; }
    // Another sample (by id, and at another path) drops every unsaved edit of the previous one
    // (resetForNewSample).
    void setSample(SamplePtr sample, SampleLibraryPtr library);
    ~WaveformEditorState() override;

    AudioPlayer* audioPlayer() const { return audioPlayer_; }
    double playerHeight() const { return playerHeight_; }
    void setPlayerHeight(double height);

    // --- View state ---
    const std::optional<StereoWaveformData>& stereoWaveformData() const { return stereoWaveformData_; }
    void setStereoWaveformData(std::optional<StereoWaveformData> data);
    bool isLoadingWaveform() const { return isLoadingWaveform_; }
    void setIsLoadingWaveform(bool loading);
    // Why the waveform cannot be drawn: the sample's own reason (as its row gives it), else the
    // last load's failure.
    std::optional<QString> waveformError() const;
    void setLoadFailure(std::optional<QString> failure);
    std::optional<double> playheadPosition() const { return playheadPosition_; }
    void setPlayheadPosition(std::optional<double> position);
    bool isFocused() const { return isFocused_; }
    void setIsFocused(bool focused);

    // --- Derived values ---
    QList<Slice> computeSlices() const;
    bool isCurrentSample() const;
    // The editor on screen follows the position; hidden, it costs playback nothing.
    void setFollowsPosition(bool follows);
    double playerProgress() const;
    double effectivePlayheadPosition() const;
    WaveformTaskID waveformTaskID() const;
    // The length of the audio shown, only while the sample's stored duration is known: what
    // clicks, slices and the window length measure in.
    std::optional<double> knownDuration() const;
    // The canvas's time scale: the length of the audio shown, or 1 while that is 0.
    double canvasDuration() const;

    // --- Zoom and scrolling ---
    WaveformViewport& viewport() { return viewport_; }
    const WaveformViewport& viewport() const { return viewport_; }
    void centerOnPlayhead();
    void scrollToSlice(int index);

    // During playback of this sample, scrolls once the playhead leaves the central band.
    void followPlayhead(double contentWidth);

    // --- The selection, the canvas's gestures and the slices ---
    WaveformSelection& selection() { return selection_; }
    const WaveformSelection& selection() const { return selection_; }

    // --- Cue points ---
    CueDocument& cues() { return cues_; }
    const CueDocument& cues() const { return cues_; }

    // --- Audio edits, saving and discarding ---
    EditWork& work() { return *work_; }
    const EditWork& work() const { return *work_; }
    EditCommands& commands() { return commands_; }
    const EditCommands& commands() const { return commands_; }

    // --- Another sample ---
    void resetForNewSample();

signals:
    void stereoWaveformDataChanged();
    void isLoadingWaveformChanged();
    // Any change of the state, or of a property of the sample or the player that a derived
    // value reads.
    void stateChanged();
    // The player's position moved: apart from stateChanged, which would have every part
    // refresh at each poll while playing, where only the playhead and its time move. Sent
    // only while the editor follows the position (setFollowsPosition).
    void playbackPositionChanged();

private:
    void connectSample();
    void connectPlayer();

    SamplePtr sample_;
    SampleLibraryPtr library_;
    QPointer<AudioPlayer> audioPlayer_;
    PositionFollower* positionFollower_ = nullptr;
    double playerHeight_ = 280;
    SampleWatch sampleWatch_;
    WaveformViewport viewport_;
    CueDocument cues_;
    std::unique_ptr<EditWork> work_;
    EditCommands commands_;
    WaveformSelection selection_;

    std::optional<StereoWaveformData> stereoWaveformData_;
    bool isLoadingWaveform_ = true;
    std::optional<QString> loadFailure_;
    std::optional<double> playheadPosition_;
    bool isFocused_ = false;
};
