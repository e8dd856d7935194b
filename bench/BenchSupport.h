#pragma once

// Shared pieces of the benchmarks: synthetic source files, timing, and running the standard
// command-line tools they are compared with.

#include "audio/io/AudioFileReader.h"
#include "audio/io/AudioFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <sched.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace bench {

inline double milliseconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// The link this benchmark was started by, for starting it again: the benchmarks share one
// program and the link's name says which one runs (applicationFilePath() follows the link).
inline QString selfPath()
{
    return QFileInfo(QCoreApplication::arguments().constFirst()).absoluteFilePath();
}

// The cores this process may run on ("2-7") and the machine's load average: every benchmark
// prints them, since a figure means little without what else the machine was doing.
inline QString allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return QStringLiteral("?");
    QStringList ranges;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        ranges << (last == cpu ? QString::number(cpu) : QStringLiteral("%1-%2").arg(cpu).arg(last));
        cpu = last;
    }
    return ranges.join(u',');
}

inline QString loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return QString::fromStdString(one + " " + five + " " + fifteen);
}

inline void printMachine(const char* when = "at the start")
{
    std::printf("machine %s: cores %s of %d, load average %s\n", when, qPrintable(allowedCores()),
                QThread::idealThreadCount() > 0 ? int(sysconf(_SC_NPROCESSORS_ONLN)) : 0, qPrintable(loadAverage()));
    std::fflush(stdout);
}

// Median and worst of several passes: the best pass hides what a user meets on a busy machine.
struct Spread {
    double median = 0;
    double worst = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// An interaction's main-thread time against its target on an idle machine: a median within half
// a frame, no pass over a whole one.
inline const char* interactionVerdict(const Spread& spread)
{
    return spread.median < 8 && spread.worst < 16 ? "within target" : "over target";
}

// Runs the event loop until the condition holds; false at the time-out.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 600000)
{
    QElapsedTimer clock;
    clock.start();
    // Sleeps between events, as an application's event loop does: given a time limit,
    // processEvents() does not wait but spins, taking a core from the work being measured.
    // The timer wakes it to notice the time-out.
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// CPU seconds (user and system) of this process or of its finished children: on a shared,
// busy machine wall-clock time would measure the other load as much as the work.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// How often the calling thread has been taken off its core while it could have run.
inline long involuntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// CPU milliseconds of the calling thread: what the main thread itself spends, whatever else the
// shared machine is running.
inline double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Seconds on CLOCK_MONOTONIC, the clock `perf record -k CLOCK_MONOTONIC` stamps samples with.
inline double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What the machine does to a thread that reads memory beyond its core's cache, as a frame's
// rows and pixels do: `passes` passes of `slices` steps of a plain walk through 16 MB, each
// step `sliceMs` of this thread's CPU on a quiet core; the longest step of each pass. Where a
// virtual machine stops such a thread now and then, this says how long, beside a figure that
// may contain one.
struct MemoryWalk {
    Spread longest;
    Spread longestCpu;
};

inline volatile unsigned walkedTo = 0; // kept, so that the walk is not optimised away

inline MemoryWalk walkMemory(int slices, double sliceMs, int passes)
{
    std::vector<unsigned char> memory(size_t(16) << 20);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<unsigned char>(i);
    const size_t mask = memory.size() - 1;
    unsigned hash = 1;
    // Each read waits for the last: no prefetching hides where the walk goes.
    const auto walk = [&](long steps) {
        for (long i = 0; i < steps; ++i)
            hash = hash * 2654435761u + memory[(size_t(i) * 4096 + hash) & mask];
    };
    constexpr long tried = 100000;
    double fastest = 1e300;
    for (int i = 0; i < 5; ++i) {
        const double start = threadMilliseconds();
        walk(tried);
        fastest = std::min(fastest, threadMilliseconds() - start);
    }
    const long steps = std::max(1L, std::lround(double(tried) * sliceMs / std::max(fastest, 1e-6)));
    std::vector<double> longest;
    std::vector<double> longestCpu;
    for (int pass = 0; pass < passes; ++pass) {
        double wall = 0;
        double cpu = 0;
        for (int slice = 0; slice < slices; ++slice) {
            const double cpuStart = threadMilliseconds();
            const double start = monotonicSeconds();
            walk(steps);
            wall = std::max(wall, (monotonicSeconds() - start) * 1e3);
            cpu = std::max(cpu, threadMilliseconds() - cpuStart);
        }
        longest.push_back(wall);
        longestCpu.push_back(cpu);
    }
    walkedTo = hash;
    return {spreadOf(longest), spreadOf(longestCpu)};
}

// With CW_BENCH_TRACE set to a number of milliseconds, every timed pass at least that long is
// printed with its bounds on the monotonic clock, so that a profile can be cut to the slow ones.
inline void traceSince(const char* what, double start)
{
    static const double threshold =
        qEnvironmentVariableIsSet("CW_BENCH_TRACE") ? qEnvironmentVariable("CW_BENCH_TRACE").toDouble() : -1;
    if (threshold < 0)
        return;
    const double end = monotonicSeconds();
    if ((end - start) * 1e3 >= threshold)
        std::fprintf(stderr, "trace %s: %.6f,%.6f %.3f ms\n", what, start, end, (end - start) * 1e3);
}

// The longest stretch between turns of the event loop while it runs; each stretch is traced as a
// timed pass (see traceSince).
class StallProbe {
public:
    StallProbe()
    {
        ticker_.setInterval(0);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { note(); });
        tick_.start();
        tickStart_ = monotonicSeconds();
        ticker_.start();
    }
    double longest()
    {
        note();
        return longest_;
    }

private:
    void note()
    {
        longest_ = std::max(longest_, milliseconds(tick_));
        traceSince("pause", tickStart_);
        tick_.restart();
        tickStart_ = monotonicSeconds();
    }
    QTimer ticker_;
    QElapsedTimer tick_;
    double tickStart_ = 0;
    double longest_ = 0;
};

// What the machine itself costs: an idle event loop's longest stretch over `duration` ms,
// the best of five.
inline double idleStall(int duration)
{
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < duration)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        best = std::min(best, probe.longest());
    }
    return best;
}

inline double seconds(const std::function<void()>& work)
{
    const double start = cpuSeconds(RUSAGE_SELF);
    work();
    return cpuSeconds(RUSAGE_SELF) - start;
}

// Best of a few runs, to keep the figures steady on a shared machine.
inline double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, seconds(work));
    return best;
}

// Writes a file of `duration` seconds; sample(frame, channel) gives each value.
inline bool writeFile(const QString& path, double rate, int channels, int bits, double duration,
                      const std::function<float(int64_t, int)>& sample)
{
    AudioFileError error;
    auto writer = AudioFileWriter::create(path, AudioFileSettings::linearPcm(rate, channels, bits),
                                          &error);
    if (!writer) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(path), qPrintable(error.description()));
        return false;
    }
    const int64_t total = int64_t(std::llround(rate * duration));
    const uint32_t block = 65536;
    auto buffer = PcmBuffer::create(writer->processingFormat(), block);
    for (int64_t done = 0; done < total;) {
        const uint32_t n = uint32_t(std::min<int64_t>(block, total - done));
        for (int c = 0; c < channels; ++c) {
            float* data = buffer->floatChannelData(c);
            for (uint32_t i = 0; i < n; ++i)
                data[i] = sample(done + i, c);
        }
        buffer->setFrameLength(n);
        if (!writer->write(*buffer, &error))
            return false;
        done += n;
    }
    return writer->commit(&error);
}

// A broadband test signal: two tones and a little noise.
inline float musicLike(int64_t frame, int channel, double rate)
{
    const double t = double(frame) / rate;
    uint32_t x = uint32_t(frame * 2654435761u + uint32_t(channel) * 40503u);
    x ^= x >> 13;
    x *= 0x5bd1e995;
    x ^= x >> 15;
    const double noise = (double(x & 0xffff) / 65535.0 - 0.5) * 0.05;
    return float(0.4 * std::sin(2 * std::numbers::pi * 440 * t)
                 + 0.3 * std::sin(2 * std::numbers::pi * (1234.5 + 10 * channel) * t) + noise);
}

// A linear sweep from `from` to `to` Hz over `seconds`, for checking a rate conversion for
// aliasing: a converter that lets through what lies above the new Nyquist frequency folds it
// back down into the band, where a single sine below it would show nothing.
struct Sweep {
    double from = 20;
    double to = 20000;
    double seconds = 10;
    double amplitude = 0.5;

    double frequencyAt(double t) const { return from + (to - from) * t / seconds; }
    double valueAt(double t) const
    {
        return amplitude * std::sin(2 * std::numbers::pi * (from * t + (to - from) * t * t / (2 * seconds)));
    }
};

struct SweepCheck {
    double aliasDb = 0;   // level while the sweep is above the new Nyquist frequency
    double passbandDb = 0; // error against the ideal sweep while it is well below it
};

// Reads `path`, the sweep converted to that file's rate, and measures its first channel against
// the sweep's own level, in dB (more negative is better). The first and last 50 ms and the
// frequencies around the new Nyquist frequency (its filter's transition band) are left out.
inline SweepCheck checkSweep(const QString& path, const Sweep& sweep)
{
    auto reader = AudioFileReader::open(path);
    if (!reader)
        return {0, 0};
    auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(reader->length()));
    reader->read(*buffer);
    const float* data = buffer->floatChannelData(0);
    const double rate = reader->processingFormat().sampleRate();
    const double nyquist = rate / 2;
    const double level = sweep.amplitude * sweep.amplitude / 2;
    double alias = 0, error = 0;
    qint64 aliasCount = 0, passCount = 0;
    for (uint32_t i = 0; i < buffer->frameLength(); ++i) {
        const double t = double(i) / rate;
        if (t < 0.05 || t > sweep.seconds - 0.05)
            continue;
        const double f = sweep.frequencyAt(t);
        if (f > nyquist * 1.02) {
            alias += double(data[i]) * data[i];
            ++aliasCount;
        } else if (f < nyquist * 0.9) {
            const double e = data[i] - sweep.valueAt(t);
            error += e * e;
            ++passCount;
        }
    }
    const auto db = [&](double sum, qint64 n) { return n ? 10 * std::log10(std::max(sum / n, 1e-30) / level) : 0.0; };
    return {db(alias, aliasCount), db(error, passCount)};
}

// count short files, 50 to a folder, in Pack/Kit folders two levels down.
inline bool generateTree(const QString& root, int count)
{
    QDir().mkpath(root);
    const QString source = root + QStringLiteral("/../source.wav");
    if (!writeFile(source, 44100, 1, 16, 0.05, [](int64_t frame, int channel) { return musicLike(frame, channel, 44100); }))
        return false;
    for (int i = 0; i < count; ++i) {
        const int folder = i / 50;
        const QString dir = root + QString::asprintf("/Pack %02d/Kit %d", folder / 20, folder % 20);
        if (i % 50 == 0 && !QDir().mkpath(dir))
            return false;
        if (!QFile::copy(source, dir + QString::asprintf("/Hit %d.wav", i % 50)))
            return false;
    }
    return QFile::remove(source);
}

// CPU seconds of one run of a command, process start included; negative when it failed. Its
// error output is shown unless the tool reports there (sox stat).
inline double runTool(const QString& program, const QStringList& arguments, bool showErrors = true)
{
    const double start = cpuSeconds(RUSAGE_CHILDREN);
    QProcess process;
    if (showErrors)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    return ok ? cpuSeconds(RUSAGE_CHILDREN) - start : -1;
}

inline double bestToolRun(int runs, const QString& program, const QStringList& arguments)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, runTool(program, arguments));
    return best;
}

// What one run of a tool costs, on average: CPU seconds of the child and wall seconds.
struct ToolCost {
    double cpu = 0;
    double wall = 0;
};

inline ToolCost averageRun(const QString& program, const QStringList& arguments, int runs = 20)
{
    ToolCost total;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        total.cpu += std::max(0.0, runTool(program, arguments));
        total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return {total.cpu / runs, total.wall / runs};
}

// What a loop of sox runs pays before any work, once a run: the benchmark starting a program at
// all (`true`), sox's bare start-up (`sox -n -n trim 0 0`, no file) and sox opening a file and
// reading its header (`sox FILE -n trim 0 0`). Printed beside every ratio against a sox loop:
// our side converts in this process and pays none of it.
struct StartupCosts {
    ToolCost driver;
    ToolCost soxBare;
    ToolCost soxOpening;
};

inline StartupCosts startupCosts(const QString& file)
{
    const QString zero = QStringLiteral("0");
    return {averageRun(QStringLiteral("true"), {}),
            averageRun(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-n"), QStringLiteral("trim"), zero, zero}),
            averageRun(QStringLiteral("sox"), {file, QStringLiteral("-n"), QStringLiteral("trim"), zero, zero})};
}

inline void printStartupCosts(const StartupCosts& costs)
{
    std::printf("start-up per run: driver (`true`) %.2f ms CPU %.2f ms wall; sox bare (sox -n -n trim 0 0) %.2f ms "
                "CPU %.2f ms wall; sox opening a file (sox FILE -n trim 0 0) %.2f ms CPU %.2f ms wall\n",
                costs.driver.cpu * 1e3, costs.driver.wall * 1e3, costs.soxBare.cpu * 1e3, costs.soxBare.wall * 1e3,
                costs.soxOpening.cpu * 1e3, costs.soxOpening.wall * 1e3);
}

// "[start-ups in the sox loop: driver 2%, sox bare 31%]" for `runs` runs taking loopSeconds.
inline QString startupShare(const StartupCosts& costs, int runs, double loopSeconds, bool wallClock)
{
    const auto share = [&](const ToolCost& cost) {
        return loopSeconds > 0 ? 100 * (wallClock ? cost.wall : cost.cpu) * runs / loopSeconds : 0.0;
    };
    return QString::asprintf("[start-ups in the sox loop: driver %.0f%%, sox bare %.0f%%]", share(costs.driver),
                             share(costs.soxBare));
}

} // namespace bench
