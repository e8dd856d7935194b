/*
 * Edits are carried out on a temporary working copy and reach the sample's own file only through a
 * save. A command takes the pending copy or makes a fresh one, applies a region operation to it
 * and returns an outcome that names the files it created; on failure it deletes those and returns
 * just the error, while a copy handed in by the caller is kept. Saving places a second part beside
 * the sample first, then replaces the sample's file or, in the keep variant, adds the working copy
 * as another new file, and ends by measuring what the sample's file holds.
 */
#include "library/editing/AudioEditFiles.h"

#include "audio/cue/CuePointFile.h"
#include "audio/edit/ThroughZeroFixer.h"
#include "audio/io/AudioFileReader.h"
#include "platform/FileOperations.h"
#include "platform/TemporaryFiles.h"
#include "library/editing/NewSampleNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace AudioEditFiles {

namespace {

QString extensionOf(const QString& path)
{
    return QFileInfo(path).suffix();
}

// Deletes everything in `made`, so that list must hold only files this command created. A pending
// copy passed in by the caller is not in it, and so a failed command does not take the earlier
// edits away.
Outcome failed(QString description, const QStringList& made)
{
    removeFiles(made);
    Outcome outcome;
    outcome.error = std::move(description);
    return outcome;
}

// The working copy to edit: the pending one, or a fresh copy of the sample's file (whose state
// then goes to `copiedFrom`).
std::optional<QString> workingCopyFor(const Source& source, QStringList& made, QString* error,
                                      std::optional<FileState>* copiedFrom)
{
    // `made` and `copiedFrom` stay untouched on this path, so the outcome reports neither a
    // created file nor a file state for a copy that was already pending.
    if (source.workingCopy)
        return source.workingCopy;
    // Taken before the copy: a change during it then shows at the save.
    *copiedFrom = FileState::of(source.sampleFile);
    const QString copy = TemporaryFiles::reserve(source.temporaryFolder, TemporaryFiles::kWorkingCopyPrefix,
                                                 extensionOf(source.sampleFile));
    if (auto failure = FileOperations::copyFile(source.sampleFile, copy, FileOperations::Existing::keep)) {
        // The name is not in `made` yet, so failed() would not give it back.
        TemporaryFiles::release(copy);
        *error = failure->text();
        return std::nullopt;
    }
    made.append(copy);
    return copy;
}

struct Measured {
    int64_t frames = 0;
    double sampleRate = 0;
};

std::optional<Measured> measure(const QString& path)
{
    const auto reader = AudioFileReader::open(path);
    // The negated comparison rejects a NaN rate together with zero and negative ones; callers
    // divide by the rate.
    if (!reader || !(reader->processingFormat().sampleRate() > 0))
        return std::nullopt;
    return Measured{reader->length(), reader->processingFormat().sampleRate()};
}

// Runs one region edit on the working copy and measures the result.
template <typename Edit>
Outcome editWorkingCopy(const Source& source, bool measureLength, Edit edit)
{
    QStringList made;
    QString error;
    std::optional<FileState> copiedFrom;
    const auto work = workingCopyFor(source, made, &error, &copiedFrom);
    if (!work)
        return failed(error, made);
    // Stands as the reported failure when an edit returns false without filling one in.
    ThroughZeroFixer::FixFailure failure = ThroughZeroFixer::FixError::fileNotFound();
    if (!edit(*work, &failure))
        return failed(ThroughZeroFixer::describe(failure), made);
    Outcome outcome;
    outcome.workingCopy = *work;
    // A fade asks for no measurement, so its outcome has no workingDuration.
    if (measureLength)
        outcome.workingDuration = audioFileDuration(*work);
    outcome.createdFiles = made;
    outcome.sampleFileState = copiedFrom;
    return outcome;
}

} // namespace

void removeFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // The removal is tried before the reservation is given up, so the name is not free while
        // its file is still being deleted.
        QFile::remove(path);
        TemporaryFiles::release(path);
    }
}

std::optional<double> audioFileDuration(const QString& path)
{
    const auto measured = measure(path);
    if (!measured)
        return std::nullopt;
    // 72000 frames at a rate of 48000 give 1.5 seconds.
    return double(measured->frames) / measured->sampleRate;
}

Outcome fade(const Source& source, Region region, bool fadeIn, bool logarithmic)
{
    return editWorkingCopy(source, false, [&](const QString& work, ThroughZeroFixer::FixFailure* failure) {
        return ThroughZeroFixer::applyFade(work, region.start, region.end, fadeIn, logarithmic, false, failure)
            .has_value();
    });
}

Outcome crop(const Source& source, Region region)
{
    return editWorkingCopy(source, true, [&](const QString& work, ThroughZeroFixer::FixFailure* failure) {
        return ThroughZeroFixer::cropToRegion(work, region.start, region.end, false, failure).has_value();
    });
}

Outcome cut(const Source& source, Region region)
{
    return editWorkingCopy(source, true, [&](const QString& work, ThroughZeroFixer::FixFailure* failure) {
        return ThroughZeroFixer::cutRegion(work, region.start, region.end, false, failure).has_value();
    });
}

Outcome split(const Source& source, int64_t splitFrame, int64_t totalFrames)
{
    QString second;
    Outcome outcome = editWorkingCopy(source, true, [&](const QString& work, ThroughZeroFixer::FixFailure* failure) {
        second = TemporaryFiles::reserve(source.temporaryFolder, TemporaryFiles::kSplitSecondPrefix,
                                         extensionOf(source.sampleFile));
        // Extraction comes first because the crop below discards the tail. With splitFrame 400 and
        // totalFrames 1000 the second file gets [400, 1000) and the working copy is left with [0,
        // 400).
        if (!ThroughZeroFixer::extractRegion(work, second, splitFrame, totalFrames, failure)) {
            // The second file is not in `made`, so each failure inside the edit has to remove it
            // itself.
            removeFiles({second});
            return false;
        }
        if (ThroughZeroFixer::cropToRegion(work, 0, splitFrame, false, failure))
            return true;
        removeFiles({second});
        return false;
    });
    if (outcome.error)
        return outcome;
    outcome.secondFile = second;
    outcome.secondDuration = audioFileDuration(second);
    // From here on the caller answers for the second file as well as for a freshly made working
    // copy.
    outcome.createdFiles.append(second);
    return outcome;
}

Outcome cutToNewSample(const Source& source, Region region)
{
    QString extracted;
    QString finalName;
    Outcome outcome = editWorkingCopy(source, true, [&](const QString& work, ThroughZeroFixer::FixFailure* failure) {
        // The region keeps the sample's own container, so the name it is saved under tells the
        // truth about its content.
        extracted = TemporaryFiles::reserve(source.temporaryFolder, TemporaryFiles::kExtractedPrefix,
                                            extensionOf(source.sampleFile));
        // Goes into the outcome as secondFinalName, which a save request can hand back as the
        // preferred name.
        finalName = NewSampleNames::firstFreeName(source.sampleFile);
        if (!ThroughZeroFixer::extractRegion(work, extracted, region.start, region.end, failure,
                                             ThroughZeroFixer::Markers::keep)) {
            removeFiles({extracted});
            return false;
        }
        // The cut follows the extraction because it removes the very frames being extracted: for
        // region [100, 300) of 1000 frames the new file gets 200 and the working copy keeps 800.
        if (ThroughZeroFixer::cutRegion(work, region.start, region.end, false, failure))
            return true;
        removeFiles({extracted});
        return false;
    });
    if (outcome.error)
        return outcome;
    outcome.secondFile = extracted;
    outcome.secondDuration = audioFileDuration(extracted);
    outcome.secondFinalName = finalName;
    outcome.createdFiles.append(extracted);
    return outcome;
}

// Reads the sample's file directly, so edits pending in a working copy are not in the result.
NewSample copyToNewSample(const QString& sampleFile, Region region)
{
    // Written under a hidden name first, so that the visible name appears only complete.
    const QString folder = QFileInfo(sampleFile).path();
    const QString draft = TemporaryFiles::reserve(folder, TemporaryFiles::kNewSampleDraftPrefix, extensionOf(sampleFile));
    ThroughZeroFixer::FixFailure failure = ThroughZeroFixer::FixError::fileNotFound();
    if (!ThroughZeroFixer::extractRegion(sampleFile, draft, region.start, region.end, &failure,
                                         ThroughZeroFixer::Markers::keep)) {
        removeFiles({draft});
        return {ThroughZeroFixer::describe(failure), {}};
    }
    QString error;
    const auto placed = NewSampleNames::placeUnderFreeName(draft, sampleFile, std::nullopt, &error);
    if (!placed) {
        removeFiles({draft});
        return {error, {}};
    }
    // The draft has been placed, so only its reservation is given up and nothing is removed.
    TemporaryFiles::release(draft);
    return {std::nullopt, *placed};
}

namespace {

// A finished temporary file moved beside the sample under `preferred` or the first free name of
// the series; nothing there is ever replaced.
std::optional<QString> placeBesideSample(const QString& file, const QString& sampleFile,
                                         const std::optional<QString>& preferred, QString* error)
{
    const QString draft = TemporaryFiles::reserve(QFileInfo(sampleFile).path(), TemporaryFiles::kPartDraftPrefix,
                                                  extensionOf(sampleFile));
    // The full copy is made and synced under the draft name in the sample's own folder, so an
    // incomplete file never carries the final name.
    if (auto failure = FileOperations::copyFile(file, draft, FileOperations::Existing::keep, FileOperations::Sync::yes)) {
        TemporaryFiles::release(draft);
        *error = failure->text();
        return std::nullopt;
    }
    const auto placed = NewSampleNames::placeUnderFreeName(draft, sampleFile, preferred, error);
    if (!placed) {
        removeFiles({draft});
        return std::nullopt;
    }
    TemporaryFiles::release(draft);
    // The temporary source goes last: until the new file is in place, a failure leaves it there
    // for another attempt.
    removeFiles({file});
    return placed;
}

// Also true when there is no second part, so callers stop only on a real failure. After a success
// the temporary second file is gone, so a retry prompted by a later failure must not request it
// again.
bool placeSecondPart(const SaveRequest& request, SaveOutcome& outcome)
{
    if (!request.secondFile)
        return true;
    QString error;
    outcome.secondWritten = placeBesideSample(*request.secondFile, request.sampleFile, request.secondFinalName, &error);
    if (!outcome.secondWritten)
        outcome.error = error;
    return outcome.secondWritten.has_value();
}

// If the file does not open as audio, the duration stays empty and the cue points are read without
// a rate or frame count.
void measureSampleFile(const QString& sampleFile, SaveOutcome& outcome)
{
    std::optional<double> rate;
    std::optional<quint32> frames;
    if (const auto measured = measure(sampleFile)) {
        outcome.duration = double(measured->frames) / measured->sampleRate;
        rate = measured->sampleRate;
        // Capped at 4294967295 because a plain conversion would wrap: 4294967296 frames would
        // become 0. The duration above uses the full count.
        frames = quint32(std::min<int64_t>(measured->frames, 0xFFFFFFFF));
    }
    outcome.cuePoints = readCuePoints(sampleFile, rate, frames);
}

} // namespace

SaveOutcome save(const SaveRequest& request)
{
    SaveOutcome outcome;
    // Compared before anything is written. A request without a recorded state skips the
    // comparison.
    if (request.sampleFileState && FileState::of(request.sampleFile) != request.sampleFileState) {
        outcome.error = QStringLiteral("\"%1\" has changed on disk since the edit began; it was left as it is")
                            .arg(QFileInfo(request.sampleFile).fileName());
        outcome.changedOnDisk = true;
        return outcome;
    }
    // The second part goes first: if it cannot be written, the sample's file still holds the whole
    // audio.
    if (!placeSecondPart(request, outcome))
        return outcome;
    if (auto failure = FileOperations::copyFile(request.workingCopy, request.sampleFile,
                                                FileOperations::Existing::replace, FileOperations::Sync::yes)) {
        outcome.error = failure->text();
        return outcome;
    }
    outcome.replaced = true;
    // Deleted only once its content is in the sample's file, so a failed replacement can be tried
    // again.
    removeFiles({request.workingCopy});
    measureSampleFile(request.sampleFile, outcome);
    return outcome;
}

SaveOutcome keepAsNewSample(const SaveRequest& request)
{
    SaveOutcome outcome;
    if (!placeSecondPart(request, outcome))
        return outcome;
    QString error;
    // placeBesideSample deletes the working copy after placing it, so no removal follows here as
    // it does in save().
    outcome.keptAs = placeBesideSample(request.workingCopy, request.sampleFile, std::nullopt, &error);
    if (!outcome.keptAs) {
        outcome.error = error;
        return outcome;
    }
    measureSampleFile(request.sampleFile, outcome);
    return outcome;
}

// `error` stays empty even when the file cannot be opened as audio; the caller then sees only a
// missing duration.
SaveOutcome readSampleFile(const QString& sampleFile)
{
    SaveOutcome outcome;
    measureSampleFile(sampleFile, outcome);
    return outcome;
}

} // namespace AudioEditFiles
