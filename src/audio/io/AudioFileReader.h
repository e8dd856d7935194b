#pragma once

#include "audio/io/AudioFileError.h"
#include "audio/io/AudioFileSettings.h"
#include "audio/io/AudioFormat.h"
#include "audio/io/PcmBuffer.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class AudioDecoder;
class RegularFile;

// Reads an audio file ("wav", "aif", "aiff", "flac", "ogg", "mp3", "m4a") as 32-bit float, one
// array per channel, at the file's own rate and channel count. One reader belongs to one thread
// at a time; separate readers may be used on separate threads at once.
class AudioFileReader {
public:
    static std::unique_ptr<AudioFileReader> open(const QString& path, AudioFileError* error = nullptr);
    // The file at path as it was opened (path names it in messages and gives its extension):
    // what is read is that file even if another is put at path meanwhile.
    static std::unique_ptr<AudioFileReader> open(const QString& path, const RegularFile& file,
                                                 AudioFileError* error = nullptr);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Lower-case extensions the reader opens.
    static const QSet<QString>& supportedExtensions();
    // Whether the file's first bytes are a WAV header (RIFF or RF64, form WAVE), whatever its
    // name says; absent when it cannot be read.
    static std::optional<bool> holdsWav(const QString& path);

    const QString& path() const { return path_; }
    // Float32, deinterleaved, at the file's rate and channel count.
    const AudioFormat& processingFormat() const { return processingFormat_; }
    const AudioFileSettings& fileSettings() const { return settings_; }
    // Bytes per frame of the stored samples; 0 for compressed codings.
    int bytesPerFrame() const { return bytesPerFrame_; }
    // Frames of audio in the file (for m4a without the encoder's priming and padding).
    int64_t length() const { return length_; }

    int64_t framePosition() const { return position_; }
    // Clamped to 0…length().
    void setFramePosition(int64_t frame);

    // Reads up to the buffer's capacity (or `frames`, if smaller) from the current position into
    // the buffer, whose format must equal processingFormat(). The buffer's frame length becomes
    // the number of frames read (0 at the end of the file) and the position moves past them.
    bool read(PcmBuffer& buffer, AudioFileError* error = nullptr);
    bool read(PcmBuffer& buffer, uint32_t frames, AudioFileError* error = nullptr);
    // Up to `frames` frames from the current position exactly as stored (linear PCM in the file's
    // byte order, bytesPerFrame() each), for copying samples that need no conversion. Returns
    // the frames copied (0 at the end of the file), or -1 on failure or for other codings.
    int64_t readRaw(char* out, uint32_t frames, AudioFileError* error = nullptr);

private:
    AudioFileReader(QString path, std::unique_ptr<AudioDecoder> decoder);
    static std::unique_ptr<AudioFileReader> withDecoder(const QString& path, std::unique_ptr<AudioDecoder> decoder,
                                                        AudioFileError* error);

    QString path_;
    std::unique_ptr<AudioDecoder> decoder_;
    AudioFormat processingFormat_;
    AudioFileSettings settings_;
    int bytesPerFrame_ = 0;
    int64_t length_ = 0;
    int64_t position_ = 0;
    int64_t decoderPosition_ = 0;
};
