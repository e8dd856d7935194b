#include "audio/io/FfmpegDecoder.h"

std::unique_ptr<AudioDecoder> FfmpegDecoder::open(const QString& path, AudioFileError* error)
{
    setAudioFileError(error, AudioFileError::invalidFile(path, "m4a decoding is not available yet"));
    return nullptr;
}

FfmpegDecoder::~FfmpegDecoder() = default;

bool FfmpegDecoder::seek(int64_t, AudioFileError*)
{
    return false;
}

int64_t FfmpegDecoder::read(float* const*, int64_t, AudioFileError*)
{
    return -1;
}
