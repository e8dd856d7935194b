// The inspector column offscreen.
//
// Switching: an analysed library of 20,000 real files (scanned, analysed and pre-cached as the
// application leaves it), shown in the window's inspector column. Above 500 files, 500 are
// analysed and pre-cached for real, every other file is a hard link to one of them (same date and
// size) whose analysis and waveform are copied from it into the caches, and the library is then
// scanned as at a restart: the same library in memory and in the caches, without hours of
// analysing one file a hundred thousand times; the inspected sample moves
// through 1,000 of them spread over the library (then again with every sample tagged, while
// edits of records are written in the background). For each switch: the main thread's time until
// the new sample's inspector is settled and painted (header, player with its cached waveform,
// details rows, metadata record loaded from the store), and the longest stretch the main thread
// was held. Target: a switch under one frame (16 ms). Then the CPU time of one background
// write-out of every record after an edit, which competes with the switches for the cores, and
// the longest a settings read made meanwhile on another thread took.
//
// Scanning: a library of N samples shown in the library inspector while its analysis lands one
// sample per turn of the event loop, as a scan's results arrive. The figure is the inspector's
// own CPU time (the same scan without an inspector subtracted), per sample: constant per sample
// means the inspector's work is linear in the library's size.
//
//   bench_inspector [library size] [switch count] [scan sizes ...]   (default: 20000 1000 2000 20000)

#include "BenchSupport.h"
#include "OffscreenViews.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/manager/LibraryManager.h"
#include "library/services/WaveformPrecacher.h"
#include "model/metadata/MetadataStore.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"
#include "views/inspector/InspectorView.h"
#include "views/inspector/library/LibraryInspector.h"
#include "views/inspector/library/LibraryInspectorState.h"
#include "views/inspector/metadata/MetadataEditorState.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "library/editing/MetadataStoreExecutor.h"
#include "views/inspector/sample/SampleDetailsTabView.h"
#include "views/inspector/sample/SampleInspector.h"
#include "views/main/ContentViewState.h"
#include "views/main/state/ScreenArguments.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <unistd.h>

namespace bench_inspector {

namespace {

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size())))];
}

bool settle(LibraryManager& manager)
{
    return bench::waitFor([&] {
        return !manager.isPrecachingWaveforms() && !manager.waveformPrecacher().isLookingUpWaveforms()
               && !manager.analysisScheduler().backgroundAnalysisTask();
    });
}

// Where bench::generateTree puts file i.
QString treeFile(const QString& root, int i)
{
    const int folder = i / 50;
    return root + QString::asprintf("/Pack %02d/Kit %d/Hit %d.wav", folder / 20, folder % 20, i % 50);
}

// count files at root, as generateTree writes them, analysed and pre-cached: the first `seeds`
// of them for real in a library of their own, the others linked to those and their results copied.
bool analysedTree(const QString& root, int count, int seeds, const QString& work)
{
    const QString seedRoot = work + QStringLiteral("/Seeds");
    if (!bench::generateTree(seedRoot, seeds))
        return false;
    {
        LibraryManager seeding;
        QCoro::waitFor(seeding.addCollection(seedRoot));
        if (!settle(seeding)) {
            std::fprintf(stderr, "the seed files did not settle\n");
            return false;
        }
    }
    AnalysisCache& analyses = AudioAnalyzer::shared().cache();
    WaveformCache& waveforms = WaveformGenerator::shared().waveformCache();
    for (int i = 0; i < count; ++i) {
        const QString seed = treeFile(seedRoot, i % seeds);
        const QString path = treeFile(root, i);
        if (i % 50 == 0 && !QDir().mkpath(QFileInfo(path).path()))
            return false;
        std::optional<CachedAnalysis> analysis = analyses.cachedAnalysis(seed);
        const std::optional<QList<float>> waveform =
            waveforms.loadWaveform(WaveformCache::monoKey(seed, WaveformPrecacher::waveformPoints));
        if (::link(QFile::encodeName(seed).constData(), QFile::encodeName(path).constData()) != 0 || !analysis
            || !waveform) {
            std::fprintf(stderr, "no analysis or waveform to copy from %s\n", qPrintable(seed));
            return false;
        }
        analysis->filePath = path;
        analyses.store(*analysis);
        waveforms.storeWaveform(WaveformCache::monoKey(path, WaveformPrecacher::waveformPoints), *waveform);
    }
    analyses.saveNow();
    waveforms.waitForFileWork(); // not writing while switches are timed
    return true;
}

void switching(int count, int switchCount, const QString& work)
{
    const QString root = work + QStringLiteral("/Analysed");
    constexpr int seeds = 500;
    if (count > seeds ? !analysedTree(root, count, seeds, work) : !bench::generateTree(root, count))
        std::fprintf(stderr, "could not write the library\n");
    LibraryManager manager;
    QCoro::waitFor(manager.addCollection(root));
    if (!settle(manager))
        std::fprintf(stderr, "the library did not settle\n");
    SampleLibraryPtr library;
    for (const SampleLibraryPtr& candidate : manager.libraries())
        if (candidate->url() == root)
            library = candidate;
    if (!library) {
        std::fprintf(stderr, "the library was not added\n");
        return;
    }
    qsizetype analysed = 0;
    for (const SamplePtr& sample : library->samples())
        analysed += sample->isAnalyzed() ? 1 : 0;
    std::printf("library of %d files (%lld analysed), %s\n", int(library->samples().size()), (long long)analysed,
                count > seeds ? "copied from 500 analysed files" : "every file analysed");
    QList<SamplePtr> samples;
    const qsizetype step = std::max<qsizetype>(1, library->samples().size() / std::max(1, switchCount));
    for (qsizetype i = 0; i < library->samples().size() && samples.size() < switchCount; i += step)
        samples.append(library->samples()[i]);
    for (qsizetype i = 0; i < samples.size(); i += 3) {
        SampleMetadata metadata;
        metadata.tags = {QStringLiteral("kit"), QStringLiteral("tag%1").arg(i % 40)};
        metadata.rating = i % 5 + 1;
        metadata.notes = QStringLiteral("recorded on the %1th").arg(i % 28 + 1);
        MetadataStore::shared().updateMetadata(metadata, samples[i]->url());
    }

    ContentViewState model(manager);
    InspectorView column(ScreenArguments(model).inspector());
    column.resize(InspectorView::idealColumnWidth, 900);
    column.show();
    model.selection().setInspectedSample(samples.first());
    bench::waitFor([&] { return column.sampleInspector() != nullptr; });

    auto settled = [&](const SamplePtr& sample) {
        SampleInspector* inspector = column.sampleInspector();
        if (!inspector || inspector->model()->sample() != sample || !inspector->detailsTab())
            return false;
        MetadataEditorState* editor = inspector->detailsTab()->metadataEditor()->model();
        return editor->sample() == sample && editor->isLoaded();
    };

    // Each switch until settled and painted; the first round warms caches and fonts. `between`
    // runs before a switch, untimed.
    const auto measure = [&](const char* what, const std::function<void(qsizetype)>& between) {
        QList<double> switches;
        QList<double> cpu;
        QList<double> stalls;
        for (int round = 0; round < 2; ++round) {
            for (qsizetype i = 0; i < samples.size(); ++i) {
                const SamplePtr& sample = samples[i];
                if (between)
                    between(i);
                bench::StallProbe probe;
                QElapsedTimer clock;
                clock.start();
                const double traceStart = bench::monotonicSeconds();
                const double cpuStart = bench::threadMilliseconds();
                model.selection().setInspectedSample(sample);
                while (!settled(sample))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
                column.repaint(); // the frame itself
                // The application's event loop deletes what the switch let go (the last tag
                // chips) as it returns; processEvents outside any loop never does, and the
                // window would gather a hidden widget per tag shown.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const double elapsed = bench::milliseconds(clock);
                const double used = bench::threadMilliseconds() - cpuStart;
                const double stall = probe.longest();
                if (round == 1) {
                    bench::traceSince(what, traceStart);
                    switches.append(elapsed);
                    cpu.append(used);
                    stalls.append(stall);
                }
            }
        }
        std::printf("  main-thread CPU until settled and painted: median %.3f ms, 95th %.3f ms, max %.3f ms\n",
                    percentile(cpu, 0.5), percentile(cpu, 0.95), percentile(cpu, 1.0));
        std::printf("  wall clock until settled and painted: median %.3f ms, 95th %.3f ms, max %.3f ms\n",
                    percentile(switches, 0.5), percentile(switches, 0.95), percentile(switches, 1.0));
        std::printf("  main thread held at a stretch: median %.3f ms, 95th %.3f ms, max %.3f ms\n",
                    percentile(stalls, 0.5), percentile(stalls, 0.95), percentile(stalls, 1.0));
        std::fflush(stdout);
    };
    std::printf("switching the inspected sample through %d of %d analysed samples:\n", int(samples.size()),
                int(library->samples().size()));
    measure("switch", {});

    // Every sample with a record, so the store's text is as long as the library, and a record
    // edited every tenth switch: its background write lands during the switches that follow.
    for (const SamplePtr& sample : library->samples()) {
        SampleMetadata metadata;
        metadata.tags = {QStringLiteral("kit")};
        MetadataStore::shared().updateMetadata(metadata, sample->url());
    }
    std::printf("the same, with every sample tagged and a record edited every 10th switch:\n");
    measure("switch with edits", [&](qsizetype i) {
        if (i % 10 != 0)
            return;
        SampleMetadata metadata;
        metadata.tags = {QStringLiteral("kit"), QStringLiteral("edited")};
        metadata.rating = i % 5 + 1;
        const QString path = library->samples()[(i * 7) % library->samples().size()]->url();
        // Saved as the editor saves, on the store's own thread.
        onMetadataStore([metadata, path] { MetadataStore::shared().updateMetadata(metadata, path); });
    });
    model.selection().setInspectedSample(nullptr);
    // The store's background writes of those records would otherwise land in the next
    // measurement, which counts the whole process's CPU time.
    UserDefaults::standard().sync();

    // One write-out after a record's edit, as the settings' flush thread runs it (here on this
    // thread, so that its CPU time is its own): every record's text, compressed, into the file.
    // Meanwhile another thread reads a setting again and again, as the window does during a
    // switch: its longest read is how long the write-out kept settings readers waiting.
    QList<double> writeCpu;
    QList<double> writeWall;
    QList<double> readWaits;
    UserDefaults::standard().setString(QStringLiteral("BenchReadDuringWrite"), QStringLiteral("read"));
    for (int i = 0; i < 20; ++i) {
        SampleMetadata metadata;
        metadata.tags = {QStringLiteral("kit"), QStringLiteral("written")};
        metadata.rating = i % 5 + 1;
        MetadataStore::shared().updateMetadata(metadata,
                                               library->samples()[(i * 13) % library->samples().size()]->url());
        std::atomic<bool> writing = true;
        double longestRead = 0;
        std::thread reader([&] {
            while (writing) {
                QElapsedTimer read;
                read.start();
                if (!UserDefaults::standard().string(QStringLiteral("BenchReadDuringWrite")))
                    std::fprintf(stderr, "the setting read as absent\n");
                longestRead = std::max(longestRead, bench::milliseconds(read));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = bench::threadMilliseconds();
        UserDefaults::standard().sync();
        writeCpu.append(bench::threadMilliseconds() - cpuStart);
        writeWall.append(bench::milliseconds(clock));
        writing = false;
        reader.join();
        readWaits.append(longestRead);
    }
    std::printf("the records' write-out after one edit (%d records), 20 times:\n", int(library->samples().size()));
    std::printf("  CPU: median %.3f ms, max %.3f ms; wall clock: median %.3f ms, max %.3f ms\n",
                percentile(writeCpu, 0.5), percentile(writeCpu, 1.0), percentile(writeWall, 0.5),
                percentile(writeWall, 1.0));
    std::printf("  longest settings read on another thread meanwhile: median %.3f ms, max %.3f ms\n",
                percentile(readWaits, 0.5), percentile(readWaits, 1.0));
    std::fflush(stdout);
    for (QThreadPool* pool : BackgroundPool::all())
        pool->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// A scan's analysis landing one sample per turn of the event loop; CPU seconds.
double scan(int count, bool withInspector)
{
    const SampleLibraryPtr library =
        SampleLibrary::create(QStringLiteral("/Bench/Scan%1").arg(count), std::nullopt, BuiltInModule::squidSalmple);
    std::unique_ptr<LibraryInspector> inspector;
    if (withInspector) {
        inspector = std::make_unique<LibraryInspector>(library);
        inspector->resize(InspectorView::idealColumnWidth, 600);
        inspector->show();
    }
    QList<SamplePtr> samples;
    samples.reserve(count);
    for (int i = 0; i < count; ++i)
        samples.append(Sample::create(QStringLiteral("/Bench/Scan%1/s%2.wav").arg(count).arg(i)));
    const SampleValidation valid;
    const SampleValidation convertible({ValidationIssue::wrongSampleRate(48000, 44100)});
    const SampleValidation broken({ValidationIssue::unreadable(QStringLiteral("bad header"))});

    QCoreApplication::processEvents();
    return bench::seconds([&] {
        library->setIsScanning(true);
        library->setSamples(samples);
        QCoreApplication::processEvents();
        for (int i = 0; i < count; ++i) {
            samples[i]->setValidation(i % 7 == 0 ? broken : i % 3 == 0 ? convertible : valid);
            samples[i]->setIsAnalyzed(true);
            library->setScanProgress(double(i + 1) / count);
            QCoreApplication::processEvents();
        }
        library->setIsScanning(false);
        QCoreApplication::processEvents();
        if (inspector && inspector->model()->validCount() != library->validCount())
            std::fprintf(stderr, "counts disagree\n");
    });
}

void scanning(const QList<int>& sizes)
{
    std::printf("library inspector during a scan (its own CPU time, best of 3):\n");
    QList<double> perSample;
    for (const int size : sizes) {
        double bare = 1e300;
        double shown = 1e300;
        for (int run = 0; run < 3; ++run) {
            bare = std::min(bare, scan(size, false));
            shown = std::min(shown, scan(size, true));
        }
        const double own = std::max(0.0, shown - bare);
        perSample.append(own / size);
        std::printf("  %6d samples: %8.1f ms in all, %6.2f us per sample (scan alone %.1f ms)\n", size, own * 1e3,
                    own / size * 1e6, bare * 1e3);
    }
    if (sizes.size() >= 2 && perSample.first() > 0)
        std::printf("  per-sample cost at %d vs %d samples: x%.2f (1.00 is linear)\n", sizes.last(), sizes.first(),
                    perSample.last() / perSample.first());
    std::fflush(stdout);
}

} // namespace

int run(int argc, char** argv)
{
    const bench::OffscreenViews views(argc, argv);
    const int librarySize = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int switchCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    const QList<int> sizes = bench::numbersFrom(argc, argv, 3, {2000, 20000});

    bench::printMachine();
    std::printf("inspector; target: a switch under 16 ms, scan work linear in the samples\n");
    switching(librarySize, switchCount, views.path());
    scanning(sizes);
    for (QThreadPool* pool : BackgroundPool::all())
        pool->waitForDone();
    WaveformGenerator::shared().waveformCache().waitForFileWork(); // before the folder goes
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_inspector
