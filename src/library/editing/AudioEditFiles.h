#pragma once

#include "model/cue/CuePoint.h"
#include "platform/FileState.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The file work behind the editor's audio commands and its save: synchronous, for a worker
// thread, touching nothing but files. Each function either succeeds or leaves behind none of
// the files it made; the editor decides what the result means for its state.
namespace AudioEditFiles {

// Frames [start, end) of the audio being edited.
struct Region {
    int64_t start = 0;
    int64_t end = 0;
};

// What a command works on.
struct Source {
    QString sampleFile;
    // The pending working copy; a new one is made from the sample's file when absent.
    std::optional<QString> workingCopy;
    QString temporaryFolder;
};

struct Outcome {
    // The failure's description; nothing else is set then.
    std::optional<QString> error;
    QString workingCopy;
    std::optional<double> workingDuration;
    std::optional<QString> secondFile;
    std::optional<double> secondDuration;
    std::optional<QString> secondFinalName;
    // Temporary files this command made, which only the editor's new state would refer to.
    QStringList createdFiles;
    // The sample's file as it was when a new working copy was made from it.
    std::optional<FileState> sampleFileState;
};

Outcome fade(const Source& source, Region region, bool fadeIn, bool logarithmic);
Outcome crop(const Source& source, Region region);
Outcome cut(const Source& source, Region region);
// The working copy keeps frames [0, splitFrame); the rest goes to a second temporary file.
Outcome split(const Source& source, int64_t splitFrame, int64_t totalFrames);
// The region leaves the working copy for a temporary file, with the name it will be saved under
// chosen now. A new sample keeps the cue points that lie in its region.
Outcome cutToNewSample(const Source& source, Region region);

struct NewSample {
    std::optional<QString> error;
    QString file;
};
// The region of the sample's file as stored, written beside it under the first free name.
NewSample copyToNewSample(const QString& sampleFile, Region region);

struct SaveRequest {
    QString sampleFile;
    QString workingCopy;
    std::optional<QString> secondFile;
    std::optional<QString> secondFinalName;
    // The sample's file as the working copy was made from it: the file is replaced only while
    // it is still that one.
    std::optional<FileState> sampleFileState;
};

struct SaveOutcome {
    std::optional<QString> error;
    // Where the second part now lives, once it has been written.
    std::optional<QString> secondWritten;
    // The working copy has replaced the sample's file.
    bool replaced = false;
    // The sample's file is not the one the edit began from, so it was left alone.
    bool changedOnDisk = false;
    // Where the working copy now lives as a file of its own, beside the sample.
    std::optional<QString> keptAs;
    // What the sample's file holds once the save is done.
    std::optional<double> duration;
    QList<CuePoint> cuePoints;
};
// Writes the pending second part beside the sample, then puts the working copy in place of the
// sample's file. Each step is complete or not done at all, and a step that has been done is
// reported even when the next one fails, so that a retry does not repeat it. A sample's file
// that another program changed since the working copy was made is left alone (an error): the
// edit would put the older audio over it.
SaveOutcome save(const SaveRequest& request);
// For an edit whose sample's file changed under it: the working copy and a pending second part
// become new files beside the sample (its series of names), and the sample's file is left as it
// is and measured as it is now.
SaveOutcome keepAsNewSample(const SaveRequest& request);
// The sample's file measured as it is now; nothing is written.
SaveOutcome readSampleFile(const QString& sampleFile);

// Length in seconds; none when the file cannot be opened as audio.
std::optional<double> audioFileDuration(const QString& path);

// Failures are ignored: these are the editor's own temporary files.
void removeFiles(const QStringList& paths);

} // namespace AudioEditFiles
