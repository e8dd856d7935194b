/*
 * Generates test signals from a Spec and writes them as audio files whose format follows the
 * path's extension. A Spec is first turned into one float vector per channel, and the write
 * overload taking such vectors then picks the route: raw bytes, libsndfile, or an intermediate WAV
 * that ffmpeg encodes to m4a. Failures come back as false, with a text in the optional error
 * string where the function takes one.
 */
#include "support/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

// Rounds to the nearest whole frame, so 0.5 s at 44100 Hz gives 22050 frames; fields not set here
// keep the defaults of Spec.
AudioFixtures::Spec AudioFixtures::Spec::seconds(double duration, double sampleRate, int channels)
{
    Spec spec;
    spec.sampleRate = sampleRate;
    spec.channels = channels;
    spec.frames = int64_t(std::llround(duration * sampleRate));
    return spec;
}

// Snaps a value to the grid of a signed integer format. At 16 bits full is 32768, so 1.0 scales to
// 32768 and is clamped to 32767, while -1.0 stays exact: the positive side has one step less.
float AudioFixtures::quantise(float value, int bitDepth)
{
    const double full = std::ldexp(1.0, bitDepth - 1);
    double q = std::nearbyint(double(value) * full);
    q = std::clamp(q, -full, full - 1);
    return float(q / full);
}

// One generator, seeded from the spec, serves all channels in turn, so noise repeats from run to
// run yet differs between channels.
std::vector<std::vector<float>> AudioFixtures::samples(const Spec& spec)
{
    const size_t frames = size_t(std::max<int64_t>(spec.frames, 0));
    std::vector<std::vector<float>> out(size_t(spec.channels), std::vector<float>(frames, 0.0f));
    std::mt19937 random(spec.seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<int64_t> clicks = spec.clickPositions;
    // Without given positions a click falls every quarter second: at 44100 Hz on frames 0, 11025,
    // 22050 and so on. The minimum step of 1 keeps the loop moving when the rate is below 4.
    if (spec.signal == Signal::click && clicks.empty())
        for (int64_t at = 0; at < spec.frames; at += std::max<int64_t>(1, int64_t(spec.sampleRate / 4)))
            clicks.push_back(at);

    for (int c = 0; c < spec.channels; ++c) {
        auto& channel = out[size_t(c)];
        switch (spec.signal) {
        case Signal::sine: {
            // Each channel gets its own multiple of the frequency, so swapped or mixed channels
            // show up: 440 Hz gives 440 in the first and 880 in the second.
            const double step = 2 * std::numbers::pi * spec.frequency * (c + 1) / spec.sampleRate;
            for (size_t f = 0; f < frames; ++f)
                channel[f] = float(spec.amplitude * std::sin(step * double(f)));
            break;
        }
        case Signal::silence: break;
        case Signal::click:
            // Every click falls linearly: with a length of 4 it takes 1, 0.75, 0.5 and 0.25 of the
            // amplitude. Parts outside the file are skipped, and where clicks overlap the later
            // one replaces the earlier.
            for (int64_t at : clicks)
                for (int i = 0; i < spec.clickLength; ++i)
                    if (at + i >= 0 && at + i < int64_t(frames))
                        channel[size_t(at + i)] = spec.amplitude * float(spec.clickLength - i) / float(spec.clickLength);
            break;
        case Signal::noise:
            for (size_t f = 0; f < frames; ++f)
                channel[f] = spec.amplitude * uniform(random);
            break;
        }
        if (!spec.isFloat)
            for (float& v : channel)
                v = quantise(v, spec.bitDepth);
    }
    return out;
}

bool AudioFixtures::write(const QString& path, const Spec& spec, QString* error)
{
    return write(path, samples(spec), spec, error);
}

// Creates missing parent folders first, and treats a short write as failure.
bool AudioFixtures::writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool AudioFixtures::ffmpegAvailable()
{
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty();
}

namespace {
// Returns false so that callers can report and leave in one statement.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool writeWithSndfile(const QString& path, const std::vector<std::vector<float>>& channels,
                      const AudioFixtures::Spec& spec, const QString& extension, QString* error)
{
    int major = 0;
    int sub = 0;
    if (extension == "wav" || extension == "aif" || extension == "aiff") {
        major = extension == "wav" ? SF_FORMAT_WAV : SF_FORMAT_AIFF;
        // Float takes precedence over the bit depth. A depth not listed, such as 12, leaves sub at
        // 0 and is refused below.
        if (spec.isFloat)
            sub = SF_FORMAT_FLOAT;
        else if (spec.bitDepth == 8)
            sub = extension == "wav" ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
        else if (spec.bitDepth == 16)
            sub = SF_FORMAT_PCM_16;
        else if (spec.bitDepth == 24)
            sub = SF_FORMAT_PCM_24;
        else if (spec.bitDepth == 32)
            sub = SF_FORMAT_PCM_32;
    } else if (extension == "flac") {
        major = SF_FORMAT_FLAC;
        // Depths other than 8 and 24 are stored as 16 bits, and isFloat has no effect here.
        sub = spec.bitDepth == 8 ? SF_FORMAT_PCM_S8 : spec.bitDepth == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16;
    } else if (extension == "ogg") {
        major = SF_FORMAT_OGG;
        sub = SF_FORMAT_VORBIS;
    } else if (extension == "mp3") {
        major = SF_FORMAT_MPEG;
        sub = SF_FORMAT_MPEG_LAYER_III;
    }
    if (major == 0 || sub == 0)
        return fail(error, "no fixture format for " + path);

    SF_INFO info{};
    info.samplerate = int(spec.sampleRate);
    info.channels = int(channels.size());
    info.format = major | sub;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return fail(error, QString("cannot create %1: %2").arg(path, sf_strerror(nullptr)));
    // Makes libsndfile clip out-of-range floats when converting to integers; otherwise they could
    // wrap round to the opposite sign.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const size_t frames = channels.empty() ? 0 : channels[0].size();
    // Frames are laid out channel by channel: in stereo, frame 3 occupies indexes 6 and 7. The
    // first channel sets the frame count, so no other may be shorter.
    std::vector<float> interleaved(frames * channels.size());
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[f * channels.size() + c] = channels[c][f];
    // In blocks: libvorbis fails on very large single writes.
    bool written = true;
    // 20000 frames go out as 8192, 8192 and 3616; the first short write ends the loop.
    for (size_t at = 0; written && at < frames; at += 8192) {
        const size_t n = std::min<size_t>(8192, frames - at);
        written = sf_writef_float(file, interleaved.data() + at * channels.size(), sf_count_t(n)) == sf_count_t(n);
    }
    // Closed even after a failed write, and its result counts because closing can still write
    // data.
    const int closed = sf_close(file);
    if (!written || closed != 0)
        return fail(error, "cannot write " + path);
    return true;
}
} // namespace

bool AudioFixtures::write(const QString& path, const std::vector<std::vector<float>>& channels, const Spec& spec,
                          QString* error)
{
    if (channels.empty())
        return fail(error, "no channels");
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString extension = QFileInfo(path).suffix().toLower();

    // Headerless 16-bit little-endian samples of the first channel only; the spec is not
    // consulted. A value of 0.5 becomes 16384, stored as the bytes 00 40.
    if (extension == "raw") {
        QByteArray bytes;
        bytes.reserve(qsizetype(channels[0].size() * 2));
        for (float v : channels[0]) {
            const auto s = int16_t(std::lrint(double(quantise(v, 16)) * 32768.0));
            bytes.append(char(s & 0xff));
            bytes.append(char((s >> 8) & 0xff));
        }
        return writeBytes(path, bytes) || fail(error, "cannot write " + path);
    }

    if (extension == "m4a") {
        if (!ffmpegAvailable())
            return fail(error, "ffmpeg is not installed");
        // Must outlive the ffmpeg run, since its destructor deletes the source file inside.
        QTemporaryDir temp;
        Spec pcm = spec;
        const bool alac = spec.codec == Codec::alac;
        pcm.isFloat = !alac;
        // ALAC gets a 24-bit source for depths above 16, otherwise 16; AAC is fed 32-bit float.
        pcm.bitDepth = alac ? (spec.bitDepth > 16 ? 24 : 16) : 32;
        const QString source = temp.filePath("source.wav");
        if (!writeWithSndfile(source, channels, pcm, "wav", error))
            return false;
        // ffmpeg must neither wait for input nor ask before overwriting, as nobody answers it
        // here.
        QStringList args{"-nostdin", "-v", "error", "-y", "-i", source};
        if (alac)
            args << "-c:a" << "alac" << "-sample_fmt" << (pcm.bitDepth > 16 ? "s32p" : "s16p");
        else
            args << "-c:a" << "aac" << "-b:a" << "192k";
        args << path;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", args);
        // Waits at most two minutes; a program that could not be started also ends up here as a
        // failure.
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
            return fail(error, "ffmpeg failed: " + QString::fromUtf8(ffmpeg.readAllStandardError()));
        return true;
    }

    return writeWithSndfile(path, channels, spec, extension, error);
}
