/*
 * Opens audio files through one of two decoders, FFmpeg for m4a and libsndfile for the rest, and
 * hands out their frames from a movable position. Both open functions vet the file and then pass
 * through withDecoder, which checks the format before a reader is built. After that, read and
 * readRaw share two positions: position_, where the caller wants to be, and decoderPosition_,
 * where the decoder really stands. The decoder is asked to seek only when the two differ, so
 * sequential reading never seeks.
 */
#include "audio/io/AudioFileReader.h"

#include "audio/io/AudioDecoder.h"
#include "audio/io/FfmpegDecoder.h"
#include "audio/io/SndFileDecoder.h"
#include "model/library/Sample.h"
#include "platform/RegularFile.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

const QSet<QString>& AudioFileReader::supportedExtensions()
{
    return Sample::decodableExtensions();
}

std::optional<bool> AudioFileReader::holdsWav(const QString& path)
{
    // Twelve bytes cover the header that matters: the tag in bytes 0 to 3, a size in 4 to 7 and
    // the form in 8 to 11. A shorter file fails the comparison and yields false, not an absent
    // value.
    const std::optional<QByteArray> head = RegularFile::read(path, nullptr, 12);
    if (!head)
        return std::nullopt;
    return (head->startsWith("RIFF") || head->startsWith("RF64")) && head->mid(8, 4) == "WAVE";
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const QString& path, AudioFileError* error)
{
    const QFileInfo info(path);
    // The order of the checks decides which error is reported: a missing file counts as missing
    // whatever its extension.
    if (!info.exists()) {
        setAudioFileError(error, AudioFileError::fileNotFound(path));
        return nullptr;
    }
    const QString extension = info.suffix().toLower();
    if (!supportedExtensions().contains(extension)) {
        setAudioFileError(error, AudioFileError::unsupportedFileType(path));
        return nullptr;
    }
    // Tested before the size, so that a folder named "x.wav" is reported as not being a regular
    // file instead of possibly as empty.
    if (!info.isFile()) {
        setAudioFileError(error, AudioFileError::invalidFile(path, "not a regular file"));
        return nullptr;
    }
    if (info.size() == 0) {
        setAudioFileError(error, AudioFileError::emptyFile(path));
        return nullptr;
    }
    return withDecoder(path, extension == "m4a" ? FfmpegDecoder::open(path, error) : SndFileDecoder::open(path, error),
                       error);
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const QString& path, const RegularFile& file,
                                                       AudioFileError* error)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!supportedExtensions().contains(extension)) {
        setAudioFileError(error, AudioFileError::unsupportedFileType(path));
        return nullptr;
    }
    // The size comes from the open file, so another file put at path does not affect this check.
    if (file.size() == 0) {
        setAudioFileError(error, AudioFileError::emptyFile(path));
        return nullptr;
    }
    return withDecoder(path,
                       extension == "m4a" ? FfmpegDecoder::open(path, error)
                                          : SndFileDecoder::open(path, file.fd(), error),
                       error);
}

std::unique_ptr<AudioFileReader> AudioFileReader::withDecoder(const QString& path,
                                                              std::unique_ptr<AudioDecoder> decoder,
                                                              AudioFileError* error)
{
    // The decoder's open function was given the same error pointer, so nothing is added here.
    if (!decoder)
        return nullptr;
    const AudioFileSettings settings = decoder->settings();
    // The constructor dereferences this same optional without looking, so a rate or channel count
    // that AudioFormat refuses must be turned away here.
    const auto format = AudioFormat::standard(settings.sampleRate, settings.channels);
    if (!format) {
        setAudioFileError(error, AudioFileError::invalidFile(path, "implausible format"));
        return nullptr;
    }
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader(path, std::move(decoder)));
    return reader;
}

// Members are initialised in the order the class declares them. decoder_ has to stay declared
// ahead of the members that query it, and they must use decoder_, because the parameter has been
// moved from.
AudioFileReader::AudioFileReader(QString path, std::unique_ptr<AudioDecoder> decoder)
    : path_(std::move(path))
    , decoder_(std::move(decoder))
    , processingFormat_(*AudioFormat::standard(decoder_->settings().sampleRate, decoder_->settings().channels))
    , settings_(decoder_->settings())
    , bytesPerFrame_(decoder_->bytesPerFrame())
    , length_(decoder_->length())
{
}

AudioFileReader::~AudioFileReader() = default;

void AudioFileReader::setFramePosition(int64_t frame)
{
    // Only the wanted position changes; the decoder's seek, and any failure of it, waits for the
    // next read.
    position_ = std::clamp<int64_t>(frame, 0, length_);
}

int64_t AudioFileReader::readRaw(char* out, uint32_t frames, AudioFileError* error)
{
    // out must have room for frames times bytesPerFrame() bytes. At the end of the file the result
    // is 0, which is not an error.
    const int64_t want = std::min<int64_t>(int64_t(frames), length_ - position_);
    if (want <= 0)
        return 0;
    if (decoderPosition_ != position_) {
        if (!decoder_->seek(position_, error))
            return -1;
        decoderPosition_ = position_;
    }
    const int64_t got = decoder_->readRaw(out, want, error);
    if (got < 0) {
        decoderPosition_ = -1; // unknown after a failure
        return -1;
    }
    decoderPosition_ += got;
    // At least one frame was due by length_, so getting none means the file is cut short.
    // Returning 0 would look like a normal end.
    if (got == 0) {
        setAudioFileError(error, AudioFileError::readFailed(path_, "the audio data ends early"));
        return -1;
    }
    position_ += got;
    return got;
}

bool AudioFileReader::read(PcmBuffer& buffer, AudioFileError* error)
{
    return read(buffer, buffer.frameCapacity(), error);
}

bool AudioFileReader::read(PcmBuffer& buffer, uint32_t frames, AudioFileError* error)
{
    if (buffer.format() != processingFormat_) {
        setAudioFileError(error, AudioFileError::bufferMismatch("its format differs from the file's processing format"));
        return false;
    }
    // With 1000 frames in the file, position 900, a capacity of 512 and 256 frames asked for, this
    // gives 100.
    const int64_t want = std::min<int64_t>({int64_t(frames), int64_t(buffer.frameCapacity()), length_ - position_});
    // Emptied before anything can fail, so a failed seek or decode does not leave old samples
    // looking like new ones.
    buffer.setFrameLength(0);
    if (want <= 0)
        return true;
    if (decoderPosition_ != position_) {
        if (!decoder_->seek(position_, error))
            return false;
        decoderPosition_ = position_;
    }
    std::vector<float*> channels(size_t(buffer.channelCount()));
    for (int c = 0; c < buffer.channelCount(); ++c)
        channels[size_t(c)] = buffer.floatChannelData(c);
    const int64_t got = decoder_->read(channels.data(), want, error);
    if (got < 0) {
        decoderPosition_ = -1; // unknown after a failure
        return false;
    }
    decoderPosition_ += got;
    if (got == 0) {
        // The file promised more frames than it holds.
        setAudioFileError(error, AudioFileError::readFailed(path_, "the audio data ends early"));
        return false;
    }
    // The decoder may deliver fewer frames than wanted and the read still succeeds, so callers
    // must go by the frame length.
    buffer.setFrameLength(uint32_t(got));
    position_ += got;
    return true;
}
