/*
 * Edits a region of a WAV or AIFF file: fades it, cuts it out, extracts it or crops the file to
 * it. The edits check the request, load the whole file as float samples, change or copy frames in
 * memory and pass the result to writeAudio, which puts a complete file in place. Loaded carries
 * the clamped region and the samples between these steps. The reader must be released before
 * writing, since the destination may be the file it reads. Failures go out through an optional
 * FixFailure pointer.
 */
#include "audio/edit/ThroughZeroFixer.h"

#include "audio/cue/CarriedCuePoints.h"
#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "audio/io/AudioFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace ThroughZeroFixer {

namespace {

// T appears only in the return type, so callers have to name it. A null out means that the caller
// does not want the reason.
template <typename T>
std::optional<T> failWith(FixFailure* out, FixFailure failure)
{
    if (out)
        *out = std::move(failure);
    return std::nullopt;
}

// The same for extractRegion, which answers with a bool.
bool refuse(FixFailure* out, FixFailure failure)
{
    if (out)
        *out = std::move(failure);
    return false;
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Runs before any backup or read, so a refused request leaves nothing behind. The region is tested
// as given, before clamping: -5 to 10 passes, while 10 to 10 is refused.
std::optional<FixError> checkFile(const QString& path, int64_t startFrame, int64_t endFrame)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FixError::fileNotFound();
    const QString extension = info.suffix().toLower();
    if (extension != QLatin1String("wav") && extension != QLatin1String("aif")
        && extension != QLatin1String("aiff"))
        return FixError::unsupportedFormat(extension);
    if (!(startFrame < endFrame))
        return FixError::readError(QStringLiteral("Invalid region: start must be less than end"));
    return std::nullopt;
}

// The copy goes to the temporary directory under the prefix, a fresh UUID and the file's own name,
// so repeated edits of one file do not collide. The result is absent when the copy fails.
std::optional<QString> backup(const QString& path, const char* prefix)
{
    const QString copy = QDir::tempPath() + QLatin1Char('/') + QLatin1String(prefix) + newUuid()
                         + QLatin1Char('_') + QFileInfo(path).fileName();
    if (!QFile::copy(path, copy))
        return std::nullopt;
    return copy;
}

// The whole file in memory, with the region clamped to hold at least one frame.
struct Loaded {
    AudioFileSettings settings;
    std::unique_ptr<PcmBuffer> buffer;
    // In frames: first what the reader reports, then what readAll really received.
    int64_t length = 0;
    int64_t start = 0;
    // One past the last frame of the region.
    int64_t end = 0;
};

// Leaves the reader open for readAll and fills all of loaded but the buffer. Needs only the file's
// length, so callers can still refuse before the samples are loaded.
std::optional<FixError> openRegion(const QString& path, int64_t startFrame, int64_t endFrame,
                                   std::unique_ptr<AudioFileReader>& reader, Loaded& loaded)
{
    AudioFileError error;
    reader = AudioFileReader::open(path, &error);
    if (!reader)
        return FixError::readError(error.description());
    loaded.settings = reader->fileSettings();
    loaded.length = reader->length();
    if (loaded.length <= 0)
        return FixError::readError(QStringLiteral("File has no audio data"));
    // With 100 frames, -20 to 10 becomes 0 to 10, and 150 to 200 becomes 99 to 100, the last
    // frame. The file must not be empty, or length - 1 would be negative.
    loaded.start = std::max<int64_t>(0, std::min(loaded.length - 1, startFrame));
    loaded.end = std::max(loaded.start + 1, std::min(loaded.length, endFrame));
    return std::nullopt;
}

// Reads from frame 0 even for a small region. The allocation text lets each edit name the buffer
// that could not be made.
std::optional<FixError> readAll(AudioFileReader& reader, Loaded& loaded, const char* allocationText)
{
    // Buffers count frames in 32 bits. A longer file leaves the buffer null and is reported below
    // as a failed allocation, instead of being narrowed to a wrong length.
    if (loaded.length <= int64_t(std::numeric_limits<uint32_t>::max()))
        loaded.buffer = PcmBuffer::create(reader.processingFormat(), uint32_t(loaded.length));
    if (!loaded.buffer)
        return FixError::readError(QString::fromLatin1(allocationText));
    reader.setFramePosition(0);
    AudioFileError error;
    if (!reader.read(*loaded.buffer, &error))
        return FixError::readError(error.description());
    // A short read would shift every later frame: take the frames that actually arrived.
    loaded.length = loaded.buffer->frameLength();
    loaded.end = std::min(loaded.end, loaded.length);
    return std::nullopt;
}

// The edits use the channel pointers without testing them, so this has to pass first.
bool hasFloatData(const PcmBuffer& buffer)
{
    for (int c = 0; c < buffer.channelCount(); ++c)
        if (!buffer.floatChannelData(c))
            return false;
    return true;
}

const FixError kNoFloatData = FixError::readError(QStringLiteral("Could not access float channel data"));

// Tells the two containers apart for the byte order in writeAudio, where a name that is not AIFF
// counts as the other container.
bool isAiff(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("aif") || extension == QLatin1String("aiff");
}

// Writes the buffer over destination; cue points, when given, go into the complete file before
// it takes the name.
std::optional<FixError> writeAudio(const QString& destination, AudioFileSettings settings,
                                   const PcmBuffer& buffer, const QString& source,
                                   const QList<CuePoint>& cues = {})
{
    // An extraction into the other container takes that container's byte order; some
    // combinations (float AIFF in little-endian order) cannot be stored at all.
    if (isAiff(destination) != isAiff(source))
        settings.isBigEndian = isAiff(destination);
    AudioFileError error;
    auto writer = AudioFileWriter::create(destination, settings, &error);
    if (!writer)
        return FixError::writeError(QStringLiteral("Could not create output file: ")
                                    + error.description());
    // Kept outside the callback so that the cue error's own text is still at hand when the commit
    // fails.
    std::optional<CuePointError> cueFailure;
    AudioFileWriter::BeforeCommit addCues;
    if (!cues.isEmpty()) {
        // Captures by reference, which holds because the writer is local and commit is called
        // before this function returns. An absent result means that the markers went in.
        addCues = [&](const QString& complete) -> std::optional<QString> {
            cueFailure = appendCuePoints(cues, complete);
            return cueFailure ? std::optional<QString>(cueFailure->description()) : std::nullopt;
        };
    }
    // If the markers failed, their text is reported in place of the writer's.
    if (!writer->write(buffer, &error) || !writer->commit(&error, addCues))
        return FixError::writeError(cueFailure ? cueFailure->description() : error.description());
    return std::nullopt;
}

bool isWav(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("wav");
}

// Rewrites path with the buffer; a WAV file's markers are carried over, because an edit that
// moves no frame must not erase the points a sampler slices by.
std::optional<FixFailure> rewriteKeepingCues(const QString& path, const Loaded& loaded)
{
    // The markers have to be read before writeAudio, which replaces the file they come from. Their
    // offsets are passed on unchanged, so the buffer must still have the original frame count.
    QList<CuePoint> cues;
    if (isWav(path))
        cues = readCuePoints(path, loaded.settings.sampleRate, quint32(loaded.length));
    if (auto error = writeAudio(path, loaded.settings, *loaded.buffer, path, cues))
        return FixFailure(*error);
    return std::nullopt;
}

} // namespace

// The result is ignored: a file that is already gone is no error here.
void removeTemporaryFile(const QString& path)
{
    QFile::remove(path);
}

// Gain for frame i of n, from exactly 0 at one end to about 1 at the other. In a fade-in with n =
// 5, frame 2 has x = 0.5: the linear gain is 0.5 and the logarithmic one ln(1 + 0.859), about
// 0.62. A fade-out mirrors x. A single frame is silenced, which also avoids dividing by n - 1 = 0.
float fadeGain(int64_t i, int64_t n, bool fadeIn, bool logarithmic)
{
    if (n <= 1)
        return 0.0f;
    const float x = float(i) / float(n - 1);
    const float t = fadeIn ? x : 1.0f - x;
    return logarithmic ? std::log(1.0f + 1.7182817f * t) : t;
}

// Scales samples in place, so the frame count stays the same and a WAV file's markers keep their
// offsets.
std::optional<FixResult> applyFade(const QString& path, int64_t startFrame, int64_t endFrame,
                                   bool fadeIn, bool logarithmic, bool makeBackup,
                                   FixFailure* failure)
{
    if (auto error = checkFile(path, startFrame, endFrame))
        return failWith<FixResult>(failure, *error);
    const auto backupURL = makeBackup ? backup(path, "fade_backup_") : std::nullopt;

    std::unique_ptr<AudioFileReader> reader;
    Loaded loaded;
    if (auto error = openRegion(path, startFrame, endFrame, reader, loaded))
        return failWith<FixResult>(failure, *error);
    if (auto error = readAll(*reader, loaded, "Could not allocate buffer"))
        return failWith<FixResult>(failure, *error);
    if (!hasFloatData(*loaded.buffer))
        return failWith<FixResult>(failure, kNoFloatData);
    // Taken now because the duration needs it after the reader is gone, and the reader must be
    // gone before the file is replaced.
    const double sampleRate = reader->processingFormat().sampleRate();
    reader.reset();

    const int64_t n = loaded.end - loaded.start;
    // Worked out once and used for all channels, which keeps them in step and saves a logarithm
    // for each sample.
    std::vector<float> gains(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        gains[i] = fadeGain(i, n, fadeIn, logarithmic);
    for (int c = 0; c < loaded.buffer->channelCount(); ++c) {
        float* samples = loaded.buffer->floatChannelData(c) + loaded.start;
        for (int64_t i = 0; i < n; ++i)
            samples[i] *= gains[i];
    }
    if (auto error = rewriteKeepingCues(path, loaded))
        return failWith<FixResult>(failure, *error);
    // A fade-in counts as a fixed start and a fade-out as a fixed end. The duration follows the
    // clamped region: 441 frames at 44100 Hz give 10 ms.
    return FixResult{path, fadeIn, !fadeIn, double(n) / sampleRate * 1000.0, backupURL};
}

// Builds a second buffer from the frames before and after the region and writes that over the
// file.
std::optional<FixResult> cutRegion(const QString& path, int64_t startFrame, int64_t endFrame,
                                   bool makeBackup, FixFailure* failure)
{
    if (auto error = checkFile(path, startFrame, endFrame))
        return failWith<FixResult>(failure, *error);
    const auto backupURL = makeBackup ? backup(path, "cut_backup_") : std::nullopt;

    std::unique_ptr<AudioFileReader> reader;
    Loaded loaded;
    if (auto error = openRegion(path, startFrame, endFrame, reader, loaded))
        return failWith<FixResult>(failure, *error);
    // Checked on the reported length, so cutting everything is refused before the samples are
    // loaded.
    if (loaded.length - (loaded.end - loaded.start) < 1)
        return failWith<FixResult>(failure, FixError::readError(QStringLiteral("Cannot cut entire file")));
    if (auto error = readAll(*reader, loaded, "Could not allocate source buffer"))
        return failWith<FixResult>(failure, *error);
    // Computed again because readAll may have lowered both length and end.
    const int64_t remaining = loaded.length - (loaded.end - loaded.start);
    auto output = remaining >= 1 ? PcmBuffer::create(reader->processingFormat(), uint32_t(remaining))
                                 : nullptr;
    if (!output)
        return failWith<FixResult>(failure, FixError::readError(QStringLiteral("Could not allocate output buffer")));
    if (!hasFloatData(*loaded.buffer) || !hasFloatData(*output))
        return failWith<FixResult>(failure, kNoFloatData);
    reader.reset();

    for (int c = 0; c < output->channelCount(); ++c) {
        const float* from = loaded.buffer->floatChannelData(c);
        float* to = output->floatChannelData(c);
        std::copy(from, from + loaded.start, to);
        // With 10 frames and the region 3 to 6, frames 0 to 2 stay where they are and frames 6 to
        // 9 move to 3 to 6, which makes 7.
        std::copy(from + loaded.end, from + loaded.length, to + loaded.start);
    }
    output->setFrameLength(uint32_t(remaining));
    // No cue list is passed, so the shortened file is written without markers.
    if (auto error = writeAudio(path, loaded.settings, *output, path))
        return failWith<FixResult>(failure, *error);
    return FixResult{path, true, true, 0, backupURL};
}

// The destination may be the source itself, as in cropToRegion. That works because the samples and
// markers are taken into memory, and the reader released, before writeAudio starts. Only the
// source's extension is checked.
bool extractRegion(const QString& source, const QString& destination, int64_t startFrame,
                   int64_t endFrame, FixFailure* failure, Markers markers)
{
    if (auto error = checkFile(source, startFrame, endFrame))
        return refuse(failure, *error);

    std::unique_ptr<AudioFileReader> reader;
    Loaded loaded;
    if (auto error = openRegion(source, startFrame, endFrame, reader, loaded))
        return refuse(failure, *error);
    if (auto error = readAll(*reader, loaded, "Could not allocate source buffer"))
        return refuse(failure, *error);
    const int64_t n = loaded.end - loaded.start;
    auto output = n >= 1 ? PcmBuffer::create(reader->processingFormat(), uint32_t(n)) : nullptr;
    if (!output)
        return refuse(failure, FixError::readError(QStringLiteral("Could not allocate output buffer")));
    if (!hasFloatData(*loaded.buffer) || !hasFloatData(*output))
        return refuse(failure, kNoFloatData);
    reader.reset();

    for (int c = 0; c < output->channelCount(); ++c) {
        const float* from = loaded.buffer->floatChannelData(c);
        std::copy(from + loaded.start, from + loaded.end, output->floatChannelData(c));
    }
    output->setFrameLength(uint32_t(n));
    QList<CuePoint> cues;
    // Uses the clamped bounds, so that markers match the frames copied above: for 1000 to 5000, a
    // marker at 1500 moves to 500 and one at 5000 is dropped. It is done only between WAV files,
    // the kind these marker chunks belong to.
    if (markers == Markers::keep && isWav(source) && isWav(destination))
        cues = CarriedCuePoints::inRegion(readCuePoints(source, std::nullopt, std::nullopt), loaded.start, loaded.end);
    if (auto error = writeAudio(destination, loaded.settings, *output, source, cues))
        return refuse(failure, *error);
    return true;
}

// An extraction of the file onto itself, with a backup first. The check here comes before the
// backup, so a bad request makes no copy, although extractRegion checks again. It also fills in
// failure.
std::optional<FixResult> cropToRegion(const QString& path, int64_t startFrame, int64_t endFrame,
                                      bool makeBackup, FixFailure* failure)
{
    if (auto error = checkFile(path, startFrame, endFrame))
        return failWith<FixResult>(failure, *error);
    const auto backupURL = makeBackup ? backup(path, "crop_backup_") : std::nullopt;
    // The writer builds the cropped file beside the original and renames it over the original
    // only when it is complete, so the original is never gone before its replacement.
    if (!extractRegion(path, path, startFrame, endFrame, failure))
        return std::nullopt;
    return FixResult{path, true, true, 0, backupURL};
}

} // namespace ThroughZeroFixer
