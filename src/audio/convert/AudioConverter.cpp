#include "audio/convert/AudioConverter.h"

#include "audio/convert/ReadAhead.h"

#include "audio/cue/CarriedCuePoints.h"
#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "audio/io/AudioFileWriter.h"
#include "audio/io/AudioFormatConverter.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Frames per block fed through the format converter: large enough to amortise the calls,
// small enough to stay in cache.
constexpr uint32_t kConverterBlockFrames = 16384;

void fail(ConversionFailure* out, ConversionFailure failure)
{
    if (out)
        *out = std::move(failure);
}

// Whether the source's stored samples are already what the writer would store: integer PCM
// of 16 or 24 bits (their float values convert back exactly), in the same byte order, with
// the same rate and channels. Float files are left out: their writer also keeps a peak
// chunk that only a float write fills in.
bool storesSamplesAlike(const AudioFileReader& reader, const AudioFileWriter& writer)
{
    const AudioFileSettings& from = reader.fileSettings();
    const AudioFileSettings& to = writer.fileSettings();
    return from.formatId == AudioFormatId::linearPcm && to.formatId == AudioFormatId::linearPcm
        && !from.isFloat && !to.isFloat && from.bitDepth == to.bitDepth
        && (from.bitDepth == 16 || from.bitDepth == 24) && from.isBigEndian == to.isBigEndian
        && from.sampleRate == to.sampleRate && from.channels == to.channels
        && reader.bytesPerFrame() == writer.bytesPerFrame();
}

std::unique_ptr<AudioFileReader> openSource(const QString& source, ConversionFailure* failure)
{
    AudioFileError error;
    auto reader = AudioFileReader::open(source, &error);
    if (!reader)
        fail(failure, error);
    return reader;
}

// The buffer kept in slot when it has this format, else a new one put there.
PcmBuffer* reusableBuffer(std::unique_ptr<PcmBuffer>& slot, const AudioFormat& format)
{
    if (!slot || slot->format() != format)
        slot = PcmBuffer::create(format, kConverterBlockFrames);
    return slot.get();
}

} // namespace

QString describe(const ConversionFailure& failure)
{
    return std::visit([](const auto& e) { return QString(e.description()); }, failure);
}

std::optional<QString> AudioConverter::convert(const QString& source, const QString& destination,
                                               const ConversionTarget& target,
                                               bool allowTruncation, ConversionQuality quality,
                                               ConversionFailure* failure)
{
    std::lock_guard actor(actor_);
    const auto reader = openSource(source, failure);
    if (!reader)
        return std::nullopt;
    return convertOpened(*reader, source, destination, target, allowTruncation, quality, failure);
}

std::optional<QString> AudioConverter::convertToWav(const QString& source, const QString& destination,
                                                    ConversionFailure* failure)
{
    std::lock_guard actor(actor_);
    const auto reader = openSource(source, failure);
    if (!reader)
        return std::nullopt;
    const AudioFileSettings& own = reader->fileSettings();
    ConversionTarget target;
    target.sampleRate = own.sampleRate;
    target.channels = own.channels;
    target.isFloat = own.isFloat;
    const bool integerPcm = own.formatId == AudioFormatId::linearPcm && !own.isFloat && own.bitDepth;
    target.bitDepth = integerPcm ? *own.bitDepth : 16;
    return convertOpened(*reader, source, destination, target, false, ConversionQuality::fast, failure);
}

std::optional<QString> AudioConverter::convertOpened(AudioFileReader& reader, const QString& source,
                                                     const QString& destination, const ConversionTarget& target,
                                                     bool allowTruncation, ConversionQuality quality,
                                                     ConversionFailure* failure)
{
    AudioFileError fileError;
    const AudioFormat inputFormat = reader.processingFormat();
    const int64_t sourceFrames = reader.length();
    const double sourceDuration = double(sourceFrames) / inputFormat.sampleRate();

    double duration = sourceDuration;
    if (target.maxDuration) {
        if (allowTruncation) {
            duration = std::min(sourceDuration, *target.maxDuration);
        } else if (*target.maxDuration < sourceDuration) {
            fail(failure, ConversionError::tooLong(sourceDuration, *target.maxDuration));
            return std::nullopt;
        }
    }

    // Frame counts are 32-bit: longer sources (about a day at 44.1 kHz) are out of range.
    const double outputFramesExact = std::trunc(target.sampleRate * duration);
    if (sourceFrames > int64_t(std::numeric_limits<uint32_t>::max())
        || !(outputFramesExact <= double(std::numeric_limits<uint32_t>::max()))) {
        fail(failure, ConversionError::bufferCreationFailed());
        return std::nullopt;
    }
    const uint32_t outputFrames = uint32_t(outputFramesExact);

    const AudioFileSettings settings = AudioFileSettings::linearPcm(
        target.sampleRate, target.channels, target.isFloat ? 32 : target.bitDepth, target.isFloat);
    // A link at the destination is replaced, as a copy replaces it, never written through.
    auto writer = AudioFileWriter::create(destination, settings, SampleFormat::float32, false, &fileError,
                                          PendingFile::Link::replace);
    if (!writer) {
        fail(failure, fileError);
        return std::nullopt;
    }
    // A new file made from a source that stays: the commit hands it to the system without
    // waiting for the disk, as copies do.
    writer->setSyncOnCommit(false);
    // Until the commit, dropping the writer drops its half-written file.
    auto abandon = [&](ConversionFailure why) {
        writer.reset();
        fail(failure, std::move(why));
        return std::nullopt;
    };

    PcmBuffer* inputs[2] = {reusableBuffer(inputs_[0], inputFormat), reusableBuffer(inputs_[1], inputFormat)};
    if (!inputs[0] || !inputs[1])
        return abandon(ConversionError::bufferCreationFailed());
    // Written by the reading thread for its slot, read here only once next() has handed that
    // slot over.
    AudioFileError readErrors[2];

    // The output stops at outputFrames: that is where truncation takes effect.
    uint32_t written = 0;
    auto writeBlock = [&](PcmBuffer& block) {
        block.setFrameLength(std::min(block.frameLength(), outputFrames - written));
        if (block.frameLength() > 0 && !writer->write(block, &fileError))
            return false;
        written += block.frameLength();
        return true;
    };

    if (storesSamplesAlike(reader, *writer)) {
        // The file already holds the target's samples: they are copied as they are, which
        // is what reading them as float and writing them back would give.
        int64_t got[2] = {0, 0};
        for (std::vector<char>& block : rawBlocks_)
            block.resize(size_t(kConverterBlockFrames) * size_t(writer->bytesPerFrame()));
        uint32_t requested = 0;
        ReadAhead ahead([&](int slot) {
            const uint32_t frames = std::min(kConverterBlockFrames, outputFrames - requested);
            if (frames == 0)
                return ReadAhead::Fill::end;
            got[slot] = reader.readRaw(rawBlocks_[slot].data(), frames, &readErrors[slot]);
            if (got[slot] < 0)
                return ReadAhead::Fill::failed;
            requested += uint32_t(got[slot]);
            return got[slot] == 0 ? ReadAhead::Fill::end : ReadAhead::Fill::filled;
        });
        for (int slot = ahead.next(); slot >= 0; slot = ahead.next()) {
            if (!writer->writeRaw(rawBlocks_[slot].data(), uint32_t(got[slot]), &fileError))
                return abandon(fileError);
            written += uint32_t(got[slot]);
        }
        if (ahead.failed())
            return abandon(readErrors[ahead.lastSlot()]);
    } else if (inputFormat == writer->processingFormat()) {
        // Same rate and channel count: the frames go to the writer as they are read, and the
        // writer makes the file's sample format.
        ReadAhead ahead([&](int slot) {
            if (!reader.read(*inputs[slot], &readErrors[slot]))
                return ReadAhead::Fill::failed;
            return inputs[slot]->frameLength() > 0 ? ReadAhead::Fill::filled : ReadAhead::Fill::end;
        });
        while (written < outputFrames) {
            const int slot = ahead.next();
            if (slot < 0)
                break;
            if (!writeBlock(*inputs[slot]))
                return abandon(fileError);
        }
        if (ahead.failed())
            return abandon(readErrors[ahead.lastSlot()]);
    } else {
        const AudioFormatConverter::Quality wanted =
            quality == ConversionQuality::highQuality
                    && inputFormat.sampleRate() != writer->processingFormat().sampleRate()
                ? AudioFormatConverter::maxQuality
                : AudioFormatConverter::defaultQuality;
        // Designing the resampler's filter costs more than a short file's whole conversion:
        // the last one is kept and only cleared when the next file has the same formats.
        if (formatConverter_ && formatConverter_->inputFormat() == inputFormat
            && formatConverter_->outputFormat() == writer->processingFormat()
            && formatConverter_->quality() == wanted) {
            formatConverter_->reset();
        } else {
            formatConverter_ = AudioFormatConverter::create(inputFormat, writer->processingFormat());
            if (!formatConverter_)
                return abandon(ConversionError::converterCreationFailed());
            formatConverter_->setQuality(wanted);
        }
        AudioFormatConverter* converter = formatConverter_.get();
        PcmBuffer* output = reusableBuffer(output_, writer->processingFormat());
        if (!output)
            return abandon(ConversionError::bufferCreationFailed());

        std::optional<AudioFileError> readFailure;
        ReadAhead ahead([&](int slot) {
            if (!reader.read(*inputs[slot], &readErrors[slot]))
                return ReadAhead::Fill::failed;
            return inputs[slot]->frameLength() > 0 ? ReadAhead::Fill::filled : ReadAhead::Fill::end;
        });
        const AudioFormatConverter::InputBlock pull =
            [&](uint32_t, AudioFormatConverter::InputStatus& status) -> const PcmBuffer* {
            const int slot = ahead.next();
            if (slot < 0) {
                if (ahead.failed())
                    readFailure = readErrors[ahead.lastSlot()];
                status = AudioFormatConverter::InputStatus::endOfStream;
                return nullptr;
            }
            status = AudioFormatConverter::InputStatus::haveData;
            return inputs[slot];
        };
        while (written < outputFrames) {
            const auto status = converter->convert(*output, pull);
            if (readFailure)
                return abandon(*readFailure);
            if (status == AudioFormatConverter::OutputStatus::error)
                return abandon(ConversionError::conversionFailed());
            if (!writeBlock(*output))
                return abandon(fileError);
            if (status != AudioFormatConverter::OutputStatus::haveData)
                break;
        }
    }
    if (written == 0)
        return abandon(ConversionError::conversionFailed());

    // A sampler slices by the markers: they follow the audio to the new rate and length.
    QList<CuePoint> cues;
    if (QFileInfo(destination).suffix().toLower() == QLatin1String("wav")) {
        cues = CarriedCuePoints::converted(readCuePoints(source, std::nullopt, std::nullopt),
                                           target.sampleRate / inputFormat.sampleRate(), sourceFrames,
                                           written, duration < sourceDuration);
    }
    AudioFileWriter::BeforeCommit addCues;
    if (!cues.isEmpty()) {
        addCues = [&cues](const QString& complete) -> std::optional<QString> {
            if (const auto failed = appendCuePoints(cues, complete))
                return failed->description();
            return std::nullopt;
        };
    }
    if (!writer->commit(&fileError, addCues))
        return abandon(fileError);
    return destination;
}
