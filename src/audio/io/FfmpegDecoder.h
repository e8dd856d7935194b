#pragma once

#include "audio/io/AudioDecoder.h"

#include <QString>

#include <memory>

// m4a (AAC, ALAC) through FFmpeg.
class FfmpegDecoder final : public AudioDecoder {
public:
    static std::unique_ptr<AudioDecoder> open(const QString& path, AudioFileError* error);
    ~FfmpegDecoder() override;

    AudioFileSettings settings() const override { return settings_; }
    int bytesPerFrame() const override { return 0; }
    int64_t length() const override { return length_; }
    bool seek(int64_t frame, AudioFileError* error) override;
    int64_t read(float* const* channels, int64_t frames, AudioFileError* error) override;

private:
    FfmpegDecoder() = default;

    QString path_;
    AudioFileSettings settings_;
    int64_t length_ = 0;
};
