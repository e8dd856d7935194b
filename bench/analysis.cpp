// Analysis throughput: generates a library of audio files and reports, in one run, cold
// analysis through analyzeBatch, the decode-only floor through our reader, "sox FILE -n stat"
// over the same files, and the cache-served pass after a restart. Ratios are given in CPU time
// too: wall-time ratios of parallel work hold only on idle cores.
//
//   bench_analysis [file count, default 2000] [folder to keep the library in]

#include "BenchSupport.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/io/AudioFileReader.h"
#include "model/library/Sample.h"
#include "model/rules/CollectionType.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace bench_analysis {

namespace {

// Writes a set of synthetic audio files and times several ways of reading them: plain decoding,
// analysis with an empty cache, analysis served from the cache, and an external tool. Each
// FileSpec serves first to write a file and later to find it again, so one vector feeds every
// pass. Passes return wall and CPU seconds, which run() turns into ratios. Order matters: the
// memory measurements come before the large passes because the peak never falls, a decode pass
// warms the page cache, and the last cold pass leaves the cache that the restart pass reads.
struct FileSpec {
    QString path;
    int format; // libsndfile major | subtype
    int rate;
    int channels;
    double seconds;
};

bool writeFile(const FileSpec& spec)
{
    SF_INFO info{};
    info.samplerate = spec.rate;
    info.channels = spec.channels;
    info.format = spec.format;
    SNDFILE* file = sf_open(QFile::encodeName(spec.path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // The fraction of a frame is dropped. One second at 44100 Hz gives 44100 frames, written as
    // five blocks of 8192 and a last one of 3140.
    const sf_count_t frames = sf_count_t(spec.seconds * spec.rate);
    const sf_count_t block = 8192;
    std::vector<float> data(size_t(block * spec.channels));
    // The phase lives outside the block loop so that the tone runs on without a jump where one
    // block meets the next.
    double phase = 0;
    const double step = 2 * M_PI * 220.0 / spec.rate;
    for (sf_count_t done = 0; done < frames; done += block) {
        const sf_count_t n = std::min(block, frames - done);
        for (sf_count_t i = 0; i < n; ++i) {
            // The level falls in a straight line from 0.5 at the first frame towards zero at the
            // last, so done + i must count from the start of the file, not of the block.
            const float value = float(0.5 * std::sin(phase) * (1.0 - double(done + i) / double(frames)));
            phase += step;
            for (int c = 0; c < spec.channels; ++c)
                data[size_t(i * spec.channels + c)] = value;
        }
        sf_writef_float(file, data.data(), n);
    }
    sf_close(file);
    return true;
}

// Processor time of the whole process (all threads), in seconds: other load on the machine
// stretches wall time but not this.
double cpuSeconds()
{
    // Child processes that are still running or were never waited for are not in this clock, which
    // is why soxLoop sums what runTool returns instead of calling this function.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Both values are in seconds. CPU time can exceed wall time: four threads busy for one second give
// wall 1 and cpu 4.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Peak resident memory since the last reset, in MB.
double peakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives the figure in kB after a six-character label; stod skips the blanks
        // before it and stops at the unit. A value of 204800 becomes 200 MB. Without such a line
        // the result is 0.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

QList<SamplePtr> samplesFor(const std::vector<FileSpec>& files, const QString& library)
{
    QList<SamplePtr> samples;
    for (const FileSpec& file : files)
        samples.append(Sample::create(file.path, library));
    return samples;
}

std::unique_ptr<AudioAnalyzer> makeAnalyzer(const QString& cacheDirectory)
{
    AnalysisCache::Options options;
    options.cacheDirectory = cacheDirectory;
    // The analyser needs a callback taking two strings; this one does nothing, so no work of its
    // own enters the timings.
    return std::make_unique<AudioAnalyzer>(std::make_shared<AnalysisCache>(options),
                                           [](const QString&, const QString&) {});
}

// Deletes the cache directory before building the analyser, so no result of an earlier pass can be
// served. The samples are also created anew and outside the timed span, which covers analyzeBatch
// alone.
Timing analyseCold(const std::vector<FileSpec>& files, const QString& library,
                   const QString& cacheDirectory, int inFlight)
{
    QDir(cacheDirectory).removeRecursively();
    auto analyzer = makeAnalyzer(cacheDirectory);
    QList<SamplePtr> samples = samplesFor(files, library);
    QElapsedTimer timer;
    const double cpuStart = cpuSeconds();
    timer.start();
    // Blocks here while running an event loop until the batch is finished, so the QCoreApplication
    // made in run() must already exist.
    QCoro::waitFor(analyzer->analyzeBatch(samples, CollectionType::builtIn(BuiltInModule::generic), inFlight));
    // Both clocks are read before the sleep below, which therefore adds nothing to the result.
    const Timing seconds{double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpuStart};
    // The index is written 0.5 s after the last change; let that happen before the analyser goes.
    QThread::msleep(1500);
    // A sample without a result is only reported; it still counts in the files per second and CPU
    // per file that run() prints.
    for (const SamplePtr& sample : samples) {
        if (!sample->isAnalyzed() || !sample->pitchAnalysis())
            std::fprintf(stderr, "not measured: %s\n", qPrintable(sample->url()));
    }
    return seconds;
}

// Opening the reader and creating the buffer are inside the timed span, so the floor includes the
// cost per file as well as the decoding. The samples read are thrown away.
Timing decodeOnly(const std::vector<FileSpec>& files)
{
    QElapsedTimer timer;
    const double cpuStart = cpuSeconds();
    timer.start();
    for (const FileSpec& file : files) {
        auto reader = AudioFileReader::open(file.path);
        auto buffer = PcmBuffer::create(reader->processingFormat(), 8192);
        // Ends at the file's length or at the first failed read, whichever comes first.
        while (reader->framePosition() < reader->length() && reader->read(*buffer)) {
        }
    }
    return {double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpuStart};
}

// Wall time, and the CPU time of the sox processes.
Timing soxLoop(const std::vector<FileSpec>& files)
{
    QElapsedTimer timer;
    timer.start();
    double cpu = 0;
    // A negative result from runTool counts as zero, so it cannot lower the sum.
    for (const FileSpec& file : files)
        cpu += std::max(0.0, bench::runTool(QStringLiteral("sox"), {file.path, QStringLiteral("-n"), QStringLiteral("stat")},
                                            false));
    return {double(timer.nsecsElapsed()) / 1e9, cpu};
}

// How much the process's peak memory grows while analysing one file of the given length. The
// peak only ever rises, so the shorter file goes first and both go before anything bigger.
double peakGrowthForOneFile(const QString& folder, double seconds)
{
    // The length becomes part of the name, long_1.wav or long_600.wav, so the two calls do not
    // reuse each other's file.
    const FileSpec spec{folder + QStringLiteral("/long_%1.wav").arg(seconds), SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                        48000, 2, seconds};
    if (!QFile::exists(spec.path))
        writeFile(spec);
    // Taken after the file is written, so that memory used for writing is not counted as growth.
    // For the second call this already includes the peak of the first, hence the result is only
    // what comes on top.
    const double before = peakRssMb();
    analyseCold({spec}, folder, folder + QStringLiteral("/cache_one"), 1);
    return peakRssMb() - before;
}

} // namespace

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 and is raised to 1, since count is a divisor below and
    // files.front() needs an entry.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    QTemporaryDir temp;
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    // Keep the run away from the user's own settings and caches.
    UserDefaults::setStoragePath(temp.path() + QStringLiteral("/settings.ini"));
    AppPaths::setApplicationSupportOverride(temp.path() + QStringLiteral("/support"));

    bench::printMachine();
    const QString library = root + QStringLiteral("/library");
    QDir().mkpath(library);
    // The fixed seed makes repeated runs draw the same lengths, so files found in a kept folder
    // match their specs.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> length(1.0, 10.0);
    const int formats[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                           SF_FORMAT_AIFF | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_24};
    // Runs parallel to formats: both are indexed by kind, so their entries must stay in the same
    // order.
    const char* extensions[] = {"wav", "wav", "aiff", "flac"};
    std::vector<FileSpec> files;
    double audioSeconds = 0;
    QElapsedTimer generation;
    generation.start();
    for (int i = 0; i < count; ++i) {
        const int kind = i % 4;
        // Format changes with each file, rate every four and channels every eight, so 16 files
        // cover all combinations. File 13 is f00013.wav: 24-bit WAV, 48000 Hz, stereo. The length
        // is drawn even when the file exists, which keeps the random sequence in step.
        FileSpec spec{library + QStringLiteral("/f%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(extensions[kind])),
                      formats[kind], (i / 4) % 2 ? 48000 : 44100, 1 + (i / 8) % 2, length(random)};
        if (!QFile::exists(spec.path) && !writeFile(spec)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(spec.path));
            return 1;
        }
        audioSeconds += spec.seconds;
        files.push_back(spec);
    }
    std::printf("library: %d files, %.0f s of audio (wav 16/24-bit, aiff, flac; mono and stereo), "
                "made in %.1f s\n", count, audioSeconds, double(generation.elapsed()) / 1000.0);

    const double shortPeak = peakGrowthForOneFile(root, 1.0);
    const double longPeak = peakGrowthForOneFile(root, 600.0);
    std::printf("peak RSS growth analysing one file: 1 s %.1f MB, then a 10-minute one %.1f MB more\n",
                shortPeak, longPeak);

    // Warm the page cache so that every pass reads from memory alike.
    decodeOnly(files);

    const Timing floor = decodeOnly(files);
    std::printf("decode only, one at a time: %.2f s wall, %.2f s CPU, %.3f ms CPU per file\n", floor.wall,
                floor.cpu, floor.cpu * 1000 / count);

    const QString cacheDirectory = root + QStringLiteral("/cache");
    const Timing single = analyseCold(files, library, cacheDirectory, 1);
    std::printf("cold analysis, 1 in flight: %.2f s wall, %.0f files/s, %.3f ms CPU per file "
                "(%.2fx the decode floor's CPU per file)\n",
                single.wall, count / single.wall, single.cpu * 1000 / count, single.cpu / floor.cpu);

    // The cache this pass leaves is what the restart below reads, so nothing may clear the
    // directory in between.
    const Timing cold = analyseCold(files, library, cacheDirectory, 4);
    // This is the peak of the whole process so far, earlier passes included.
    const double coldPeak = peakRssMb();
    std::printf("cold analysis, 4 in flight: %.2f s wall, %.0f files/s, process peak RSS %.1f MB "
                "(%.2fx the throughput of 1 in flight by wall time, which needs idle cores; CPU per file %.2fx "
                "that of 1 in flight)\n",
                cold.wall, count / cold.wall, coldPeak, single.wall / cold.wall, cold.cpu / single.cpu);

    // A restart: a new analyser and cache that know only index.json.
    {
        auto restarted = makeAnalyzer(cacheDirectory);
        // New sample objects are needed, as those of the cold passes already carry their analyses.
        QList<SamplePtr> samples = samplesFor(files, library);
        QElapsedTimer timer;
        const double cpuStart = cpuSeconds();
        timer.start();
        QCoro::waitFor(restarted->applyCachedAnalyses(samples, CollectionType::builtIn(BuiltInModule::generic)));
        const double served = double(timer.nsecsElapsed()) / 1e9;
        const double servedCpu = cpuSeconds() - cpuStart;
        // Printed beside the file count because the speed-up compares like with like only when
        // both are equal.
        int published = 0;
        for (const SamplePtr& sample : samples)
            published += sample->isAnalyzed() ? 1 : 0;
        std::printf("cache-served pass (index.json load included): %.3f s wall, %.3f s CPU for %d of %d files; "
                    "%.0fx faster than cold by wall time, %.0fx by CPU time\n",
                    served, servedCpu, published, count, cold.wall / served, cold.cpu / servedCpu);
    }

    if (!QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        const Timing sox = soxLoop(files);
        const bench::StartupCosts startup = bench::startupCosts(files.front().path);
        bench::printStartupCosts(startup);
        std::printf("sox FILE -n stat, one at a time: %.2f s wall, %.2f s CPU, %.3f ms CPU per file %s\n", sox.wall,
                    sox.cpu, sox.cpu * 1000 / count, qPrintable(bench::startupShare(startup, count, sox.cpu, false)));
        std::printf("  sox CPU / cold analysis CPU: %.1fx (1 in flight), %.1fx (4 in flight); by wall time %.1fx "
                    "and %.1fx\n",
                    sox.cpu / single.cpu, sox.cpu / cold.cpu, sox.wall / single.wall, sox.wall / cold.wall);
    } else {
        std::printf("sox not installed: no comparison\n");
    }
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_analysis
