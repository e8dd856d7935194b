#pragma once

#include "audio/player/AudioPlayer.h"
#include "audio/transients/TransientSensitivity.h"
#include "library/editing/AudioEditService.h"
#include "model/library/Sample.h"
#include "views/editor/EditCommand.h"
#include "views/editor/UnsavedChangesBar.h"
#include "views/editor/work/EditToken.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class CueDocument;
class EditorTaskQueue;

// The editor's work on files: the unsaved audio edits (a working copy of the sample's file and,
// after a split, the second file), the commands that make them, saving and discarding them, and
// saving cue points and finding transients. Main thread only.
//
// File work runs off the main thread, one task at a time in the order the user asked for it;
// each task carries the edit token of the moment it was asked for and leaves the editor alone
// once that token is stale (another sample shown, the edits discarded or saved).
class EditWork : public QObject {
    Q_OBJECT
public:
    using RescanFolder = std::function<void(const QString& folder)>;
    // The unsaved audio edit: a working copy of the sample's file and, after a split or a new
    // sample via cut, the second file. All empty while the sample's own file stands.
    struct PendingAudio {
        std::optional<QString> editedAudioURL;
        std::optional<double> editedDuration;
        std::optional<QString> splitSecondFileURL;
        // Where a save puts the second file: beside the sample, under its own name.
        std::optional<QString> splitSecondFinalURL;
        std::optional<double> splitSecondDuration;
        // The sample's file as the working copy was made from it.
        std::optional<FileState> editedAudioSource;
    };
    // What the work reads of the rest of the editor.
    struct Screen {
        // The playhead as a fraction of the audio shown.
        std::function<double()> playheadPosition;
        std::function<void()> clearSelection;
    };

    // The pause before an audio command, a save or a clean-up touches files.
    static constexpr std::chrono::milliseconds fileTaskPause{100};

    EditWork(AudioPlayer* audioPlayer, CueDocument& cues, Screen screen, RescanFolder onRescanFolder,
             QObject* parent = nullptr);
    ~EditWork() override;

    // Stores the sample whose file is edited; dropping the previous one's edits is reset()'s.
    void setSample(SamplePtr sample) { sample_ = std::move(sample); }
    // Without it a save updates only the sample's duration, cue points and content version.
    void setOnFileSaved(AudioEditService::FileSaved callback) { editing_.setOnFileSaved(std::move(callback)); }
    // Where working copies and other temporary files go; the system's temporary folder by default.
    void setTemporaryFolder(const QString& folder) { temporaryFolder_ = folder; }

    const PendingAudio& pendingAudio() const { return pending_; }
    int editVersion() const { return editVersion_; }
    // A save is under way: saving again, discarding and the file-writing commands wait for it.
    bool isSaving() const { return isSaving_; }
    // A file task is reading or writing audio right now.
    bool isProcessing() const { return isProcessing_; }
    bool hasPendingFileTasks() const;
    // Positions on the waveform are fractions 0…1 of this audio, effectiveDuration() seconds
    // long; every conversion between fractions, seconds and frames uses that duration.
    QString effectiveAudioURL() const;
    double effectiveDuration() const;

    bool isEnabled(EditCommand command) const;
    // Each command checks again what it needs (a known duration, a selection, no save under
    // way): a menu item may have been enabled on a state that has changed since.
    void perform(EditCommand command);

    void saveCuePoints();
    void autoDetectTransients(TransientSensitivity sensitivity);
    UnsavedChangesBar unsavedChangesBar() const;
    void saveAudioChanges();
    void discardAudioChanges();
    // A save found the sample's file changed on disk since the edit began.
    bool fileChangedOnDisk() const { return fileChangedOnDisk_; }
    // After such a refusal: the edit becomes new samples beside the file, or goes, and either way
    // the editor shows the file as it is now.
    void keepAudioChangesAsNewSample();
    void discardAudioChangesAndReload();
    // Another sample: tasks asked for on the previous one no longer reach the editor, and its
    // working copy goes.
    void reset();

signals:
    void isProcessingChanged();
    // Every queued file task has ended.
    void idle();
    // Any change of the work's state.
    void changed();

private:
    using AudioCommand = AudioEditService::Command;
    using AudioCommandRequest = AudioEditService::CommandRequest;

    void setPendingAudio(PendingAudio pending);
    void setEditVersion(int version);
    void setIsSaving(bool saving);
    void setIsProcessing(bool processing);
    EditToken editToken() const;
    QString scopeLocation() const;
    std::optional<AudioEditFiles::Region> selectedRegion() const;
    void stopPlayer();
    void dropWorkingCopy();
    void syncPlayerAudioURL();
    void removeLater(QStringList files);

    void startAudioCommand(AudioCommandRequest request);
    QCoro::Task<> runAudioCommand(AudioCommandRequest request, EditToken token);
    QCoro::Task<> runNewSampleCopy(AudioEditFiles::Region region, EditToken token);
    QCoro::Task<> runSaveCuePoints(QList<CuePoint> cuePoints, EditToken token, AudioEditService editing);
    QCoro::Task<> runTransientDetection(TransientSensitivity sensitivity, EditToken token);
    enum class SaveKind { replace, keepAsNewSample };
    void startSave(SaveKind kind);
    QCoro::Task<> runSaveAudio(SaveKind kind, AudioEditFiles::SaveRequest request, SamplePtr sample, EditToken token,
                               AudioEditService editing);
    void takeSaveOutcome(const AudioEditFiles::SaveOutcome& outcome, EditToken token);
    QCoro::Task<> runRemoval(QStringList files);

    QPointer<AudioPlayer> audioPlayer_;
    CueDocument& cues_;
    Screen screen_;
    RescanFolder onRescanFolder_;
    SamplePtr sample_;
    AudioEditService editing_;
    QString temporaryFolder_;

    PendingAudio pending_;
    int editVersion_ = 0;
    bool isSaving_ = false;
    bool isProcessing_ = false;
    bool fileChangedOnDisk_ = false;

    quint64 generation_ = 0;
    EditorTaskQueue* fileTasks_;
    // Stopped when the work goes, so that waiting tasks wake and find it gone.
    std::stop_source stop_;
};
