// Library scan: for each size, a library of audio files in nested folders with a settings file
// and an analysis cache of its own. A first scan of it as a collection (cold analysis cache)
// analyses every file; then the folder is stored as the sample library, and the application's
// restart is timed in fresh processes, one after another: each restores the library and scans it
// with the analysis cache and pitch index read from disk. Beside each restart, in the same run,
// `find DIR -type f -printf '%T@ %s %p\n'` lists the same tree with every file's date and size.
// The restart is what a user waits for at every start; it is held against find, both as whole
// processes (from exec until the scan ended; find until it exited) and from the library
// manager's making. The growth from the smallest size to the largest is given for find too (its
// own CPU, as a waited-for child): the standard tool's growth on the same tree, for scale. Heap
// held per sample: the whole heap (small and mapped blocks) of the fresh process after the
// restart, above the same process before it had a library, the analysis cache, pitch index and
// settings included. Last, the analysis index that restart reads is read in this process, over
// and over, alternately by the program's own reader and by simdjson's on-demand API through the
// same field table, each checked to give the same records. First of all, the signals one
// measured file sends: a library's files analysed afresh, counting what the library tells its
// views (its batches of changes), what the samples' setters send on their way to the library,
// and what one sample that a view watches sends of its own.
//
//   bench_scan [file count ...]   (default: 20000 100000; CW_BENCH_KEEP=1 keeps the work folder;
//   CW_BENCH_WORK=DIR works there and reuses what an earlier run prepared, e.g. for a second run
//   beside a load)

#include "BenchSupport.h"
#include "SimdjsonIndexReader.h"

#include "analysis/AudioAnalyzer.h"
#include "library/manager/LibraryManager.h"
#include "model/analysis/AnalysisCache.h"
#include "model/analysis/AnalysisIndexReader.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench_scan {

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

// The same clock in every process.
double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
    manager.waveformPrecacher().cancel();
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
    const double ended = monotonicSeconds();
    const size_t heapAfter = heapInUse();
    const int count = int(library->samples().size());
    std::printf("%.4f %.4f %d %d %.0f %.6f\n", restart.wall, restart.cpu, count, analysedCount(library),
                (double(heapAfter) - double(heapBefore)) / std::max(count, 1), ended);
    std::fflush(stdout);
    stopPrecaching(*manager);
    manager->finishForQuit();
    return 0;
}

// Milliseconds of each read of the index, by reader, and whether the readers agree.
struct IndexReads {
    qsizetype entries = 0;
    qsizetype bytes = 0;
    int parts = 0;
    std::vector<double> inParts, onePass, simdjson, simdjsonReused;
    bool same = false;
};

struct Figures {
    int count = 0;
    Timing cold;
    std::vector<double> restartWhole, restartInside, restartCpu, find, findCpu, started;
    bool restartFromCache = true;
    double restartBytesPerSample = 0;
    IndexReads index;
};

// The entries in the text's order, a later one of a key in place of an earlier one, as the index
// text the program writes for them: equal texts, equal records.
QByteArray canonical(const std::vector<const AnalysisRecords*>& parts)
{
    AnalysisMap map;
    for (const AnalysisRecords* part : parts)
        for (qsizetype i = 0; i < part->size(); ++i)
            map.insert(part->keys.at(i), part->entry(i));
    return encodeAnalysisIndex(map);
}

bool readIndex(const QString& file, IndexReads& reads)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    reads.bytes = bytes.size();
    const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    bench::SimdjsonIndexReader reused;
    if (!reused.readPadded(padded))
        return false;
    const auto millisecondsOf = [](auto&& work) {
        QElapsedTimer clock;
        clock.start();
        const bool ok = work();
        return ok ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
    };
    constexpr int rounds = 9;
    for (int round = 0; round < rounds; ++round) {
        reads.inParts.push_back(millisecondsOf([&] {
            AnalysisIndexReader reader;
            const bool ok = reader.read(bytes) && !reader.recordsInParts().empty();
            reads.parts = reader.partsRead();
            return ok;
        }));
        reads.simdjson.push_back(millisecondsOf([&] { return bench::SimdjsonIndexReader().read(bytes).has_value(); }));
        reads.onePass.push_back(millisecondsOf([&] {
            AnalysisIndexReader reader;
            return reader.read(bytes, 1) && !reader.recordsInParts().empty();
        }));
        reads.simdjsonReused.push_back(millisecondsOf([&] { return reused.readPadded(padded).has_value(); }));
    }
    for (const auto* times : {&reads.inParts, &reads.onePass, &reads.simdjson, &reads.simdjsonReused})
        if (std::find(times->begin(), times->end(), -1.0) != times->end())
            return false;

    AnalysisIndexReader reader;
    reader.read(bytes);
    const AnalysisRecordParts own = reader.recordsInParts();
    const std::optional<AnalysisRecords> other = bench::SimdjsonIndexReader().read(bytes);
    std::vector<const AnalysisRecords*> ownParts;
    for (const AnalysisRecords& part : own)
        ownParts.push_back(&part);
    reads.entries = other->size();
    reads.same = canonical(ownParts) == canonical({&*other});
    return true;
}

// find over the tree as a whole process, its listing thrown away: wall seconds, and its own CPU
// seconds (every earlier child has been waited for, so the children's total grows by find's alone).
Timing runFind(const QString& root)
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    const double childrenCpu = bench::cpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-printf"),
                                        QStringLiteral("%T@ %s %p\n")});
    find.waitForFinished(-1);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            bench::cpuSeconds(RUSAGE_CHILDREN) - childrenCpu};
}

// The child process that prepares one size: the tree, its first scan as a collection (cold
// analysis cache) and the folder stored as the sample library. A process of its own, since the
// analysis cache is made once a process, for the support folder of that moment. Prints the cold
// scan's wall and CPU seconds.
int prepareChild(int count, const QString& work)
{
    const QString root = work + QStringLiteral("/Library");
    UserDefaults::setStoragePath(work + QStringLiteral("/settings.ini"));
    AppPaths::setApplicationSupportOverride(work + QStringLiteral("/support"));
    if (!bench::generateTree(root, count))
        return 1;
    Timing cold;
    {
        LibraryManager manager;
        auto library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
        cold = timed([&] { QCoro::waitFor(manager.scanLibrary(library, true)); });
        stopPrecaching(manager);
        manager.store().saveBookmark(root);
        manager.store().addSampleLibraryPath(root);
        manager.finishForQuit();
        UserDefaults::standard().sync();
    }
    // The cache writes its index half a second after its last analysis.
    runEventsFor(1500);
    std::printf("%.4f %.4f\n", cold.wall, cold.cpu);
    return 0;
}

bool measure(int count, const QString& work, const QString& self, Figures& f)
{
    f.count = count;
    const QString root = work + QStringLiteral("/Library");
    const QString settings = work + QStringLiteral("/settings.ini");
    const QString support = work + QStringLiteral("/support");
    if (!QFile::exists(settings)) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(self, {QStringLiteral("--prepare"), QString::number(count), work});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return false;
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).simplified().split(u' ');
        if (out.size() != 2)
            return false;
        f.cold = {out[0].toDouble(), out[1].toDouble()};
    }

    // Fresh processes, one after another, each followed by find over the same tree.
    constexpr int runs = 5;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const double started = monotonicSeconds();
        child.start(self, {QStringLiteral("--restart"), settings, support});
        if (!child.waitForFinished(-1))
            return false;
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).simplified().split(u' ');
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || out.size() < 6
            || out[2].toInt() != count) {
            std::fprintf(stderr, "restart %d did not restore the library: exit %d, \"%s\"\n", run + 1,
                         child.exitCode(), qPrintable(out.join(u' ')));
            return false;
        }
        f.restartInside.push_back(out[0].toDouble());
        f.restartCpu.push_back(out[1].toDouble());
        f.restartWhole.push_back(out[5].toDouble() - started);
        f.restartFromCache = f.restartFromCache && out[3].toInt() == count;
        f.restartBytesPerSample = std::max(f.restartBytesPerSample, out[4].toDouble());
        const Timing find = runFind(root);
        f.find.push_back(find.wall);
        f.findCpu.push_back(find.cpu);
        QProcess bare;
        const double launched = monotonicSeconds();
        bare.start(self, {QStringLiteral("--started")});
        if (bare.waitForFinished(-1) && bare.exitCode() == 0)
            f.started.push_back(QString::fromUtf8(bare.readAllStandardOutput()).trimmed().toDouble() - launched);
    }
    AppPaths::setApplicationSupportOverride(support);
    if (!readIndex(AppPaths::bundleSupport() + QStringLiteral("/AnalysisCache/index.json"), f.index)) {
        std::fprintf(stderr, "the analysis index of %d files could not be read by both readers\n", count);
        return false;
    }
    return true;
}

} // namespace

// Analyses `count` fresh files of one library and prints the signals sent for each.
bool countSignals(const QString& work, int count)
{
    const QString root = work + QStringLiteral("/signals");
    QDir(root).removeRecursively();
    QDir(work + QStringLiteral("/signals-cache")).removeRecursively();
    if (!bench::generateTree(root, count))
        return false;
    const auto library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
    QList<SamplePtr> samples;
    for (QDirIterator it(root, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        samples.append(Sample::create(it.next(), root));
        samples.constLast()->joinLibrary(library->treeSink());
    }
    library->setSamples(samples);
    AnalysisCache::Options options;
    options.cacheDirectory = work + QStringLiteral("/signals-cache");
    AudioAnalyzer analyzer(std::make_shared<AnalysisCache>(options), [](const QString&, const QString&) {});
    int batches = 0;
    int told = 0;
    QObject::connect(library.get(), &SampleLibrary::changed, [&](const LibraryChanges& changes) {
        ++batches;
        told += int(changes.samples.size());
    });
    QCoro::waitFor(analyzer.analyzeBatch(samples, library->collectionType(), 4));
    library->flushChanges();
    // Samples record into their library's log by a call, not a signal: the batches are all there is.
    std::printf("signals per analysed sample (%d files): %.2f batches from the library (%d samples told in %d "
                "batches)\n",
                count, double(batches) / count, told, batches);
    return told == count;
}

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--restart"))
        return restartChild(args[2], args[3]);
    // What starting this program costs before any work: loading it and its libraries, and the
    // application object.
    if (args.size() == 2 && args[1] == QLatin1String("--started")) {
        std::printf("%.6f\n", monotonicSeconds());
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("--prepare"))
        return prepareChild(args[2].toInt(), args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("--walk")) {
        LibraryManager manager;
        QList<SamplePtr> samples;
        const Timing walk = timed([&] { manager.scanner().scanDirectory(args[2], args[2], samples); });
        std::printf("walk of %lld files: %.3f s wall %.3f s CPU\n", qlonglong(samples.size()), walk.wall, walk.cpu);
        return 0;
    }

    QList<int> counts;
    for (int i = 1; i < args.size(); ++i)
        counts << args[i].toInt();
    if (counts.isEmpty())
        counts = {20000, 100000};

    QTemporaryDir temp;
    const QString workRoot = qEnvironmentVariableIsSet("CW_BENCH_WORK") ? qEnvironmentVariable("CW_BENCH_WORK") : temp.path();
    // For profiling a restart by hand: bench_scan --restart DIR/nN/settings.ini DIR/nN/support
    if (qEnvironmentVariableIsSet("CW_BENCH_KEEP")) {
        temp.setAutoRemove(false);
        std::printf("work folder kept: %s\n", qPrintable(temp.path()));
    }
    bench::printMachine();
    if (!countSignals(workRoot, 500)) {
        std::fprintf(stderr, "the count of signals per analysed sample failed\n");
        return 1;
    }
    QList<Figures> all;
    for (int count : counts) {
        Figures f;
        const QString work = workRoot + QString::asprintf("/n%d", count);
        if (!measure(count, work, args[0], f)) {
            std::fprintf(stderr, "benchmark of %d files failed\n", count);
            return 1;
        }
        const bench::Spread whole = bench::spreadOf(f.restartWhole);
        const bench::Spread inside = bench::spreadOf(f.restartInside);
        const bench::Spread cpu = bench::spreadOf(f.restartCpu);
        const bench::Spread find = bench::spreadOf(f.find);
        const bench::Spread findCpu = bench::spreadOf(f.findCpu);
        std::printf("%d files in %d folders, %d restarts (median, worst):\n", count, (count + 49) / 50,
                    int(f.find.size()));
        if (f.cold.wall > 0)
            std::printf("  cold collection scan:                 %8.3f s wall %8.3f s CPU\n", f.cold.wall, f.cold.cpu);
        else
            std::printf("  cold collection scan: prepared by an earlier run\n");
        std::printf("  restart, whole process (exec to scan end): %7.3f s, %7.3f s wall (%s from the cache)\n",
                    whole.median, whole.worst, f.restartFromCache ? "all" : "NOT all");
        const bench::Spread started = bench::spreadOf(f.started);
        std::printf("  of which this program's start (exec to its application object): %.3f s, %.3f s\n",
                    started.median, started.worst);
        std::printf("  restart, from the manager's making:    %7.3f s, %7.3f s wall; %7.3f s, %7.3f s CPU\n",
                    inside.median, inside.worst, cpu.median, cpu.worst);
        std::printf("  find DIR -type f -printf '%%T@ %%s %%p\\n':   %7.3f s, %7.3f s wall; %7.3f s, %7.3f s CPU\n",
                    find.median, find.worst, findCpu.median, findCpu.worst);
        std::printf("  restart / find: %.1fx whole process, %.1fx from the manager (medians; target 5x)\n",
                    whole.median / find.median, inside.median / find.median);
        std::printf("  heap held per sample after a restart: %.0f bytes (whole heap above the process without a "
                    "library: analysis cache, pitch index and settings included; largest of the runs; target 1 KB)\n",
                    f.restartBytesPerSample);
        const IndexReads& index = f.index;
        std::printf("  its analysis index, %lld entries (%.1f MB), read %d times by each reader in turn (median, "
                    "worst; the same records: %s):\n",
                    qlonglong(index.entries), double(index.bytes) / 1e6, int(index.inParts.size()),
                    index.same ? "yes" : "NO");
        const auto readsLine = [](const char* what, const std::vector<double>& times) {
            const bench::Spread spread = bench::spreadOf(times);
            std::printf("    %-62s %7.1f ms, %7.1f ms\n", what, spread.median, spread.worst);
        };
        readsLine(qPrintable(QStringLiteral("program's reader, %1 parts side by side (as at a start)").arg(index.parts)),
                  index.inParts);
        readsLine("program's reader, one pass", index.onePass);
        readsLine("simdjson on-demand, fresh parser, text copied with padding", index.simdjson);
        readsLine("simdjson on-demand, parser reused, padding at hand", index.simdjsonReused);
        std::fflush(stdout);
        all << f;
    }
    if (all.size() >= 2) {
        const Figures& small = all.first();
        const Figures& large = all.last();
        std::printf("%d / %d files (%.0fx the files): ", large.count, small.count,
                    double(large.count) / small.count);
        // A scan prepared by an earlier run was not timed in this one.
        if (large.cold.cpu > 0 && small.cold.cpu > 0)
            std::printf("cold %.1fx CPU, ", large.cold.cpu / small.cold.cpu);
        std::printf("restart %.1fx CPU, %.1fx wall; find %.1fx CPU, %.1fx wall (medians)\n",
                    bench::spreadOf(large.restartCpu).median / bench::spreadOf(small.restartCpu).median,
                    bench::spreadOf(large.restartWhole).median / bench::spreadOf(small.restartWhole).median,
                    bench::spreadOf(large.findCpu).median / bench::spreadOf(small.findCpu).median,
                    bench::spreadOf(large.find).median / bench::spreadOf(small.find).median);
    }
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_scan
