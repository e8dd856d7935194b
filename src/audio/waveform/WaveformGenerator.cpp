/*
 * Computes mono and stereo peak lists from audio files, with the cache in front of that work. A
 * file with the suffix raw is read whole and taken as 16-bit samples, while other files are
 * streamed in blocks into accumulators. The generate methods ask the cache first, compute on a
 * miss and store the result if there is one. The compute methods hold one mutex for their whole
 * run; the cached lookups do not take it and so do not wait for a running computation.
 */
#include "audio/waveform/WaveformGenerator.h"

#include "audio/io/AudioFileReader.h"
#include "audio/waveform/WaveformPeaks.h"
#include "platform/AppPaths.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Decided by the text after the last dot, in any letter case, so "take.RAW" counts; the content is
// not looked at.
bool isRaw(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("raw");
}

// A caller that does not want the reason passes null, and the failure is dropped.
void fail(WaveformFailure* out, WaveformFailure failure)
{
    if (out)
        *out = std::move(failure);
}

std::optional<QByteArray> readRawFile(const QString& path, WaveformFailure* failure)
{
    // Tested before the read so that a missing file is reported as fileNotFound and not as a
    // failed read.
    if (!QFileInfo::exists(path)) {
        fail(failure, AudioFileError::fileNotFound(path));
        return std::nullopt;
    }
    QString error;
    auto bytes = RegularFile::read(path, &error);
    if (!bytes)
        fail(failure, AudioFileError::readFailed(path, error));
    return bytes;
}

// Frames per block read: the file is streamed rather than held whole.
constexpr uint32_t kWaveformBlockFrames = 65536;

// What the reader reports on opening; a negative length is clamped to zero frames.
struct FileShape {
    int channels = 0;
    qsizetype frames = 0;
};

// Opens the file, tells `start` its shape and hands every block of every channel to
// `consume`, in frame order.
template <typename Start, typename Consume>
std::optional<FileShape> streamFile(const QString& path, WaveformFailure* failure, Start&& start,
                                    Consume&& consume)
{
    AudioFileError error;
    auto reader = AudioFileReader::open(path, &error);
    if (!reader) {
        fail(failure, error);
        return std::nullopt;
    }
    const FileShape shape{reader->processingFormat().channelCount(),
                          qsizetype(std::max<int64_t>(reader->length(), 0))};
    // Runs before any block and also for an empty file, so the accumulators that `consume` writes
    // to exist by then.
    start(shape);
    if (shape.frames == 0)
        return shape;
    // The buffer never exceeds the file: 1000 frames get a buffer of 1000, while 100000 frames are
    // read as 65536 and then at most 34464. The early return above keeps the capacity at 1 or
    // more.
    auto buffer = PcmBuffer::create(reader->processingFormat(),
                                    uint32_t(std::min<int64_t>(kWaveformBlockFrames, shape.frames)));
    if (!buffer) {
        fail(failure, WaveformError(WaveformError::Kind::bufferCreationFailed));
        return std::nullopt;
    }
    // Checked once before the loop, which then hands the channel pointers on without testing them.
    for (int c = 0; c < shape.channels; ++c) {
        if (!buffer->floatChannelData(c)) {
            fail(failure, WaveformError(WaveformError::Kind::noFloatData));
            return std::nullopt;
        }
    }
    // The end is a read that yields no frames, not the length reported on opening; `offset` counts
    // the frames delivered so far.
    for (qsizetype offset = 0;;) {
        if (!reader->read(*buffer, &error)) {
            fail(failure, error);
            return std::nullopt;
        }
        const qsizetype n = buffer->frameLength();
        if (n == 0)
            break;
        for (int c = 0; c < shape.channels; ++c)
            consume(c, buffer->floatChannelData(c), offset, n);
        offset += n;
    }
    return shape;
}

// The editor's peaks are drawn unnormalised, full scale at 1.0.
QList<float> atFullScale(QList<float> peaks)
{
    // At scale 1 finite peaks stay as they are, even above full scale (1.5 remains 1.5); NaN
    // becomes 0 and an infinity becomes 1 with its sign.
    for (float& v : peaks)
        v = WaveformPeaks::drawn(v, 1.0f);
    return peaks;
}

QList<float> rawPeaks(const QByteArray& bytes, int count)
{
    // The samples are taken as one sequence, with no split into channels.
    const QList<float> samples = WaveformPeaks::rawSamples(bytes);
    return WaveformPeaks::channelPeaks(samples.constData(), samples.size(), count);
}

} // namespace

WaveformGenerator::WaveformGenerator(const QString& cacheDirectory)
    : cache_(cacheDirectory)
{
}

// The local static is initialised once, even when several threads make the first call together.
WaveformGenerator& WaveformGenerator::shared()
{
    // Never destroyed: its file queue must not run while the process tears down its statics.
    static WaveformGenerator* const generator =
        new WaveformGenerator(AppPaths::bundleSupport() + QStringLiteral("/WaveformCache"));
    return *generator;
}

std::optional<QList<float>> WaveformGenerator::computeWaveform(const QString& path, int count,
                                                               WaveformFailure* failure)
{
    // The mutex is not recursive, so code below must not call another compute method.
    std::lock_guard actor(actor_);
    if (isRaw(path)) {
        const auto bytes = readRawFile(path, failure);
        if (!bytes)
            return std::nullopt;
        // Fewer than two bytes hold no 16-bit sample. The flat 0.5 line is also what normalised
        // returns for silence.
        if (bytes->size() < 2)
            return QList<float>(count, 0.5f);
        return WaveformPeaks::normalised(rawPeaks(*bytes, count), count);
    }
    // Every channel feeds the same peaks: the mono value is the loudest of all channels.
    std::optional<WaveformPeaks::Accumulator> peaks;
    // The channel number is ignored: if one channel peaks at 0.3 and another at 0.8 in the same
    // bucket, 0.8 stays.
    const auto shape = streamFile(
        path, failure, [&](const FileShape& s) { peaks.emplace(s.frames, count, false); },
        [&](int, const float* samples, qsizetype offset, qsizetype n) {
            peaks->add(samples, offset, n);
        });
    if (!shape)
        return std::nullopt;
    if (shape->frames == 0)
        return QList<float>(count, 0.5f);
    return WaveformPeaks::normalised(peaks->peaks(), count);
}

std::optional<StereoWaveformData> WaveformGenerator::computeStereoWaveform(const QString& path,
                                                                           int count,
                                                                           WaveformFailure* failure)
{
    std::lock_guard actor(actor_);
    StereoWaveformData result;
    // The lists are not divided by the file's loudest peak, so full scale is the reference.
    result.globalPeak = 1.0f;
    if (isRaw(path)) {
        const auto bytes = readRawFile(path, failure);
        if (!bytes)
            return std::nullopt;
        // Both sides share the one sequence's peaks. 16-bit samples are finite, so atFullScale
        // would change nothing here.
        result.left = bytes->size() < 2 ? QList<float>(count, 0.5f) : rawPeaks(*bytes, count);
        result.right = result.left;
        return result;
    }
    // Channels after the second are not drawn.
    std::optional<WaveformPeaks::Accumulator> left, right;
    const auto shape = streamFile(
        path, failure,
        [&](const FileShape& s) {
            // Both are created whatever the channel count; for a one-channel file `right` receives
            // no samples and is not read below.
            left.emplace(s.frames, count, true);
            right.emplace(s.frames, count, true);
        },
        [&](int channel, const float* samples, qsizetype offset, qsizetype n) {
            if (channel == 0)
                left->add(samples, offset, n);
            else if (channel == 1)
                right->add(samples, offset, n);
        });
    if (!shape)
        return std::nullopt;
    // Nothing was accumulated, so both sides become flat zero lines of the full `count`.
    if (shape->frames == 0 || shape->channels == 0) {
        result.left = QList<float>(count, 0.0f);
        result.right = result.left;
        return result;
    }
    result.isStereo = shape->channels > 1;
    result.left = atFullScale(left->peaks());
    result.leftSigned = atFullScale(left->signedPeaks());
    if (result.isStereo) {
        result.right = atFullScale(right->peaks());
        result.rightSigned = atFullScale(right->signedPeaks());
    } else {
        // A one-channel file shows the same peaks on both sides; copying a QList shares its data
        // until one copy is changed.
        result.right = result.left;
        result.rightSigned = result.leftSigned;
    }
    return result;
}

std::optional<QList<float>> WaveformGenerator::generateWaveform(const QString& path, int count,
                                                                WaveformFailure* failure)
{
    const QString key = WaveformCache::monoKey(path, count);
    // A hit returns without opening the audio file and leaves `failure` untouched.
    if (auto hit = cache_.loadWaveform(key))
        return hit;
    auto values = computeWaveform(path, count, failure);
    // A failure is not stored, so the next call tries the file again.
    if (values)
        cache_.storeWaveform(key, *values);
    return values;
}

std::optional<StereoWaveformData> WaveformGenerator::generateStereoWaveform(
    const QString& path, int count, WaveformFailure* failure)
{
    const QString key = WaveformCache::stereoKey(path, count);
    if (auto hit = cache_.loadStereoWaveform(key))
        return hit;
    auto value = computeStereoWaveform(path, count, failure);
    if (value)
        cache_.storeStereoWaveform(key, *value);
    return value;
}

// A miss returns nothing and starts no computation.
std::optional<QList<float>> WaveformGenerator::loadCachedWaveform(const QString& path, int count)
{
    return cache_.loadWaveform(WaveformCache::monoKey(path, count));
}

// Asks the memory cache alone, so a waveform that is merely on disk counts as a miss here.
std::optional<QList<float>> WaveformGenerator::memoryCachedWaveform(const QString& path,
                                                                    int count) const
{
    return cache_.memoryWaveform(WaveformCache::monoKey(path, count));
}

std::optional<StereoWaveformData> WaveformGenerator::loadCachedStereoWaveform(const QString& path,
                                                                              int count)
{
    return cache_.loadStereoWaveform(WaveformCache::stereoKey(path, count));
}

std::optional<StereoWaveformData> WaveformGenerator::memoryCachedStereoWaveform(
    const QString& path, int count) const
{
    return cache_.memoryStereoWaveform(WaveformCache::stereoKey(path, count));
}
