#pragma once

#include "audio/io/AudioFileError.h"
#include "audio/io/AudioFileSettings.h"

#include <cstdint>

// One decoding library behind AudioFileReader.
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    virtual AudioFileSettings settings() const = 0;
    virtual int bytesPerFrame() const = 0;
    virtual int64_t length() const = 0;
    // Moves the next read to `frame` (0…length()).
    virtual bool seek(int64_t frame, AudioFileError* error) = 0;
    // Decodes up to `frames` frames into one float array per channel; returns the number of
    // frames decoded (0 at the end) or -1 on failure.
    virtual int64_t read(float* const* channels, int64_t frames, AudioFileError* error) = 0;
    // Copies up to `frames` frames of linear PCM as stored in the file (bytesPerFrame() each);
    // returns the number of frames copied or -1 on failure or for a coding without raw frames.
    virtual int64_t readRaw(char* /*out*/, int64_t /*frames*/, AudioFileError* error)
    {
        setAudioFileError(error, AudioFileError::bufferMismatch("the file has no raw PCM frames"));
        return -1;
    }
};
