#pragma once

#include "library/editing/AudioEditFiles.h"
#include "library/services/SampleFileRefresher.h"
#include "model/cue/CuePoint.h"
#include "model/library/Sample.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The waveform editor's file work, awaited on the main thread while the files are read and
// written off it, with the library's folder open for access: audio commands on a working copy,
// new samples from a region, and the saves that put the edits into the sample's file. After a
// save the library follows the file: a new sample made beside it is recorded as derived from
// it and joins the library, and the sample takes what the file now holds.
//
// A save is carried out on its own sample to the end even when whoever asked for it has gone,
// so none of the tasks refers to the service once it has started.
class AudioEditService {
public:
    // Awaited once a save has rewritten the sample's file, so that the library follows it.
    using FileSaved = std::function<QCoro::Task<>(SamplePtr sample, SampleFileRefresher::Change change)>;
    // Told of files written beside the sample as new samples, once they are complete.
    using FilesAdded = std::function<void(SamplePtr sample, QStringList files)>;
    // Called between the save's file work and the sample's announcing its new content.
    using Saved = std::function<void(const AudioEditFiles::SaveOutcome& outcome)>;

    enum class Command { fade, crop, cut, split, newSampleViaCut };
    struct CommandRequest {
        Command command = Command::fade;
        AudioEditFiles::Region region;
        bool fadeIn = false;
        bool logarithmic = false;
        int64_t totalFrames = 0;
    };

    // Without it a save updates only the sample's duration, cue points and content version.
    void setOnFileSaved(FileSaved callback) { onFileSaved_ = std::move(callback); }
    void setOnFilesAdded(FilesAdded callback) { onFilesAdded_ = std::move(callback); }

    // `scope`: the folder the work needs access to.
    QCoro::Task<AudioEditFiles::Outcome> apply(CommandRequest request, AudioEditFiles::Source source,
                                               QString scope) const;
    // The region of the sample's file as stored becomes a new sample beside it.
    QCoro::Task<AudioEditFiles::NewSample> copyToNewSample(SamplePtr sample, AudioEditFiles::Region region,
                                                           QString scope) const;
    // The failure's description, or nothing once the file and the sample hold the list.
    QCoro::Task<std::optional<QString>> saveCuePoints(SamplePtr sample, QList<CuePoint> cuePoints,
                                                      QString scope) const;
    // `saved` runs before the sample's content version rises, so that the editor lets go of its
    // working copy before anything reloads the sample's audio.
    QCoro::Task<AudioEditFiles::SaveOutcome> saveAudio(AudioEditFiles::SaveRequest request, SamplePtr sample,
                                                       Saved saved) const;
    // The edit as new files beside the sample, whose own file is left as it is; the sample then
    // takes what that file holds now. `saved` as for saveAudio.
    QCoro::Task<AudioEditFiles::SaveOutcome> keepAsNewSample(AudioEditFiles::SaveRequest request, SamplePtr sample,
                                                             Saved saved) const;
    // The sample takes what its file holds now.
    QCoro::Task<> reload(SamplePtr sample) const;
    // Temporary files the editor no longer refers to, removed off the main thread.
    static QCoro::Task<> removeFiles(QStringList files);

private:
    FileSaved onFileSaved_;
    FilesAdded onFilesAdded_;
};
