/*
 * Writes WAV and AIFF files through libsndfile into a pending file that takes its place at the
 * path only on commit. create checks the settings first and then opens the pending file and
 * libsndfile on its descriptor. write converts buffers block by block, while writeRaw passes
 * stored bytes through; a failed write in either sets failed_, which makes a later commit refuse.
 * commit closes libsndfile before it commits the pending file. A writer destroyed without a commit
 * discards its work.
 */
#include "audio/io/AudioFileWriter.h"

#include "platform/FileError.h"
#include "platform/PendingFile.h"

#include <QDir>
#include <QFileInfo>

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Small enough that the interleaved scratch stays below the allocator's mmap threshold: a
// writer per file then reuses freed heap memory instead of faulting in fresh pages.
constexpr uint32_t kWriterBlockFrames = 2048;

// Expects lower case, which both callers provide; 0 stands for an extension that cannot be
// written.
int containerOf(const QString& extension)
{
    if (extension == "wav")
        return SF_FORMAT_WAV;
    if (extension == "aif" || extension == "aiff")
        return SF_FORMAT_AIFF;
    return 0;
}

// On refusal the reason goes into why, which must not be null. A missing depth is accepted for
// float, but for integers it counts as 0 and is refused.
std::optional<int> subformatOf(const AudioFileSettings& s, int container, QString* why)
{
    if (s.isFloat) {
        if (s.bitDepth && *s.bitDepth != 32) {
            *why = "floating point needs 32 bits";
            return std::nullopt;
        }
        return SF_FORMAT_FLOAT;
    }
    switch (s.bitDepth.value_or(0)) {
    // WAV stores 8-bit samples unsigned and AIFF stores them signed.
    case 8: return container == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    case 16: return SF_FORMAT_PCM_16;
    case 24: return SF_FORMAT_PCM_24;
    case 32: return SF_FORMAT_PCM_32;
    default: break;
    }
    *why = QString("bit depth %1").arg(s.bitDepth.value_or(0));
    return std::nullopt;
}
// NaN has no integer value; silence is the least surprising stand-in.
void silenceNaNs(float* samples, size_t count)
{
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        // A NaN is the only value unordered with itself, so the comparison gives a mask of all
        // zeros for NaN lanes and all ones for the others. The AND then turns NaNs into 0 and
        // leaves the rest unchanged, infinities included.
        const __m128 v = _mm_loadu_ps(samples + i);
        _mm_storeu_ps(samples + i, _mm_and_ps(v, _mm_cmpord_ps(v, v)));
    }
#endif
    // Handles what the vector loop left over, or everything without SSE2. With 10 samples, the
    // vectors take 0 to 7 and this takes 8 and 9.
    for (; i < count; ++i)
        if (std::isnan(samples[i]))
            samples[i] = 0.0f;
}

// Frames [start, start + frames) of every channel, interleaved into out. Stereo goes four
// frames at a time.
void interleave(const PcmBuffer& buffer, uint32_t start, uint32_t frames, float* out)
{
    // The buffer must be deinterleaved, and out needs room for frames times channels samples.
    const int channels = buffer.channelCount();
    uint32_t f = 0;
#ifdef __SSE2__
    if (channels == 2) {
        const float* left = buffer.floatChannelData(0) + start;
        const float* right = buffer.floatChannelData(1) + start;
        for (; f + 4 <= frames; f += 4) {
            const __m128 l = _mm_loadu_ps(left + f);
            const __m128 r = _mm_loadu_ps(right + f);
            // The low halves give L0 R0 L1 R1 and the high halves L2 R2 L3 R3, together eight
            // floats in file order.
            _mm_storeu_ps(out + 2 * f, _mm_unpacklo_ps(l, r));
            _mm_storeu_ps(out + 2 * f + 4, _mm_unpackhi_ps(l, r));
        }
    }
#endif
    // Starts at f, which is still 0 unless the stereo loop ran, so this covers other channel
    // counts in full and the last zero to three stereo frames. Frame 5 of channel 1 in stereo
    // lands at index 11.
    for (int c = 0; c < channels; ++c) {
        const float* in = buffer.floatChannelData(c) + start;
        for (uint32_t g = f; g < frames; ++g)
            out[size_t(g) * size_t(channels) + size_t(c)] = in[g];
    }
}

} // namespace

bool AudioFileWriter::isWritableExtension(const QString& extension)
{
    return containerOf(extension.toLower()) != 0;
}

std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const QString& path, const AudioFileSettings& settings,
                                                         AudioFileError* error)
{
    // Buffers for this writer are deinterleaved float, the layout AudioFileReader produces.
    return create(path, settings, SampleFormat::float32, false, error);
}

// The settings are checked before the pending file is created, so a refused request does not touch
// the disk.
std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const QString& path, const AudioFileSettings& settings,
                                                         SampleFormat commonFormat, bool interleaved,
                                                         AudioFileError* error, PendingFile::Link link)
{
    const QFileInfo info(path);
    const int container = containerOf(info.suffix().toLower());
    if (container == 0) {
        setAudioFileError(error, AudioFileError::unsupportedFileType(path));
        return nullptr;
    }
    if (settings.formatId != AudioFormatId::linearPcm) {
        setAudioFileError(error, AudioFileError::invalidSettings("only linear PCM can be written"));
        return nullptr;
    }
    // The negated range test also catches NaN, for which every comparison is false. Fractions such
    // as 44100.5 are refused because libsndfile takes the rate as an int, and the upper limit
    // keeps the conversion within range.
    if (!(settings.sampleRate >= 1 && settings.sampleRate <= 1e7) || settings.sampleRate != std::floor(settings.sampleRate)) {
        setAudioFileError(error, AudioFileError::invalidSettings(QString("sample rate %1").arg(settings.sampleRate)));
        return nullptr;
    }
    QString why;
    const auto subformat = subformatOf(settings, container, &why);
    if (!subformat) {
        setAudioFileError(error, AudioFileError::invalidSettings(why));
        return nullptr;
    }
    // The rate has already been checked, so a refusal here is put down to the channel count.
    const auto processing = AudioFormat::make(commonFormat, settings.sampleRate, settings.channels, interleaved);
    if (!processing) {
        setAudioFileError(error, AudioFileError::invalidSettings(QString("%1 channels").arg(settings.channels)));
        return nullptr;
    }

    SF_INFO sfinfo{};
    sfinfo.samplerate = int(settings.sampleRate);
    sfinfo.channels = settings.channels;
    // The container's own byte order is left implicit: libsndfile refuses some explicit ones
    // (AIFF float) that it writes anyway.
    const bool bytesMatter = *subformat != SF_FORMAT_PCM_U8 && *subformat != SF_FORMAT_PCM_S8;
    // True when the request matches the container's native order: little-endian for WAV,
    // big-endian for AIFF. A big-endian WAV gives false and is asked for explicitly with
    // SF_ENDIAN_BIG.
    const bool containerOrder = settings.isBigEndian == (container == SF_FORMAT_AIFF);
    sfinfo.format = container | *subformat
        | (!bytesMatter || containerOrder ? SF_ENDIAN_FILE : settings.isBigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
    if (!sf_format_check(&sfinfo)) {
        setAudioFileError(error, AudioFileError::invalidSettings("this combination cannot be stored in the file type"));
        return nullptr;
    }

    std::unique_ptr<AudioFileWriter> writer(new AudioFileWriter(path, settings, *processing));
    // A float request may come without a depth, so 32 is filled in and the recorded settings
    // describe what is stored.
    if (!settings.isFloat)
        writer->settings_.bitDepth = settings.bitDepth;
    else
        writer->settings_.bitDepth = 32;
    // Created like any new file (0666 less the umask), not with a temporary file's 0600.
    writer->pending_.emplace(PendingFile::create(path, link));
    if (!writer->pending_->isOpen()) {
        setAudioFileError(error, AudioFileError::createFailed(path, writer->pending_->failure()));
        return nullptr;
    }
    // SF_FALSE leaves the descriptor with the pending file, which still needs it after sf_close.
    writer->file_ = sf_open_fd(writer->pending_->fd(), SFM_WRITE, &sfinfo, SF_FALSE);
    if (!writer->file_) {
        // With no handle to ask, sf_strerror(nullptr) gives the reason for the failed open.
        setAudioFileError(error, AudioFileError::createFailed(path, QString::fromUtf8(sf_strerror(nullptr))));
        writer->discard();
        return nullptr;
    }
    // Overs in integer files clip at full scale instead of wrapping around.
    sf_command(writer->file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return writer;
}

AudioFileWriter::AudioFileWriter(QString path, const AudioFileSettings& settings, const AudioFormat& processing)
    : path_(std::move(path)), settings_(settings), processingFormat_(processing)
{
}

AudioFileWriter::~AudioFileWriter()
{
    // Does nothing after a successful commit, which has already released both the handle and the
    // pending file.
    discard();
}

bool AudioFileWriter::write(const PcmBuffer& buffer, AudioFileError* error)
{
    if (!file_) {
        setAudioFileError(error, AudioFileError::writeFailed(path_, "the file is closed"));
        return false;
    }
    // Nothing has been written yet, so a mismatch does not set failed_ and the file can still be
    // continued and committed.
    if (buffer.format() != processingFormat_) {
        setAudioFileError(error, AudioFileError::bufferMismatch("its format differs from the writer's processing format"));
        return false;
    }
    const int channels = processingFormat_.channelCount();
    const bool integerFile = !settings_.isFloat;
    const uint32_t total = buffer.frameLength();
    // 5000 frames go out as blocks of 2048, 2048 and 904.
    for (uint32_t start = 0; start < total; start += kWriterBlockFrames) {
        const uint32_t n = std::min(kWriterBlockFrames, total - start);
        sf_count_t written;
        if (processingFormat_.isFloat()) {
            // Sized to this block exactly, because the copy and the NaN pass below take their
            // lengths from the vector's size.
            floatScratch_.resize(size_t(n) * size_t(channels));
            float* out = floatScratch_.data();
            // A single channel has the same layout either way, so it can be copied straight.
            if (processingFormat_.isInterleaved() || channels == 1) {
                std::memcpy(out, buffer.floatChannelData(0) + size_t(start) * size_t(channels),
                            sizeof(float) * floatScratch_.size());
            } else {
                interleave(buffer, start, n, out);
            }
            // Works on the scratch copy, so the caller's buffer is unchanged. Float files can hold
            // NaN and keep it.
            if (integerFile)
                silenceNaNs(out, floatScratch_.size());
            written = sf_writef_float(file_, out, n);
        } else {
            intScratch_.resize(size_t(n) * size_t(channels));
            int16_t* out = intScratch_.data();
            if (processingFormat_.isInterleaved()) {
                std::memcpy(out, buffer.int16ChannelData(0) + size_t(start) * size_t(channels),
                            sizeof(int16_t) * intScratch_.size());
            } else {
                for (int c = 0; c < channels; ++c) {
                    const int16_t* in = buffer.int16ChannelData(c) + start;
                    for (uint32_t f = 0; f < n; ++f)
                        out[size_t(f) * size_t(channels) + size_t(c)] = in[f];
                }
            }
            written = sf_writef_short(file_, out, n);
        }
        if (written != sf_count_t(n)) {
            failed_ = true;
            setAudioFileError(error, writeFailure());
            return false;
        }
        // Counted per block, so after a failure the total covers only the blocks written in full.
        framesWritten_ += n;
    }
    return true;
}

AudioFileError AudioFileWriter::writeFailure() const
{
    // Taken before anything else can change errno: a full disk is told by the number.
    const FileError cause = FileError::last();
    const QString detail = QString::fromUtf8(sf_strerror(file_));
    // The system error is attached only when libsndfile blames a system call; otherwise errno may
    // be left over from something unrelated. This needs the open handle, so it has to run before
    // sf_close.
    return sf_error(file_) == SF_ERR_SYSTEM ? AudioFileError::writeFailed(path_, cause, detail)
                                            : AudioFileError::writeFailed(path_, detail);
}

int AudioFileWriter::bytesPerFrame() const
{
    // 24-bit stereo gives 3 times 2, so 6 bytes.
    return (settings_.isFloat ? 4 : settings_.bitDepth.value_or(0) / 8) * processingFormat_.channelCount();
}

// The bytes must already have the file's depth, channel order and byte order, since neither
// conversion, clipping nor NaN handling applies here. Frames from AudioFileReader::readRaw fit
// only if both files store samples the same way.
bool AudioFileWriter::writeRaw(const char* frames, uint32_t count, AudioFileError* error)
{
    if (!file_) {
        setAudioFileError(error, AudioFileError::writeFailed(path_, "the file is closed"));
        return false;
    }
    const sf_count_t bytes = sf_count_t(count) * bytesPerFrame();
    if (sf_write_raw(file_, frames, bytes) != bytes) {
        failed_ = true;
        setAudioFileError(error, writeFailure());
        return false;
    }
    framesWritten_ += count;
    return true;
}

bool AudioFileWriter::commit(AudioFileError* error, const BeforeCommit& beforeCommit)
{
    // A repeated commit reports the outcome of the first one.
    if (!file_)
        return !failed_;
    // Closing lets libsndfile finish the header with the final sizes, so it must come before the
    // pending file is committed. It also happens after a failed write, to release the handle.
    const int closeResult = sf_close(file_);
    file_ = nullptr;
    const auto fail = [&](AudioFileError why) {
        discard();
        failed_ = true;
        setAudioFileError(error, std::move(why));
        return false;
    };
    if (failed_)
        return fail(AudioFileError::writeFailed(path_, QStringLiteral("an earlier write failed")));
    // The handle is gone by now, so the message is looked up from the returned number.
    if (closeResult != 0)
        return fail(AudioFileError::writeFailed(path_, QString::fromUtf8(sf_error_number(closeResult))));
    std::optional<QString> refusal;
    PendingFile::Commit how;
    how.sync = syncOnCommit_;
    // The callback can veto the finished file by returning a reason, which is kept in refusal
    // because the pending file only learns yes or no.
    const FileResult failed = pending_->commit(how, [&](const QString& complete) {
        if (beforeCommit)
            refusal = beforeCommit(complete);
        return !refusal;
    });
    // Looked at before the pending file's own result, so that the caller's reason is the one
    // reported.
    if (refusal)
        return fail(AudioFileError::writeFailed(path_, *refusal));
    if (failed)
        return fail(AudioFileError::writeFailed(path_, *failed));
    pending_.reset();
    return true;
}

void AudioFileWriter::discard()
{
    // libsndfile may still write to the descriptor while closing, so the handle goes before the
    // pending file that owns it. Calling this again is harmless.
    if (file_) {
        sf_close(file_);
        file_ = nullptr;
    }
    pending_.reset();
}
