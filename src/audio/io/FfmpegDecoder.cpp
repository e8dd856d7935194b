#include "audio/io/FfmpegDecoder.h"

#include "audio/io/AudioFormat.h"

#include <QByteArray>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <mutex>
#include <cstring>

namespace {
QString ffmpegMessage(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

AudioFormatId formatIdOf(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_AAC: return AudioFormatId::mpeg4Aac;
    case AV_CODEC_ID_ALAC: return AudioFormatId::appleLossless;
    case AV_CODEC_ID_MP3: return AudioFormatId::mpegLayer3;
    case AV_CODEC_ID_FLAC: return AudioFormatId::flac;
    case AV_CODEC_ID_OPUS: return AudioFormatId::opus;
    default: return AudioFormatId::other;
    }
}

// Converts `count` samples of channel `c` of a decoded frame to float.
bool toFloat(const AVFrame* frame, int c, int channels, int count, float* out)
{
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t* base = planar ? frame->extended_data[c] : frame->extended_data[0];
    const int stride = planar ? 1 : channels;
    const int first = planar ? 0 : c;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT: {
        const auto* in = reinterpret_cast<const float*>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = in[i * stride];
        return true;
    }
    case AV_SAMPLE_FMT_DBL: {
        const auto* in = reinterpret_cast<const double*>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(in[i * stride]);
        return true;
    }
    case AV_SAMPLE_FMT_S16: {
        const auto* in = reinterpret_cast<const int16_t*>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(in[i * stride]) * (1.0f / 32768.0f);
        return true;
    }
    case AV_SAMPLE_FMT_S32: {
        const auto* in = reinterpret_cast<const int32_t*>(base) + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(double(in[i * stride]) * (1.0 / 2147483648.0));
        return true;
    }
    case AV_SAMPLE_FMT_U8: {
        const auto* in = base + first;
        for (int i = 0; i < count; ++i)
            out[i] = float(int(in[i * stride]) - 128) * (1.0f / 128.0f);
        return true;
    }
    default: return false;
    }
}
} // namespace

std::unique_ptr<AudioDecoder> FfmpegDecoder::open(const QString& path, AudioFileError* error)
{
    // Failures reach the caller as errors; FFmpeg's own console chatter would only confuse.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
    decoder->path_ = path;
    if (!decoder->openStream(error))
        return nullptr;

    const AVStream* stream = decoder->format_->streams[decoder->stream_];
    const AVCodecParameters* par = stream->codecpar;
    AudioFileSettings& s = decoder->settings_;
    s.formatId = formatIdOf(par->codec_id);
    s.sampleRate = par->sample_rate;
    s.channels = par->ch_layout.nb_channels;
    s.bitDepth.reset();
    s.isFloat = false;
    s.isBigEndian = false;
    s.isNonInterleaved = false;
    if (par->sample_rate <= 0 || s.channels < 1 || s.channels > AudioFormat::maxChannels) {
        setAudioFileError(error, AudioFileError::invalidFile(path, "implausible format"));
        return nullptr;
    }

    // The container's duration is the playable length: the edit list leaves out the encoder's
    // priming and padding, which the decoder drops as well.
    int64_t length = -1;
    if (stream->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
        length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, par->sample_rate});
    if (length < 0) {
        // No usable duration: count by decoding once.
        length = decoder->skip(INT64_MAX, error);
        if (length < 0)
            return nullptr;
        decoder->closeStream();
        if (!decoder->openStream(error))
            return nullptr;
    }
    decoder->length_ = length;
    return decoder;
}

FfmpegDecoder::~FfmpegDecoder()
{
    closeStream();
}

bool FfmpegDecoder::openStream(AudioFileError* error)
{
    // Only the local file, read as an MP4 container: a file named .m4a must not be able to make
    // FFmpeg fetch URLs or read other files (playlists, external data references).
    const AVInputFormat* mp4 = av_find_input_format("mov");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + path_.toUtf8();
    int rc = avformat_open_input(&format_, url.constData(), mp4, &options);
    av_dict_free(&options);
    if (rc < 0) {
        format_ = nullptr;
        setAudioFileError(error, AudioFileError::invalidFile(path_, ffmpegMessage(rc)));
        return false;
    }
    rc = avformat_find_stream_info(format_, nullptr);
    if (rc < 0) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, ffmpegMessage(rc)));
        closeStream();
        return false;
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, "no audio stream that can be decoded"));
        closeStream();
        return false;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != stream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    codec_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!codec_ || !packet_ || !frame_) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, "out of memory"));
        closeStream();
        return false;
    }
    rc = avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
    if (rc >= 0) {
        codec_->pkt_timebase = format_->streams[stream_]->time_base;
        codec_->thread_count = 1;
        rc = avcodec_open2(codec_, codec, nullptr);
    }
    if (rc < 0) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, ffmpegMessage(rc)));
        closeStream();
        return false;
    }
    position_ = 0;
    pendingFrames_ = pendingOffset_ = 0;
    flushing_ = finished_ = false;
    return true;
}

void FfmpegDecoder::closeStream()
{
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    if (format_)
        avformat_close_input(&format_);
    stream_ = -1;
}

bool FfmpegDecoder::decodeNext(AudioFileError* error, bool* ended)
{
    *ended = false;
    while (true) {
        int rc = avcodec_receive_frame(codec_, frame_);
        if (rc >= 0) {
            const int channels = settings_.channels;
            const int count = frame_->nb_samples;
            if (frame_->ch_layout.nb_channels != channels || frame_->sample_rate != int(settings_.sampleRate)) {
                av_frame_unref(frame_);
                setAudioFileError(error, AudioFileError::readFailed(path_, "the stream changes its format"));
                return false;
            }
            pending_.resize(size_t(channels));
            for (int c = 0; c < channels; ++c) {
                pending_[size_t(c)].resize(size_t(std::max(count, 0)));
                if (!toFloat(frame_, c, channels, count, pending_[size_t(c)].data())) {
                    av_frame_unref(frame_);
                    setAudioFileError(error, AudioFileError::readFailed(path_, "unsupported sample format"));
                    return false;
                }
            }
            av_frame_unref(frame_);
            pendingFrames_ = count;
            pendingOffset_ = 0;
            if (count > 0)
                return true;
            continue;
        }
        if (rc == AVERROR_EOF) {
            finished_ = true;
            *ended = true;
            return false;
        }
        if (rc != AVERROR(EAGAIN)) {
            setAudioFileError(error, AudioFileError::readFailed(path_, ffmpegMessage(rc)));
            return false;
        }
        if (flushing_) {
            *ended = true;
            return false;
        }
        // The decoder wants input.
        rc = av_read_frame(format_, packet_);
        if (rc == AVERROR_EOF) {
            flushing_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (rc < 0) {
            setAudioFileError(error, AudioFileError::readFailed(path_, ffmpegMessage(rc)));
            return false;
        }
        if (packet_->stream_index == stream_) {
            rc = avcodec_send_packet(codec_, packet_);
            // A damaged packet is dropped; the stream goes on with the next one.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_);
                setAudioFileError(error, AudioFileError::readFailed(path_, ffmpegMessage(rc)));
                return false;
            }
        }
        av_packet_unref(packet_);
    }
}

int64_t FfmpegDecoder::skip(int64_t frames, AudioFileError* error)
{
    int64_t done = 0;
    auto fail = [this] { return failed(); };
    while (done < frames) {
        if (pendingOffset_ >= pendingFrames_) {
            bool ended = false;
            if (!decodeNext(error, &ended)) {
                if (ended)
                    break;
                return fail();
            }
        }
        const int64_t n = std::min(frames - done, pendingFrames_ - pendingOffset_);
        pendingOffset_ += n;
        done += n;
    }
    position_ += done;
    return done;
}

int64_t FfmpegDecoder::failed()
{
    // Where the stream stands after a failure is unknown; the next seek starts it afresh.
    closeStream();
    position_ = INT64_MAX;
    return -1;
}

bool FfmpegDecoder::seek(int64_t frame, AudioFileError* error)
{
    if (frame < position_ || !format_) {
        closeStream();
        if (!openStream(error))
            return false;
    }
    const int64_t gap = frame - position_;
    if (gap > 0) {
        const int64_t skipped = skip(gap, error);
        if (skipped < 0)
            return false;
        if (skipped < gap) {
            setAudioFileError(error, AudioFileError::readFailed(path_, "the audio data ends early"));
            return false;
        }
    }
    return true;
}

int64_t FfmpegDecoder::read(float* const* channels, int64_t frames, AudioFileError* error)
{
    if (!format_) {
        setAudioFileError(error, AudioFileError::readFailed(path_, "the stream is closed"));
        return -1;
    }
    // Never past the playable length, whatever padding the decoder still gives.
    frames = std::min(frames, length_ - position_);
    int64_t done = 0;
    auto fail = [this] { return failed(); };
    while (done < frames) {
        if (pendingOffset_ >= pendingFrames_) {
            bool ended = false;
            if (!decodeNext(error, &ended)) {
                if (ended)
                    break;
                return fail();
            }
        }
        const int64_t n = std::min(frames - done, pendingFrames_ - pendingOffset_);
        for (int c = 0; c < settings_.channels; ++c)
            std::memcpy(channels[c] + done, pending_[size_t(c)].data() + pendingOffset_, sizeof(float) * size_t(n));
        pendingOffset_ += n;
        done += n;
    }
    position_ += done;
    return done;
}
