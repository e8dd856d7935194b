/*
 * Reads sound files through a libsndfile handle, as float frames per channel or, for linear PCM,
 * as raw bytes. Both open() overloads lead to opened(), which checks the header and fills the
 * settings. position_ follows the handle, so that seek() can choose between skipping forwards and
 * reopening for Vorbis and Opus.
 */
#pragma once

#include "audio/io/AudioDecoder.h"

#include <QString>

#include <memory>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

// wav, aif/aiff, flac, ogg and mp3 through libsndfile.
class SndFileDecoder final : public AudioDecoder {
public:
    static std::unique_ptr<AudioDecoder> open(const QString& path, AudioFileError* error);
    // The file at path, already open as fd (which stays the caller's).
    static std::unique_ptr<AudioDecoder> open(const QString& path, int fd, AudioFileError* error);
    ~SndFileDecoder() override;

    AudioFileSettings settings() const override { return settings_; }
    int bytesPerFrame() const override { return bytesPerFrame_; }
    int64_t length() const override { return length_; }
    bool seek(int64_t frame, AudioFileError* error) override;
    int64_t read(float* const* channels, int64_t frames, AudioFileError* error) override;
    int64_t readRaw(char* out, int64_t frames, AudioFileError* error) override;

private:
    SndFileDecoder() = default;
    // Owns file from here on: when the format is refused, the half-built decoder's destructor
    // closes it.
    static std::unique_ptr<AudioDecoder> opened(const QString& path, sf_private_tag* file, const SF_INFO& info,
                                                AudioFileError* error);
    bool reopenAndSkipTo(int64_t frame);
    bool skipTo(int64_t frame);

    QString path_;
    sf_private_tag* file_ = nullptr;
    AudioFileSettings settings_;
    // 0 unless linear PCM; 16-bit stereo gives 16 / 8 * 2 = 4.
    int bytesPerFrame_ = 0;
    int64_t length_ = 0;
    int64_t position_ = 0;
    std::vector<float> interleaved_;
};
