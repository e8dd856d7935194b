#include "audio/io/SndFileDecoder.h"

#include "audio/io/AudioFormat.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Small enough that the interleaved scratch stays below the allocator's mmap threshold: a
// reader per file then reuses freed heap memory instead of faulting in fresh pages.
constexpr int64_t kDecoderBlockFrames = 2048;

QString sndfileMessage(SNDFILE* file)
{
    return QString::fromUtf8(sf_strerror(file));
}

struct Coding {
    AudioFormatId id = AudioFormatId::other;
    int bits = 0; // of linear PCM
    bool isFloat = false;
};

Coding codingOf(int format)
{
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        return {AudioFormatId::flac};
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return {AudioFormatId::linearPcm, 8, false};
    case SF_FORMAT_PCM_16: return {AudioFormatId::linearPcm, 16, false};
    case SF_FORMAT_PCM_24: return {AudioFormatId::linearPcm, 24, false};
    case SF_FORMAT_PCM_32: return {AudioFormatId::linearPcm, 32, false};
    case SF_FORMAT_FLOAT: return {AudioFormatId::linearPcm, 32, true};
    case SF_FORMAT_DOUBLE: return {AudioFormatId::linearPcm, 64, true};
    case SF_FORMAT_VORBIS: return {AudioFormatId::vorbis};
    case SF_FORMAT_OPUS: return {AudioFormatId::opus};
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return {AudioFormatId::mpegLayer3};
    default: break;
    }
    return {};
}
// Frames [0, frames) of `in` to frames [at, at + frames) of each channel's array. Stereo, by far
// the commonest layout, goes four frames at a time.
void deinterleave(const float* in, float* const* channels, int64_t at, int64_t frames, int count)
{
    int64_t f = 0;
#ifdef __SSE2__
    if (count == 2) {
        float* left = channels[0] + at;
        float* right = channels[1] + at;
        for (; f + 4 <= frames; f += 4) {
            const __m128 a = _mm_loadu_ps(in + 2 * f);
            const __m128 b = _mm_loadu_ps(in + 2 * f + 4);
            _mm_storeu_ps(left + f, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(right + f, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    }
#endif
    for (; f < frames; ++f)
        for (int c = 0; c < count; ++c)
            channels[c][at + f] = in[f * count + c];
}
} // namespace

std::unique_ptr<AudioDecoder> SndFileDecoder::open(const QString& path, AudioFileError* error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    return opened(path, file, info, error);
}

std::unique_ptr<AudioDecoder> SndFileDecoder::open(const QString& path, int fd, AudioFileError* error)
{
    // A descriptor of its own, which libsndfile closes.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0 || ::lseek(own, 0, SEEK_SET) != 0) {
        if (own >= 0)
            ::close(own);
        return open(path, error);
    }
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(own, SFM_READ, &info, SF_TRUE);
    // Given no name, libsndfile cannot fall back on the name's extension (a bare MPEG stream
    // named .mp3): a file it does not recognise so is opened by its path, as it always was.
    if (!file)
        return open(path, error);
    return opened(path, file, info, error);
}

std::unique_ptr<AudioDecoder> SndFileDecoder::opened(const QString& path, SNDFILE* file, const SF_INFO& info,
                                                     AudioFileError* error)
{
    if (!file) {
        setAudioFileError(error, AudioFileError::invalidFile(path, sndfileMessage(nullptr)));
        return nullptr;
    }
    std::unique_ptr<SndFileDecoder> decoder(new SndFileDecoder);
    decoder->path_ = path;
    decoder->file_ = file;
    if (info.channels < 1 || info.channels > AudioFormat::maxChannels || info.samplerate <= 0 || info.frames < 0) {
        setAudioFileError(error, AudioFileError::invalidFile(path, "implausible format"));
        return nullptr;
    }
    // Streams of unknown length report the largest count there is; such a file is not usable here.
    if (info.frames == SF_COUNT_MAX) {
        setAudioFileError(error, AudioFileError::invalidFile(path, "unknown length"));
        return nullptr;
    }

    const Coding coding = codingOf(info.format);
    AudioFileSettings& s = decoder->settings_;
    s.formatId = coding.id;
    s.sampleRate = info.samplerate;
    s.channels = info.channels;
    s.isFloat = coding.isFloat;
    s.isNonInterleaved = false;
    if (coding.id == AudioFormatId::linearPcm) {
        s.bitDepth = coding.bits;
        decoder->bytesPerFrame_ = coding.bits / 8 * info.channels;
    } else {
        s.bitDepth.reset();
        decoder->bytesPerFrame_ = 0;
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (coding.id == AudioFormatId::linearPcm && coding.bits > 8) {
        // Samples whose bytes need swapping on this (little-endian) machine are stored big-endian.
        s.isBigEndian = sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
    } else {
        s.isBigEndian = major == SF_FORMAT_AIFF;
    }
    decoder->length_ = info.frames;
    return decoder;
}

SndFileDecoder::~SndFileDecoder()
{
    if (file_)
        sf_close(file_);
}

bool SndFileDecoder::seek(int64_t frame, AudioFileError* error)
{
    if (settings_.formatId == AudioFormatId::vorbis || settings_.formatId == AudioFormatId::opus) {
        // libsndfile's Ogg seek can land a little off the frame asked for; decoding forwards
        // is exact.
        if (frame >= position_ ? skipTo(frame) : reopenAndSkipTo(frame))
            return true;
        setAudioFileError(error, AudioFileError::readFailed(path_, "cannot reach the position"));
        return false;
    }
    if (sf_seek(file_, frame, SEEK_SET) < 0) {
        setAudioFileError(error, AudioFileError::readFailed(path_, sndfileMessage(file_)));
        return false;
    }
    position_ = frame;
    return true;
}

bool SndFileDecoder::reopenAndSkipTo(int64_t frame)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path_).constData(), SFM_READ, &info);
    if (!file)
        return false;
    if (info.channels != settings_.channels || info.frames != length_) {
        sf_close(file); // replaced by another file meanwhile
        return false;
    }
    sf_close(file_);
    file_ = file;
    position_ = 0;
    return skipTo(frame);
}

bool SndFileDecoder::skipTo(int64_t frame)
{
    interleaved_.resize(size_t(kDecoderBlockFrames) * size_t(settings_.channels));
    while (position_ < frame) {
        const sf_count_t got = sf_readf_float(file_, interleaved_.data(), std::min(kDecoderBlockFrames, frame - position_));
        if (got <= 0)
            return false;
        position_ += got;
    }
    return true;
}

int64_t SndFileDecoder::readRaw(char* out, int64_t frames, AudioFileError* error)
{
    if (settings_.formatId != AudioFormatId::linearPcm || bytesPerFrame_ <= 0)
        return AudioDecoder::readRaw(out, frames, error);
    const sf_count_t bytes = sf_read_raw(file_, out, frames * bytesPerFrame_);
    if (bytes < 0 || (bytes == 0 && sf_error(file_) != SF_ERR_NO_ERROR)) {
        setAudioFileError(error, AudioFileError::readFailed(path_, sndfileMessage(file_)));
        return -1;
    }
    const int64_t got = bytes / bytesPerFrame_;
    position_ += got;
    return got;
}

int64_t SndFileDecoder::read(float* const* channels, int64_t frames, AudioFileError* error)
{
    const int count = settings_.channels;
    int64_t done = 0;
    bool retried = false;
    while (done < frames) {
        const int64_t want = std::min(kDecoderBlockFrames, frames - done);
        sf_count_t got;
        if (count == 1) {
            got = sf_readf_float(file_, channels[0] + done, want);
        } else {
            interleaved_.resize(size_t(kDecoderBlockFrames) * size_t(count));
            got = sf_readf_float(file_, interleaved_.data(), want);
            deinterleave(interleaved_.data(), channels, done, std::max<sf_count_t>(got, 0), count);
        }
        if (got == 0 && done == 0 && !retried && position_ < length_ && settings_.formatId != AudioFormatId::linearPcm) {
            // libsndfile's seek in compressed streams can land past the data near the end of
            // the file; decoding from the start up to the position always gets there.
            retried = true;
            if (reopenAndSkipTo(position_))
                continue;
        }
        if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR)) {
            setAudioFileError(error, AudioFileError::readFailed(path_, sndfileMessage(file_)));
            return -1;
        }
        done += got;
        position_ += got;
        if (got < want)
            break;
    }
    return done;
}
