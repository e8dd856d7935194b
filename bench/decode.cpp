// Decoding throughput of AudioFileReader per format, next to sox and ffmpeg decoding the same
// files to 32-bit float in the same run.
//
//   bench_decode [--seconds N] [--runs N] [FILE...]
//
// Without files it makes one file per supported format (N seconds, default 60, stereo 44.1 kHz)
// in a temporary folder. Throughput is megabytes of decoded 32-bit float per second of CPU time
// (user + system, all threads; for the tools including their start-up), best of the runs, so
// that other load on the machine does not skew the comparison; a ratio above 1 means our
// reader is faster than the tool.

#include "audio/io/AudioFileReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sndfile.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

// POSIX leaves this declaration to the program. It has to stay at global scope: inside the
// namespace it would name a different variable and not link to the C library's.
extern char** environ;

namespace bench_decode {

namespace {

struct Input {
    // The format name for generated files, the bare file name for files given on the command line.
    QString label;
    QString path;
};

// Something like music: a few tones under a little noise.
std::vector<float> makeSignal(int64_t frames, int channels, double rate)
{
    std::vector<float> out(size_t(frames) * size_t(channels));
    // A fixed seed, so that every start of the program encodes the same signal and compressed
    // sizes and decoding work stay comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int64_t f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        for (int c = 0; c < channels; ++c) {
            // The peaks add up to at most 0.3 + 0.2 + 0.05 = 0.55, so the integer formats do not
            // clip. The first tone differs by channel (220 and 330 Hz in stereo) and the noise is
            // drawn for each sample, so the channels are not identical.
            const double v = 0.3 * std::sin(2 * std::numbers::pi * (220.0 + 110 * c) * t)
                + 0.2 * std::sin(2 * std::numbers::pi * 1234.5 * t) * std::sin(2 * std::numbers::pi * 0.5 * t);
            out[size_t(f) * size_t(channels) + size_t(c)] = float(v) + noise(random);
        }
    }
    return out;
}

// Returns true only if the file opened, every block was written in full and closing succeeded.
bool writeSndfile(const QString& path, int format, const std::vector<float>& interleaved, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(interleaved.size()) / channels;
    // In blocks: libvorbis fails on very large single writes.
    bool ok = true;
    // Counts are in frames, while the pointer moves in samples, hence the factor `channels`. 60 s
    // at 44.1 kHz are 2646000 frames: 322 full blocks and a last one of 8176.
    for (sf_count_t at = 0; ok && at < frames; at += 8192) {
        const sf_count_t n = std::min<sf_count_t>(8192, frames - at);
        ok = sf_writef_float(file, interleaved.data() + at * channels, n) == n;
    }
    // sf_close stands first so that the file is closed even after a failed write; with `ok` in
    // front, the short circuit would skip it.
    return sf_close(file) == 0 && ok;
}

double cpuSeconds(const rusage& usage)
{
    // Microseconds are added before dividing, so no carry is needed: 1.6 s user and 0.7 s system
    // give 1 + 1300000 / 1e6 = 2.3.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ownCpuSeconds()
{
    // RUSAGE_SELF covers all threads of this process but not its children, so the tools' time
    // never enters our own figure.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Runs a command with no input or output; its exit code, and its CPU time in `cpu`.
int run(const QStringList& args, double* cpu = nullptr)
{
    // Owns the encoded strings that argv points into. It is filled completely before any pointer
    // is taken and must live until the spawn call has returned.
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (auto& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With all three streams on /dev/null a tool can neither wait for the terminal nor write into
    // the table. Its error messages are lost too, so callers report failures themselves.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number directly instead of setting
    // errno. On failure there is no child to wait for, and `cpu` is left untouched.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child; getrusage with RUSAGE_CHILDREN would give the sum
    // over all children so far.
    wait4(pid, &status, 0, &usage);
    if (cpu)
        *cpu = cpuSeconds(usage);
    // A tool ended by a signal counts as a failure, with -1 like one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Encodes one signal into all formats and appends an entry for each file. libsndfile writes the
// first group; ffmpeg makes the m4a files from the 16-bit WAV, so that group has to come first.
// Stops at the first file that cannot be made.
bool generate(const QString& dir, double seconds, std::vector<Input>& inputs)
{
    const int rate = 44100;
    const int channels = 2;
    const int64_t frames = int64_t(seconds * rate);
    const auto signal = makeSignal(frames, channels, rate);
    std::printf("Generating %.0f s stereo 44.1 kHz files...\n", seconds);
    // Encoding takes a while, and without the flush the message would stay in the buffer when
    // stdout is not a terminal.
    std::fflush(stdout);
    const struct {
        const char* label;
        const char* name;
        int format;
    } sndfiles[] = {
        {"wav 16-bit", "pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"wav 24-bit", "pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"wav float", "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"aiff 16-bit", "pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"flac 16-bit", "pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"ogg vorbis", "vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"mp3", "layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& s : sndfiles) {
        const QString path = dir + "/" + s.name;
        if (!writeSndfile(path, s.format, signal, channels, rate)) {
            std::fprintf(stderr, "cannot write %s\n", s.name);
            return false;
        }
        inputs.push_back({s.label, path});
    }
    const QString source = dir + "/pcm16.wav";
    const struct {
        const char* label;
        const char* name;
        QStringList codec;
    } m4as[] = {
        {"m4a aac", "aac.m4a", {"-c:a", "aac", "-b:a", "256k"}},
        {"m4a alac", "alac.m4a", {"-c:a", "alac"}},
    };
    for (const auto& m : m4as) {
        const QString path = dir + "/" + m.name;
        // ffmpeg applies options to the file that follows them, so the codec options go after the
        // input and before the output path.
        if (run(QStringList{"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source} + m.codec + QStringList{path}) != 0) {
            std::fprintf(stderr, "ffmpeg cannot make %s\n", m.name);
            return false;
        }
        inputs.push_back({m.label, path});
    }
    return true;
}

// CPU seconds for one whole decode to float through our reader; empty on failure.
std::optional<double> decodeOurs(const QString& path, int64_t* floatBytes)
{
    // Started before open(), so that opening the file and setting up the decoder count for us as
    // they do for the tools.
    const double start = ownCpuSeconds();
    AudioFileError error;
    auto reader = AudioFileReader::open(path, &error);
    if (!reader) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return std::nullopt;
    }
    // One buffer is reused for the whole file, so memory use does not grow with its length.
    auto buffer = PcmBuffer::create(reader->processingFormat(), 65536);
    int64_t frames = 0;
    // Volatile, so that the compiler has to keep the reads of the decoded data.
    volatile float sink = 0;
    while (reader->read(*buffer, &error) && buffer->frameLength() > 0) {
        frames += buffer->frameLength();
        sink = sink + buffer->floatChannelData(0)[0];
    }
    // The loop ends both at the end of the file and on a failed read; only the error object tells
    // them apart.
    if (error.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return std::nullopt;
    }
    const double seconds = ownCpuSeconds() - start;
    *floatBytes = frames * reader->processingFormat().channelCount() * 4;
    return seconds;
}

// Any exit code but 0 gives an empty result, which ends up as n/a in the table.
std::optional<double> decodeTool(const QStringList& command)
{
    double cpu = 0;
    if (run(command, &cpu) != 0)
        return std::nullopt;
    return cpu;
}

// Keeps the smallest time: 0.31, 0.29 and 0.30 s give 0.29. One failed run makes the whole result
// empty and skips the remaining runs.
template <typename F>
std::optional<double> best(int runs, F&& once)
{
    std::optional<double> result;
    for (int i = 0; i < runs; ++i) {
        const auto t = once();
        if (!t)
            return std::nullopt;
        result = result ? std::min(*result, *t) : *t;
    }
    return result;
}

// `format` must hold exactly one conversion for a double, such as "%.0f" or "%.2fx".
QString cell(std::optional<double> value, const char* format)
{
    if (!value)
        return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

} // namespace

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 60;
    int runs = 5;
    std::vector<Input> inputs;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // An option without a value after it falls through to the last branch and is taken as a
        // file name. Text that is not a number converts to 0 and is raised to the minimum of 1,
        // here and for --runs.
        if (args[i] == "--seconds" && i + 1 < args.size())
            seconds = std::max(1.0, args[++i].toDouble());
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            inputs.push_back({QFileInfo(args[i]).fileName(), args[i]});
    }
    // Lives until the end of run(), since the generated files are read throughout the loop below.
    QTemporaryDir dir;
    if (inputs.empty() && !generate(dir.path(), seconds, inputs))
        return 1;
    // A missing tool only turns its columns into n/a; it does not fail the benchmark.
    const bool haveSox = !QStandardPaths::findExecutable("sox").isEmpty();
    const bool haveFfmpeg = !QStandardPaths::findExecutable("ffmpeg").isEmpty();

    std::printf("\n%-12s %9s %11s %11s %11s %9s %9s\n", "format", "MB float", "ours MB/s", "sox MB/s",
                "ffmpeg MB/s", "vs sox", "vs ffmpeg");
    bool ok = true;
    for (const Input& input : inputs) {
        int64_t floatBytes = 0;
        // Each successful run stores the same byte count, so it does not matter which run was the
        // fastest. A file we cannot read gets a short row and sets the exit code, and the other
        // files are still measured.
        const auto ours = best(runs, [&] { return decodeOurs(input.path, &floatBytes); });
        if (!ours) {
            std::printf("%-12s cannot be read\n", qPrintable(input.label));
            ok = false;
            continue;
        }
        // 60 s of 44.1 kHz stereo are 2646000 * 2 * 4 = 21168000 bytes, about 21.2 MB, whatever
        // the size of the encoded file.
        const double mb = double(floatBytes) / 1e6;
        const auto sox = haveSox ? best(runs, [&] { return decodeTool({"sox", input.path, "-t", "f32", "/dev/null"}); })
                                 : std::nullopt;
        const auto ffmpeg = haveFfmpeg ? best(runs, [&] {
            return decodeTool({"ffmpeg", "-nostdin", "-v", "error", "-i", input.path, "-f", "f32le", "-y", "/dev/null"});
        })
                                       : std::nullopt;
        // The tools' speed uses the byte count from our own decode, so both sides are measured
        // against the same amount of audio.
        auto rate = [mb](std::optional<double> s) { return s ? std::optional<double>(mb / *s) : std::nullopt; };
        // Tool time over our time: 0.25 s against 0.10 s gives 2.50x. `ours` has a value here
        // because the failed case has already left this iteration.
        auto ratio = [&](std::optional<double> s) { return s ? std::optional<double>(*s / *ours) : std::nullopt; };
        std::printf("%-12s %9.1f %11s %11s %11s %9s %9s\n", qPrintable(input.label), mb,
                    qPrintable(cell(rate(ours), "%.0f")), qPrintable(cell(rate(sox), "%.0f")),
                    qPrintable(cell(rate(ffmpeg), "%.0f")), qPrintable(cell(ratio(sox), "%.2fx")),
                    qPrintable(cell(ratio(ffmpeg), "%.2fx")));
        std::fflush(stdout);
    }
    std::printf("\nn/a: the tool cannot decode the format (or is not installed). Best of %d runs.\n", runs);
    // Only failures of our own reader, or of generating the files, give exit code 1; a tool that
    // fails does not.
    return ok ? 0 : 1;
}

} // namespace bench_decode
