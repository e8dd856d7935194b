#pragma once

#include "audio/io/AudioDecoder.h"

#include <QString>

#include <memory>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct FfmpegLibrary;

// m4a (AAC, ALAC) through FFmpeg. Decodes forwards only: a move backwards reopens the file, a
// move forwards decodes and drops the frames in between, so positions are sample-exact.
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
    bool openStream(AudioFileError* error);
    void closeStream();
    // Decodes the next frame into pending_; false at the end of the stream or on failure.
    bool decodeNext(AudioFileError* error, bool* ended);
    int64_t skip(int64_t frames, AudioFileError* error);
    int64_t failed();

    const FfmpegLibrary* ff_ = nullptr; // opened before any decoder is made
    QString path_;
    AudioFileSettings settings_;
    int64_t length_ = 0;
    int64_t position_ = 0; // frames delivered or skipped since the start

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    bool flushing_ = false;
    bool finished_ = false;

    std::vector<std::vector<float>> pending_; // decoded, not yet delivered
    int64_t pendingFrames_ = 0;
    int64_t pendingOffset_ = 0;
};
