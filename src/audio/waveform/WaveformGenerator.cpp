#include "audio/waveform/WaveformGenerator.h"

#include "audio/io/AudioFileReader.h"
#include "audio/waveform/WaveformPeaks.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>

#include <limits>
#include <vector>

namespace {

bool isRaw(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("raw");
}

void fail(WaveformFailure* out, WaveformFailure failure)
{
    if (out)
        *out = std::move(failure);
}

std::optional<QByteArray> readRawFile(const QString& path, WaveformFailure* failure)
{
    QFile file(path);
    if (!file.exists()) {
        fail(failure, AudioFileError::fileNotFound(path));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(failure, AudioFileError::readFailed(path, file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

// The whole file decoded into one buffer.
struct Decoded {
    std::unique_ptr<PcmBuffer> buffer; // null for a file of no frames
    int channels = 0;
    qsizetype frames = 0;

    std::vector<const float*> channelData() const
    {
        std::vector<const float*> data;
        for (int c = 0; c < channels; ++c)
            data.push_back(buffer->floatChannelData(c));
        return data;
    }
};

std::optional<Decoded> decode(const QString& path, WaveformFailure* failure)
{
    AudioFileError error;
    auto reader = AudioFileReader::open(path, &error);
    if (!reader) {
        fail(failure, error);
        return std::nullopt;
    }
    Decoded decoded;
    decoded.channels = reader->processingFormat().channelCount();
    const int64_t length = reader->length();
    if (length <= 0)
        return decoded;
    if (length > int64_t(std::numeric_limits<uint32_t>::max())) {
        fail(failure, WaveformError(WaveformError::Kind::bufferCreationFailed));
        return std::nullopt;
    }
    decoded.buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(length));
    if (!decoded.buffer) {
        fail(failure, WaveformError(WaveformError::Kind::bufferCreationFailed));
        return std::nullopt;
    }
    if (!reader->read(*decoded.buffer, &error)) {
        fail(failure, error);
        return std::nullopt;
    }
    for (int c = 0; c < decoded.channels; ++c) {
        if (!decoded.buffer->floatChannelData(c)) {
            fail(failure, WaveformError(WaveformError::Kind::noFloatData));
            return std::nullopt;
        }
    }
    decoded.frames = decoded.buffer->frameLength();
    return decoded;
}

QList<float> rawPeaks(const QByteArray& bytes, int count)
{
    const QList<float> samples = WaveformPeaks::rawSamples(bytes);
    return WaveformPeaks::channelPeaks(samples.constData(), samples.size(), count);
}

} // namespace

WaveformGenerator::WaveformGenerator(const QString& cacheDirectory)
    : cache_(cacheDirectory)
{
}

WaveformGenerator& WaveformGenerator::shared()
{
    static WaveformGenerator generator(AppPaths::bundleSupport() + QStringLiteral("/WaveformCache"));
    return generator;
}

std::optional<QList<float>> WaveformGenerator::computeWaveform(const QString& path, int count,
                                                               WaveformFailure* failure)
{
    std::lock_guard actor(actor_);
    if (isRaw(path)) {
        const auto bytes = readRawFile(path, failure);
        if (!bytes)
            return std::nullopt;
        if (bytes->size() < 2)
            return QList<float>(count, 0.5f);
        return WaveformPeaks::normalised(rawPeaks(*bytes, count), count);
    }
    const auto decoded = decode(path, failure);
    if (!decoded)
        return std::nullopt;
    if (decoded->frames == 0)
        return QList<float>(count, 0.5f);
    return WaveformPeaks::mono(decoded->channelData(), decoded->frames, count);
}

std::optional<StereoWaveformData> WaveformGenerator::computeStereoWaveform(const QString& path,
                                                                           int count,
                                                                           WaveformFailure* failure)
{
    std::lock_guard actor(actor_);
    StereoWaveformData result;
    result.globalPeak = 1.0f;
    if (isRaw(path)) {
        const auto bytes = readRawFile(path, failure);
        if (!bytes)
            return std::nullopt;
        result.left = bytes->size() < 2 ? QList<float>(count, 0.5f) : rawPeaks(*bytes, count);
        result.right = result.left;
        return result;
    }
    const auto decoded = decode(path, failure);
    if (!decoded)
        return std::nullopt;
    if (decoded->frames == 0 || decoded->channels == 0) {
        result.left = QList<float>(count, 0.0f);
        result.right = result.left;
        return result;
    }
    const auto channels = decoded->channelData();
    const qsizetype n = decoded->frames;
    result.isStereo = decoded->channels > 1;
    result.left = WaveformPeaks::channelPeaks(channels[0], n, count);
    result.leftSigned = WaveformPeaks::signedChannelPeaks(channels[0], n, count, 1.0f);
    if (result.isStereo) {
        result.right = WaveformPeaks::channelPeaks(channels[1], n, count);
        result.rightSigned = WaveformPeaks::signedChannelPeaks(channels[1], n, count, 1.0f);
    } else {
        result.right = result.left;
        result.rightSigned = result.leftSigned;
    }
    return result;
}

std::optional<QList<float>> WaveformGenerator::generateWaveform(const QString& path, int count,
                                                                WaveformFailure* failure)
{
    const QString key = WaveformCache::monoKey(path, count);
    if (auto hit = cache_.loadWaveform(key))
        return hit;
    auto values = computeWaveform(path, count, failure);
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

std::optional<QList<float>> WaveformGenerator::loadCachedWaveform(const QString& path, int count)
{
    return cache_.loadWaveform(WaveformCache::monoKey(path, count));
}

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
