/*
 * Decodes the audio stream of an MP4-family file through FFmpeg into one float array per channel.
 * open() opens the stream, records its settings and finds its length; read() and skip() then take
 * frames from pending_, which decodeNext() refills one decoded frame at a time. position_ counts
 * the frames taken since the stream was opened, and seek() relies on it to choose between decoding
 * forward and reopening the file. After a decoding failure the stream is closed, and read()
 * refuses until a seek() has opened it again.
 */
#include "audio/io/FfmpegDecoder.h"

#include "audio/io/AudioFormat.h"
#include "audio/io/FfmpegLibrary.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {
QString ffmpegMessage(const FfmpegLibrary& ff, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff.strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Only labels the settings: a codec not listed here is reported as `other`, and open() carries on
// with it.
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
bool toFloat(const FfmpegLibrary& ff, const AVFrame* frame, int c, int channels, int count, float* out)
{
    // Planar frames keep each channel in its own array, packed ones interleave them in array 0:
    // for stereo, channel 1 then reads samples 1, 3, 5. The switch uses the packed equivalent of
    // the format, so each case serves both layouts.
    const auto format = AVSampleFormat(frame->format);
    const bool planar = ff.sampleFmtIsPlanar(format);
    const uint8_t* base = planar ? frame->extended_data[c] : frame->extended_data[0];
    const int stride = planar ? 1 : channels;
    const int first = planar ? 0 : c;
    switch (ff.getPackedSampleFmt(format)) {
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
        // Unsigned 8-bit audio is centred on 128, so 0 becomes -1.0, 128 becomes 0 and 255 becomes
        // about 0.992.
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
    QString problem;
    const FfmpegLibrary* ff = FfmpegLibrary::get(&problem);
    if (!ff) {
        setAudioFileError(error, AudioFileError::readFailed(path, problem));
        return nullptr;
    }
    // From here on, an early return destroys the decoder, whose destructor closes whatever has
    // been opened.
    std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
    decoder->ff_ = ff;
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
    // Checked before the length is worked out, since the rate becomes a denominator there and
    // decodeNext() sizes its arrays by the channel count.
    if (par->sample_rate <= 0 || s.channels < 1 || s.channels > AudioFormat::maxChannels) {
        setAudioFileError(error, AudioFileError::invalidFile(path, "implausible format"));
        return nullptr;
    }

    // The container's duration is the playable length: the edit list leaves out the encoder's
    // priming and padding, which the decoder drops as well.
    int64_t length = -1;
    // Converts time-base units to sample frames: 2500 units of 1/1000 s at 48000 Hz give 120000
    // frames.
    if (stream->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
        length = ff->rescaleQ(stream->duration, stream->time_base, AVRational{1, par->sample_rate});
    if (length < 0) {
        // No usable duration: count by decoding once.
        length = decoder->skip(INT64_MAX, error);
        if (length < 0)
            return nullptr;
        // Counting has used up the stream, so it is opened again to start at frame 0. `stream` and
        // `par` point into the closed context and must not be used after this.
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

// Opens the file at its first frame and resets the position and pending samples. The previous
// stream must be closed first, because avformat_open_input() treats a non-null format_ as a
// context supplied by the caller. On failure everything opened so far is released and format_ is
// null.
bool FfmpegDecoder::openStream(AudioFileError* error)
{
    // Only the local file, read as an MP4 container: a file named .m4a must not be able to make
    // FFmpeg fetch URLs or read other files (playlists, external data references).
    const AVInputFormat* mp4 = ff_->findInputFormat("mov");
    AVDictionary* options = nullptr;
    ff_->dictSet(&options, "protocol_whitelist", "file", 0);
    // The explicit scheme keeps a path with a colon in it from being read as another protocol.
    const QByteArray url = "file:" + path_.toUtf8();
    int rc = ff_->formatOpenInput(&format_, url.constData(), mp4, &options);
    ff_->dictFree(&options);
    if (rc < 0) {
        format_ = nullptr;
        setAudioFileError(error, AudioFileError::invalidFile(path_, ffmpegMessage(*ff_, rc)));
        return false;
    }
    rc = ff_->formatFindStreamInfo(format_, nullptr);
    if (rc < 0) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, ffmpegMessage(*ff_, rc)));
        closeStream();
        return false;
    }
    const AVCodec* codec = nullptr;
    stream_ = ff_->findBestStream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, "no audio stream that can be decoded"));
        closeStream();
        return false;
    }
    // Lets the demuxer leave out packets of the other streams; decodeNext() still checks each
    // packet's stream index.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != stream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    codec_ = ff_->codecAllocContext(codec);
    packet_ = ff_->packetAlloc();
    frame_ = ff_->frameAlloc();
    if (!codec_ || !packet_ || !frame_) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, "out of memory"));
        closeStream();
        return false;
    }
    rc = ff_->codecParametersToContext(codec_, format_->streams[stream_]->codecpar);
    if (rc >= 0) {
        // The decoder needs the packets' time base to correct timestamps when it drops priming
        // samples.
        codec_->pkt_timebase = format_->streams[stream_]->time_base;
        codec_->thread_count = 1;
        rc = ff_->codecOpen(codec_, codec, nullptr);
    }
    if (rc < 0) {
        setAudioFileError(error, AudioFileError::invalidFile(path_, ffmpegMessage(*ff_, rc)));
        closeStream();
        return false;
    }
    position_ = 0;
    pendingFrames_ = pendingOffset_ = 0;
    flushing_ = finished_ = false;
    return true;
}

// Also cleans up a half-opened stream and may be called twice: FFmpeg's free functions accept null
// pointers and set the freed ones to null. The null format_ is what tells read() and seek() that
// no stream is open.
void FfmpegDecoder::closeStream()
{
    ff_->frameFree(&frame_);
    ff_->packetFree(&packet_);
    ff_->codecFreeContext(&codec_);
    if (format_)
        ff_->formatCloseInput(&format_);
    stream_ = -1;
}

// Replaces pending_ with the next decoded frame, so the caller must have used up the old one. It
// returns true with at least one sample frame, or false either with `ended` set at the end of the
// stream or with `error` filled in.
bool FfmpegDecoder::decodeNext(AudioFileError* error, bool* ended)
{
    *ended = false;
    while (true) {
        int rc = ff_->codecReceiveFrame(codec_, frame_);
        if (rc >= 0) {
            const int channels = settings_.channels;
            const int count = frame_->nb_samples;
            // settings_ is fixed in open(), and callers' arrays and the frame count rest on it, so
            // a change of rate or channel count in mid-stream is an error.
            if (frame_->ch_layout.nb_channels != channels || frame_->sample_rate != int(settings_.sampleRate)) {
                ff_->frameUnref(frame_);
                setAudioFileError(error, AudioFileError::readFailed(path_, "the stream changes its format"));
                return false;
            }
            pending_.resize(size_t(channels));
            for (int c = 0; c < channels; ++c) {
                pending_[size_t(c)].resize(size_t(std::max(count, 0)));
                if (!toFloat(*ff_, frame_, c, channels, count, pending_[size_t(c)].data())) {
                    ff_->frameUnref(frame_);
                    setAudioFileError(error, AudioFileError::readFailed(path_, "unsupported sample format"));
                    return false;
                }
            }
            ff_->frameUnref(frame_);
            pendingFrames_ = count;
            pendingOffset_ = 0;
            // A frame without samples is passed over, so that true always gives skip() and read()
            // something to take.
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
            setAudioFileError(error, AudioFileError::readFailed(path_, ffmpegMessage(*ff_, rc)));
            return false;
        }
        // All input has been sent by now, so a decoder that still asks for more has nothing left
        // to give.
        if (flushing_) {
            *ended = true;
            return false;
        }
        // The decoder wants input.
        rc = ff_->readFrame(format_, packet_);
        if (rc == AVERROR_EOF) {
            flushing_ = true;
            // A null packet starts draining: the decoder gives out the frames it still holds and
            // then reports the end of the file.
            ff_->codecSendPacket(codec_, nullptr);
            continue;
        }
        if (rc < 0) {
            setAudioFileError(error, AudioFileError::readFailed(path_, ffmpegMessage(*ff_, rc)));
            return false;
        }
        if (packet_->stream_index == stream_) {
            rc = ff_->codecSendPacket(codec_, packet_);
            // A damaged packet is dropped; the stream goes on with the next one.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                ff_->packetUnref(packet_);
                setAudioFileError(error, AudioFileError::readFailed(path_, ffmpegMessage(*ff_, rc)));
                return false;
            }
        }
        ff_->packetUnref(packet_);
    }
}

// Decodes and drops up to `frames` frames, returning how many there were, fewer at the end of the
// stream, or -1 on failure. Skipping 1500 over decoded frames of 1024 drops the first whole and
// 476 of the second, leaving its other 548 for the next read().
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

// Positions are reached by decoding, never by jumping in the file. From position 5000, a seek to
// 8000 skips 3000 frames, while one to 3000 reopens the file and skips 3000 from the start, so
// going back costs more the later the target.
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

// Returns the number of frames written to each channel array, 0 at the end, or -1 on failure, even
// if some frames were copied before it. With a length of 1000 and the position at 900, a request
// for 512 is cut to 100.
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
    // Moves on only after the loop succeeds; a failure has already set the position through
    // failed().
    position_ += done;
    return done;
}
