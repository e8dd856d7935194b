#pragma once

#include "audio/io/AudioFileError.h"
#include "audio/io/AudioFileSettings.h"
#include "audio/io/AudioFormat.h"
#include "audio/io/PcmBuffer.h"
#include "platform/PendingFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;

// Writes linear PCM (8, 16, 24 or 32-bit integer, or 32-bit float) to a WAV or AIFF file; the
// container follows the extension ("wav", "aif", "aiff"). Float samples beyond full scale are
// clipped, not wrapped, in integer files.
//
// The audio goes to a temporary file beside the destination, which replaces the destination
// only on commit(); a writer destroyed without it leaves nothing behind and an existing file
// untouched, so callers need no temporary file of their own.
class AudioFileWriter {
public:
    // Accepts buffers of 32-bit float, one array per channel.
    static std::unique_ptr<AudioFileWriter> create(const QString& path, const AudioFileSettings& settings,
                                                   AudioFileError* error = nullptr);
    // Accepts buffers in the given sample format and layout.
    static std::unique_ptr<AudioFileWriter> create(const QString& path, const AudioFileSettings& settings,
                                                   SampleFormat commonFormat, bool interleaved,
                                                   AudioFileError* error = nullptr,
                                                   PendingFile::Link link = PendingFile::Link::follow);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    static bool isWritableExtension(const QString& extension);

    const QString& path() const { return path_; }
    const AudioFileSettings& fileSettings() const { return settings_; }
    // The in-memory format write() takes.
    const AudioFormat& processingFormat() const { return processingFormat_; }
    int64_t length() const { return framesWritten_; }

    // Appends the buffer's frameLength() frames; its format must equal processingFormat().
    bool write(const PcmBuffer& buffer, AudioFileError* error = nullptr);
    // Appends frames exactly as the file stores them: linear PCM in the file's byte order,
    // bytesPerFrame() bytes each.
    bool writeRaw(const char* frames, uint32_t count, AudioFileError* error = nullptr);
    // Bytes per frame as stored in the file.
    int bytesPerFrame() const;

    // On by default: the file reaches the disk before it replaces anything, as a rewrite of the
    // user's own audio must. Outputs made from a source that stays may skip that wait; the
    // commit still hands every byte to the system and the rename stays atomic.
    void setSyncOnCommit(bool sync) { syncOnCommit_ = sync; }

    // Runs on the complete file before it takes the destination's name (adding chunks the
    // writer does not write itself); the reason on failure.
    using BeforeCommit = std::function<std::optional<QString>(const QString& completeFile)>;
    // Completes the file and puts it in place; once only. On failure nothing is left behind.
    bool commit(AudioFileError* error = nullptr, const BeforeCommit& beforeCommit = {});

private:
    AudioFileWriter(QString path, const AudioFileSettings& settings, const AudioFormat& processing);
    void discard();
    // The error of a write libsndfile refused, with the system's error when it was one.
    AudioFileError writeFailure() const;

    QString path_;
    AudioFileSettings settings_;
    AudioFormat processingFormat_;
    sf_private_tag* file_ = nullptr;
    std::optional<PendingFile> pending_;
    int64_t framesWritten_ = 0;
    bool failed_ = false;
    bool syncOnCommit_ = true;
    std::vector<float> floatScratch_;
    std::vector<int16_t> intScratch_;
};
