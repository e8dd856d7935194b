#pragma once

#include "audio/player/AudioPlayer.h"
#include "audio/transients/DetectedTransient.h"
#include "audio/transients/TransientSensitivity.h"
#include "library/editing/AudioEditService.h"
#include "library/editing/EditToken.h"
#include "model/cue/CuePoint.h"
#include "model/library/Sample.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <stop_token>

class EditTaskQueue;

// One sample editor's work on files: the unsaved audio edit (a working copy of the sample's file
// and, after a split, the second file), the commands that make it, saving and discarding it,
// saving cue points and finding transients. Main thread only; made by the library manager,
// whose service follows each save in the library.
//
// File work runs off the main thread, one task at a time in the order it was asked for; each
// task carries the edit token of the moment it was asked for and leaves the work's state alone
// once that token is stale (another file, the edit discarded or saved). What a task means for
// the editor's cue points and selection is announced by a signal, only while its token holds.
class EditWork : public QObject {
    Q_OBJECT
public:
    using Command = AudioEditService::Command;
    // The unsaved audio edit. All empty while the sample's own file stands.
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

    // The pause before an audio command, a save or a clean-up touches files.
    static constexpr std::chrono::milliseconds fileTaskPause{100};

    explicit EditWork(AudioPlayer* audioPlayer, AudioEditService editing = {}, QObject* parent = nullptr);
    ~EditWork() override;

    // Stores the sample whose file is edited: tasks asked for on another file no longer reach this
    // state, and dropping its edit is reset()'s. A working copy kept for a new record of the same
    // file plays as that record's.
    void setSample(SamplePtr sample);
    const SamplePtr& sample() const { return sample_; }
    // Where working copies and other temporary files go; this process's working folder by default.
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
    // The player's selection in frames of the audio shown; none without a selection or while
    // the sample's rate or duration is unknown.
    std::optional<AudioEditFiles::Region> selectedRegion() const;

    // Each command checks again what it needs (a selection, no save under way): what asked for
    // it may have looked at a state that has changed since.
    void applyToSelection(Command command, bool fadeIn = false, bool logarithmic = false);
    // `playhead`: a fraction of the audio shown. Reported and dropped too close to an end or
    // while the sample's duration or rate is unknown.
    void splitAt(double playhead);
    // The selection of the sample's file as stored becomes a new sample beside it.
    void copySelectionToNewSample();
    void saveCuePoints(QList<CuePoint> cuePoints);
    // `existing`: the cue points the onsets must not repeat.
    void detectTransients(TransientSensitivity sensitivity, QList<CuePoint> existing);

    void saveAudioChanges();
    // False when there was no edit to drop or a save is under way.
    bool discardAudioChanges();
    // A save found the sample's file changed on disk since the edit began.
    bool fileChangedOnDisk() const { return fileChangedOnDisk_; }
    // Why the last command, save or new sample that the user asked for on this sample failed
    // ("Failed to save audio changes: …"), until another is asked for or it is dismissed.
    const std::optional<QString>& failure() const { return failure_; }
    void dismissFailure();
    // After such a refusal: the edit becomes new samples beside the file, or goes, and either way
    // the sample takes the file as it is now.
    void keepAudioChangesAsNewSample();
    bool discardAudioChangesAndReload();
    // Another sample: tasks asked for on the previous one no longer reach this state, and its
    // working copy goes.
    void reset();

signals:
    void isProcessingChanged();
    // Every queued file task has ended.
    void idle();
    // Any change of the work's state.
    void changed();
    // A command's result is the pending audio now.
    void commandApplied(EditWork::Command command);
    // The selection was copied to a new sample.
    void selectionCopied();
    // The file and the sample hold this list now.
    void cuePointsSaved(const QList<CuePoint>& cuePoints);
    void transientsDetected(const QList<DetectedTransient>& transients, double sampleRate, double duration);
    // The edit is a file of its own now; the sample's file was left as it is.
    void keptAsNewSample();

private:
    using AudioCommandRequest = AudioEditService::CommandRequest;

    void setPendingAudio(PendingAudio pending);
    void setEditVersion(int version);
    void setIsSaving(bool saving);
    void setIsProcessing(bool processing);
    void setFailure(std::optional<QString> failure);
    // A failure already reported on standard output, shown while the token still holds: once the
    // editor has moved on, it would be told beside the wrong audio.
    void showFailure(const char* prefix, const QString& description, EditToken token);
    EditToken editToken() const;
    QString scopeLocation() const;
    void stopPlayer();
    void dropWorkingCopy();
    void syncPlayerAudioURL();
    void removeLater(QStringList files);

    void startAudioCommand(AudioCommandRequest request);
    QCoro::Task<> runAudioCommand(AudioCommandRequest request, EditToken token);
    QCoro::Task<> runNewSampleCopy(AudioEditFiles::Region region, EditToken token);
    QCoro::Task<> runSaveCuePoints(QList<CuePoint> cuePoints, EditToken token, AudioEditService editing);
    QCoro::Task<> runTransientDetection(TransientSensitivity sensitivity, QList<CuePoint> existing, EditToken token);
    enum class SaveKind { replace, keepAsNewSample };
    void startSave(SaveKind kind);
    QCoro::Task<> runSaveAudio(SaveKind kind, AudioEditFiles::SaveRequest request, SamplePtr sample, EditToken token,
                               AudioEditService editing);
    void takeSaveOutcome(const AudioEditFiles::SaveOutcome& outcome, EditToken token);
    QCoro::Task<> runRemoval(QStringList files);

    QPointer<AudioPlayer> audioPlayer_;
    SamplePtr sample_;
    AudioEditService editing_;
    QString temporaryFolder_;

    PendingAudio pending_;
    int editVersion_ = 0;
    bool isSaving_ = false;
    bool isProcessing_ = false;
    bool fileChangedOnDisk_ = false;
    std::optional<QString> failure_;

    quint64 generation_ = 0;
    EditTaskQueue* fileTasks_;
    // Stopped when the work goes, so that waiting tasks wake and find it gone.
    std::stop_source stop_;
};
