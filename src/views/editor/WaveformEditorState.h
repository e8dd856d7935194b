#pragma once

#include "audio/player/AudioPlayer.h"
#include "audio/transients/TransientSensitivity.h"
#include "audio/waveform/StereoWaveformData.h"
#include "model/cue/CuePoint.h"
#include "model/library/Sample.h"
#include "views/editor/EditCommand.h"
#include "views/editor/UnsavedChangesBar.h"
#include "views/editor/WaveformTaskID.h"
#include "library/editing/AudioEditService.h"
#include "views/editor/files/EditToken.h"
#include "views/editor/geometry/Slice.h"
#include "views/editor/cues/CueDocument.h"
#include "views/editor/viewport/WaveformViewport.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

class EditorTaskQueue;

// The waveform editor's working state: what it shows of one sample, the unsaved cue and audio
// edits, and every operation on them. The editor's widgets draw this object and send it their
// gestures; it outlives them, and a different sample shown in the same editor resets it.
//
// Main thread only. File work (working copies, region edits, saves, transient detection) runs
// off the main thread, one task at a time in the order the user asked for it; each task carries
// the edit token of the moment it was asked for and leaves the editor alone once that token is
// stale (another sample shown, the edits discarded or saved).
//
// Positions on the waveform are fractions 0…1 of the audio shown (effectiveAudioURL), which is
// effectiveDuration() seconds long; every conversion between fractions, seconds and frames uses
// that duration.
class WaveformEditorState : public QObject {
    Q_OBJECT
public:
    using RescanLibrary = std::function<void()>;
    using RescanFolder = std::function<void(const QString& folder)>;
    using FileSaved = AudioEditService::FileSaved;
    enum class NewSampleMode { cut, copy };

    // A press on the canvas and where the pointer is now, both in points of the visible area.
    struct CanvasDrag {
        QPointF start;
        QPointF location;
        double distance() const;
    };

    static constexpr double waveformHeight = 120;
    static constexpr double zoomControlsHeight = 28;
    static constexpr double sliceHeaderHeight = 32;
    static constexpr double minimapHeight = 24;
    static constexpr int waveformSampleCount = 20000;
    // The pause before an audio command, a save or a clean-up touches files.
    static constexpr std::chrono::milliseconds fileTaskPause{100};
    // A canvas drag longer than this selects; a shorter one is a click.
    static constexpr double selectionThreshold = 3;
    // An Alt-drag longer than this pans; a release this close to the press is a click.
    static constexpr double panThreshold = 5;

    WaveformEditorState(SamplePtr sample, AudioPlayer* audioPlayer, double playerHeight = 280,
                        RescanLibrary onRescanLibrary = {}, RescanFolder onRescanFolder = {},
                        QObject* parent = nullptr);
    ~WaveformEditorState() override;

    // --- Parameters ---
    const SamplePtr& sample() const { return sample_; }
    // Another sample (by id) drops every unsaved edit of the previous one (resetForNewSample).
    void setSample(SamplePtr sample);
    AudioPlayer* audioPlayer() const { return audioPlayer_; }
    double playerHeight() const { return playerHeight_; }
    void setPlayerHeight(double height);
    void setOnRescanFolder(RescanFolder callback) { onRescanFolder_ = std::move(callback); }
    // Without it a save updates only the sample's duration, cue points and content version.
    void setOnFileSaved(FileSaved callback) { editing_.setOnFileSaved(std::move(callback)); }
    // Where working copies and other temporary files go; the system's temporary folder by default.
    const QString& temporaryFolder() const { return temporaryFolder_; }
    void setTemporaryFolder(const QString& folder) { temporaryFolder_ = folder; }

    // --- View state ---
    const std::optional<StereoWaveformData>& stereoWaveformData() const { return stereoWaveformData_; }
    void setStereoWaveformData(std::optional<StereoWaveformData> data);
    bool isLoadingWaveform() const { return isLoadingWaveform_; }
    void setIsLoadingWaveform(bool loading);
    std::optional<int> selectedSliceIndex() const { return selectedSliceIndex_; }
    // A new index scrolls the waveform to that slice.
    void setSelectedSliceIndex(std::optional<int> index);
    std::optional<double> playheadPosition() const { return playheadPosition_; }
    void setPlayheadPosition(std::optional<double> position);
    const std::optional<QString>& editedAudioURL() const { return editedAudioURL_; }
    std::optional<double> editedDuration() const { return editedDuration_; }
    const std::optional<QString>& splitSecondFileURL() const { return splitSecondFileURL_; }
    const std::optional<QString>& splitSecondFinalURL() const { return splitSecondFinalURL_; }
    std::optional<double> splitSecondDuration() const { return splitSecondDuration_; }
    int editVersion() const { return editVersion_; }
    bool isFocused() const { return isFocused_; }
    void setIsFocused(bool focused);
    std::optional<double> selectionStart() const { return selectionStart_; }
    void setSelectionStart(std::optional<double> position);
    std::optional<double> selectionEnd() const { return selectionEnd_; }
    void setSelectionEnd(std::optional<double> position);
    bool isDraggingSelection() const { return isDraggingSelection_; }
    void setIsDraggingSelection(bool dragging);
    // A save is under way: saving again, discarding and the file-writing commands wait for it.
    bool isSaving() const { return isSaving_; }
    // A file task is reading or writing audio right now.
    bool isProcessing() const { return isProcessing_; }

    // --- Derived values ---
    QString effectiveAudioURL() const;
    double effectiveDuration() const;
    QList<Slice> computeSlices() const;
    bool isCurrentSample() const;
    double playerProgress() const;
    double effectivePlayheadPosition() const;
    std::optional<std::pair<double, double>> normalizedSelection() const;
    WaveformTaskID waveformTaskID() const;
    EditToken editToken() const;
    // Seconds into the audio shown at a fraction of it.
    double timeAt(double fraction) const;
    // The length of the audio shown, only while the sample's stored duration is known: what
    // clicks, slices and the window length measure in.
    std::optional<double> knownDuration() const;
    // The canvas's time scale: effectiveDuration(), or 1 while that is 0.
    double canvasDuration() const;

    // --- Zoom and scrolling ---
    WaveformViewport& viewport() { return viewport_; }
    const WaveformViewport& viewport() const { return viewport_; }
    void centerOnPlayhead();
    void scrollToSlice(int index);

    // --- The canvas ---
    // `modifiers`: the keys held when the event is handled; Alt pans and adds cue points,
    // Shift keeps the selection on a click.
    void handleCanvasDragChanged(const CanvasDrag& drag, double contentWidth, Qt::KeyboardModifiers modifiers);
    void handleCanvasDragEnded(const CanvasDrag& drag, double contentWidth, Qt::KeyboardModifiers modifiers);
    void handleWaveformClick(Qt::KeyboardModifiers modifiers, double x, double contentWidth);
    // During playback of this sample, scrolls once the playhead leaves the central band.
    void followPlayhead(double contentWidth);

    // --- Cue points ---
    CueDocument& cues() { return cues_; }
    const CueDocument& cues() const { return cues_; }
    void saveCuePoints();
    void autoDetectTransients(TransientSensitivity sensitivity);

    // --- Audio edit commands ---
    bool isEnabled(EditCommand command) const;
    void perform(EditCommand command);
    void spliceAtPlayhead();
    void spliceSelection();
    void splitAtPlayhead();
    void cropToSelection();
    void cutSelection();
    void applyFadeToSelection(bool fadeIn, bool logarithmic);
    void newSampleFromSelection(NewSampleMode mode);
    void clearSelection();

    // --- Slices and their labels ---
    void selectSlice(int index, double startTime, double endTime);
    void toggleSlicePlayback(int index, double startTime, double endTime);
    void togglePlaySelection();
    void playSelection();
    // "pause.fill" while this sample plays a range that no slice of the list stands for.
    QString playSelectionSymbol() const;
    // "pause.fill" while the slice is selected and this sample plays.
    QString slicePlaySymbol(int index) const;
    // Return on the editor: renames the selected slice's cue point. False when it has none.
    bool startEditingSelectedSlice();

    // --- Saving and discarding ---
    UnsavedChangesBar unsavedChangesBar() const;
    void saveAudioChanges();
    void discardAudioChanges();

    // --- Another sample ---
    void resetForNewSample();
    void dropWorkingCopy();
    void syncPlayerAudioURL();

    bool hasPendingFileTasks() const;

signals:
    void stereoWaveformDataChanged();
    void isLoadingWaveformChanged();
    void isProcessingChanged();
    // Any change of the state, or of a property of the sample or the player that a derived
    // value reads.
    void stateChanged();
    // The player's position moved: apart from stateChanged, which would have every part
    // refresh at each poll while playing, where only the playhead and its time move.
    void playbackPositionChanged();
    // Every queued file task has ended.
    void fileTasksIdle();

private:
    struct PendingAudio {
        std::optional<QString> editedAudioURL;
        std::optional<double> editedDuration;
        std::optional<QString> splitSecondFileURL;
        std::optional<QString> splitSecondFinalURL;
        std::optional<double> splitSecondDuration;
        // The sample's file as the working copy was made from it.
        std::optional<FileState> editedAudioSource;
    };
    using AudioCommand = AudioEditService::Command;
    using AudioCommandRequest = AudioEditService::CommandRequest;

    void connectSample();
    void connectPlayer();
    void setPendingAudio(PendingAudio pending);
    PendingAudio pendingAudio() const;
    void setEditVersion(int version);
    void setIsSaving(bool saving);
    void setIsProcessing(bool processing);
    QString scopeLocation() const;
    std::optional<AudioEditFiles::Region> selectedRegion() const;
    void stopPlayer();
    void removeLater(QStringList files);
    void selectSliceRange(int index, double startTime, double endTime);

    void startAudioCommand(AudioCommandRequest request);
    QCoro::Task<> runAudioCommand(AudioCommandRequest request, EditToken token);
    QCoro::Task<> runNewSampleCopy(AudioEditFiles::Region region, EditToken token);
    QCoro::Task<> runSaveCuePoints(QList<CuePoint> cuePoints, EditToken token, AudioEditService editing);
    QCoro::Task<> runTransientDetection(TransientSensitivity sensitivity, EditToken token);
    QCoro::Task<> runSaveAudio(AudioEditFiles::SaveRequest request, SamplePtr sample, EditToken token,
                               AudioEditService editing);
    void takeSaveOutcome(const AudioEditFiles::SaveOutcome& outcome, EditToken token);
    QCoro::Task<> runRemoval(QStringList files);

    SamplePtr sample_;
    QPointer<AudioPlayer> audioPlayer_;
    double playerHeight_ = 280;
    RescanLibrary onRescanLibrary_;
    RescanFolder onRescanFolder_;
    AudioEditService editing_;
    QString temporaryFolder_;
    QList<QMetaObject::Connection> sampleConnections_;
    WaveformViewport viewport_;
    CueDocument cues_;

    std::optional<StereoWaveformData> stereoWaveformData_;
    bool isLoadingWaveform_ = true;
    std::optional<int> selectedSliceIndex_;
    std::optional<double> playheadPosition_;
    std::optional<QString> editedAudioURL_;
    std::optional<double> editedDuration_;
    std::optional<QString> splitSecondFileURL_;
    std::optional<QString> splitSecondFinalURL_;
    std::optional<double> splitSecondDuration_;
    std::optional<FileState> editedAudioSource_;
    int editVersion_ = 0;
    bool isFocused_ = false;
    std::optional<double> selectionStart_;
    std::optional<double> selectionEnd_;
    bool isDraggingSelection_ = false;
    bool isSaving_ = false;
    bool isProcessing_ = false;

    quint64 generation_ = 0;
    EditorTaskQueue* fileTasks_;
    // Stopped when the editor goes, so that waiting tasks wake and find it gone.
    std::stop_source stop_;
};
