// Library scan: generates libraries of audio files in nested folders and reports, in one run,
// a first scan of a collection (cold analysis cache), a scan of the same tree as a sample
// library with the cache warm, a restart (a fresh process, which restores the library and scans
// it with the analysis cache and pitch index read from disk), and `find DIR -type f` over the
// same tree. The restart is what a user waits for at every start; it is held against find.
// Heap held per sample: the whole heap (small and mapped blocks) of the fresh process after the
// restart, above the same process before it had a library, the analysis cache, pitch index and
// settings included; and, in the first process, around the warm scan.
//
//   bench_scan [file count ...]   (default: 1000 20000; CW_BENCH_KEEP=1 keeps the work folder)

#include "BenchSupport.h"

#include "library/manager/LibraryManager.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
Timing timed(Work&& work)
{
    QElapsedTimer clock;
    const double cpu = bench::cpuSeconds(RUSAGE_SELF);
    clock.start();
    work();
    return {double(clock.nsecsElapsed()) / 1e9, bench::cpuSeconds(RUSAGE_SELF) - cpu};
}

// Small blocks and the large ones the allocator maps on their own (lists of every sample).
size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitUntil(const std::function<bool()>& condition)
{
    // Sleeps between events: given a time limit, processEvents() spins instead, taking a core
    // from the scan being measured.
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Stops the pre-caching a scan started, so that its waveform work does not run beside the next
// measurement.
void stopPrecaching(LibraryManager& manager)
{
    if (const TaskHandlePtr task = manager.waveformPrecacheTask())
        task->cancel();
    waitUntil([&] { return !manager.isPrecachingWaveforms(); });
}

int analysedCount(const SampleLibraryPtr& library)
{
    int n = 0;
    for (const SamplePtr& sample : library->samples())
        n += sample->isAnalyzed() ? 1 : 0;
    return n;
}

// The child process of a restart: restores from the settings and waits for the scan.
int restartChild(const QString& settings, const QString& support)
{
    UserDefaults::setStoragePath(settings);
    AppPaths::setApplicationSupportOverride(support);
    const size_t heapBefore = heapInUse();
    std::unique_ptr<LibraryManager> manager;
    SampleLibraryPtr library;
    bool scanned = false;
    const Timing restart = timed([&] {
        manager = std::make_unique<LibraryManager>();
        if (manager->libraries().isEmpty())
            return;
        library = manager->libraries().first();
        QObject::connect(library.get(), &SampleLibrary::isScanningChanged, [&] {
            if (!library->isScanning())
                scanned = true;
        });
        waitUntil([&] { return scanned; });
    });
    if (!library) {
        std::printf("restart: nothing restored\n");
        return 1;
    }
    const size_t heapAfter = heapInUse();
    const int count = int(library->samples().size());
    std::printf("%.4f %.4f %d %d %.0f\n", restart.wall, restart.cpu, count, analysedCount(library),
                (double(heapAfter) - double(heapBefore)) / std::max(count, 1));
    stopPrecaching(*manager);
    return 0;
}

struct Range {
    double low = 0;
    double high = 0;
    void add(double value)
    {
        low = low > 0 ? std::min(low, value) : value;
        high = std::max(high, value);
    }
};

struct Figures {
    int count = 0;
    Timing cold, warm;
    Range restartWall, restartCpu, findWall;
    int warmFromCache = 0;
    bool restartFromCache = false;
    double bytesPerSample = 0;
    double restartBytesPerSample = 0;
};

bool measure(int count, const QString& work, const QString& self, Figures& f)
{
    f.count = count;
    const QString root = work + QStringLiteral("/Library");
    const QString settings = work + QStringLiteral("/settings.ini");
    UserDefaults::setStoragePath(settings);
    if (!bench::generateTree(root, count))
        return false;

    // First scan as a collection: detection, structure check, 4 analyses in flight, cold cache.
    {
        LibraryManager manager;
        auto library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
        f.cold = timed([&] { QCoro::waitFor(manager.scanLibrary(library, true)); });
        stopPrecaching(manager);
    }
    // The cold scan's index is written half a second after its last analysis; the warm scan is
    // measured apart from that write, as it would run on a later day.
    runEventsFor(1500);

    // The same tree as a sample library: cached results only, the rest in the background. It is
    // stored as the sample library for the restart below.
    {
        LibraryManager manager;
        manager.saveBookmark(root);
        manager.addSampleLibraryPath(root);
        auto library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
        library->setIsMasterLibrary(true);
        const size_t heapBefore = heapInUse();
        f.warm = timed([&] { QCoro::waitFor(manager.scanLibrary(library, false)); });
        f.warmFromCache = analysedCount(library);
        stopPrecaching(manager);
        waitUntil([&] { return !manager.backgroundAnalysisTask(); });
        f.bytesPerSample = (double(heapInUse()) - double(heapBefore)) / count;
        UserDefaults::standard().sync();
    }
    runEventsFor(1500); // the analysis cache writes its index half a second after the last change

    // Fresh processes, one after another; find over the same tree between them.
    constexpr int runs = 3;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(self, {QStringLiteral("--restart"), settings, AppPaths::applicationSupport()});
        if (!child.waitForFinished(-1))
            return false;
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
        if (child.exitCode() == 0 && out.size() >= 5 && out[2].toInt() == count) {
            f.restartWall.add(out[0].toDouble());
            f.restartCpu.add(out[1].toDouble());
            f.restartFromCache = out[3].toInt() == count;
            f.restartBytesPerSample = std::max(f.restartBytesPerSample, out[4].toDouble());
        }
        QElapsedTimer clock;
        clock.start();
        bench::runTool(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")});
        f.findWall.add(double(clock.nsecsElapsed()) / 1e9);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--restart"))
        return restartChild(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("--walk")) {
        LibraryManager manager;
        QList<SamplePtr> samples;
        const Timing walk = timed([&] { manager.scanDirectory(args[2], args[2], samples); });
        std::printf("walk of %lld files: %.3f s wall %.3f s CPU\n", qlonglong(samples.size()), walk.wall, walk.cpu);
        return 0;
    }

    QList<int> counts;
    for (int i = 1; i < args.size(); ++i)
        counts << args[i].toInt();
    if (counts.isEmpty())
        counts = {1000, 20000};

    QTemporaryDir temp;
    // For profiling a restart by hand: bench_scan --restart DIR/settings.ini DIR/support
    if (qEnvironmentVariableIsSet("CW_BENCH_KEEP")) {
        temp.setAutoRemove(false);
        std::printf("work folder kept: %s\n", qPrintable(temp.path()));
    }
    AppPaths::setApplicationSupportOverride(temp.path() + QStringLiteral("/support"));
    QList<Figures> all;
    for (int count : counts) {
        Figures f;
        const QString work = temp.path() + QString::asprintf("/n%d", count);
        if (!measure(count, work, args[0], f)) {
            std::fprintf(stderr, "benchmark of %d files failed\n", count);
            return 1;
        }
        std::printf("%d files in %d folders:\n", count, (count + 49) / 50);
        std::printf("  cold collection scan:            %8.3f s wall %8.3f s CPU\n", f.cold.wall, f.cold.cpu);
        std::printf("  warm sample-library scan:        %8.3f s wall %8.3f s CPU (%d of %d from the cache)\n",
                    f.warm.wall, f.warm.cpu, f.warmFromCache, count);
        if (f.restartWall.high > 0) {
            std::printf("  restart, restore and rescan:     %.3f-%.3f s wall %.3f-%.3f s CPU, 3 fresh processes "
                        "(%s from the cache)\n",
                        f.restartWall.low, f.restartWall.high, f.restartCpu.low, f.restartCpu.high,
                        f.restartFromCache ? "all" : "not all");
        } else {
            std::printf("  restart: nothing was restored\n");
        }
        std::printf("  find DIR -type f:                %.3f-%.3f s wall, 3 runs\n", f.findWall.low, f.findWall.high);
        std::printf("  warm scan / find:                %8.1fx wall (best find)\n", f.warm.wall / f.findWall.low);
        if (f.restartWall.high > 0)
            std::printf("  restart / find:                  %.1fx best against best, %.1fx worst against worst\n",
                        f.restartWall.low / f.findWall.low, f.restartWall.high / f.findWall.high);
        std::printf("  heap held per sample: %.0f bytes after a restart (whole heap above the process without "
                    "a library: analysis cache, pitch index and settings included, largest of the runs); "
                    "%.0f bytes around the warm scan\n",
                    f.restartBytesPerSample, f.bytesPerSample);
        all << f;
    }
    if (all.size() >= 2) {
        const Figures& small = all.first();
        const Figures& large = all.last();
        const double files = double(large.count) / small.count;
        std::printf("%d / %d files (%.0fx the files): cold %.1fx, warm %.1fx, restart %.1fx (CPU time)\n",
                    large.count, small.count, files, large.cold.cpu / small.cold.cpu,
                    large.warm.cpu / small.warm.cpu, large.restartCpu.low / small.restartCpu.low);
    }
    return 0;
}
