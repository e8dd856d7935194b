#pragma once

// Shared pieces of the benchmarks: synthetic source files, timing, and running the standard
// command-line tools they are compared with.

#include "audio/io/AudioFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace bench {

inline double milliseconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// The longest stretch between turns of the event loop while it runs.
class StallProbe {
public:
    StallProbe()
    {
        ticker_.setInterval(0);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { note(); });
        tick_.start();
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
        tick_.restart();
    }
    QTimer ticker_;
    QElapsedTimer tick_;
    double longest_ = 0;
};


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

// CPU seconds of one run of a command, process start included; negative when it failed.
inline double runTool(const QString& program, const QStringList& arguments)
{
    const double start = cpuSeconds(RUSAGE_CHILDREN);
    QProcess process;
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

// What one sox run costs before it does any work: `sox FILE -n trim 0 0` opens the file, reads
// its header and stops. Printed beside every loop of sox runs, it shows how much of the loop
// is sox starting rather than working. Per run: CPU seconds of the child and wall seconds.
struct ToolCost {
    double cpu = 0;
    double wall = 0;
};

inline ToolCost soxStartup(const QString& file, int runs = 20)
{
    ToolCost total;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        total.cpu += std::max(0.0, runTool(QStringLiteral("sox"), {file, QStringLiteral("-n"), QStringLiteral("trim"),
                                                                  QStringLiteral("0"), QStringLiteral("0")}));
        total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return {total.cpu / runs, total.wall / runs};
}

// "sox start-up alone, n runs: 1.23 s CPU (85% of the loop)"; loopSeconds on the same clock.
inline void printSoxStartup(const ToolCost& perRun, int runs, double loopSeconds, bool wallClock)
{
    const double startup = (wallClock ? perRun.wall : perRun.cpu) * runs;
    std::printf("  sox start-up alone (sox FILE -n trim 0 0), %d runs: %.3f s %s (%.0f%% of that sox loop)\n", runs,
                startup, wallClock ? "wall" : "CPU", loopSeconds > 0 ? 100 * startup / loopSeconds : 0.0);
}

} // namespace bench
