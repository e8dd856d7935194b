// Start-up on a large library: a sample library is generated, added, analysed and its waveforms
// cached once, as earlier sessions would leave it; then the application is started in fresh
// processes, one after another, each timed from the top of main() until its main window is shown
// and usable: the library restored and selected, its folders listed in the browser and the
// sidebar, every sample's results served from the analysis cache (nothing left to analyse or
// to draw a waveform for). Also printed: the times until the application and its window were
// made, until the window was first shown, and until the restored library's scan ended.
// Target: shown and usable within 500 ms for 20,000 samples.
//
//   bench_startup [sample count]   (default: 20000; CW_BENCH_KEEP=1 keeps the work folder)

#include "BenchSupport.h"

#include "app/CratewrightApp.h"
#include "app/MainWindow.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/manager/LibraryManager.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/main/sidebar/SidebarListModel.h"
#include "views/main/sidebar/SidebarListView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent/QtConcurrentMap>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int runs = 7;
constexpr int samplesPerFolder = 50; // as bench::generateTree lays them out

// Where a run keeps its settings and support files.
void useHome(const QString& home)
{
    UserDefaults::setStoragePath(home + QStringLiteral("/settings.ini"));
    AppPaths::setApplicationSupportOverride(home + QStringLiteral("/support"));
}


void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// What earlier sessions leave behind: the folder stored as the sample library, every file's
// results in the analysis cache and its waveform in the waveform cache.
bool prepare(const QString& root)
{
    LibraryManager manager;
    manager.saveBookmark(root);
    manager.addSampleLibraryPath(root);
    // Scanned as a collection, which analyses every file; its waveforms are made here at full
    // speed rather than at the background pace.
    auto library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
    QCoro::waitFor(manager.scanLibrary(library, false));
    if (const TaskHandlePtr task = manager.waveformPrecacheTask())
        task->cancel();
    QStringList paths;
    for (const SamplePtr& sample : library->samples())
        paths << sample->url();
    QtConcurrent::blockingMap(paths, [](const QString& path) {
        WaveformGenerator::shared().generateWaveform(path, LibraryManager::precacheWaveformPoints);
    });
    if (!bench::waitFor([&] { return !manager.isPrecachingWaveforms(); }))
        return false;
    manager.finishForQuit();
    WaveformGenerator::shared().waveformCache().waitForFileWork();
    UserDefaults::standard().sync();
    return std::all_of(library->samples().begin(), library->samples().end(),
                       [](const SamplePtr& sample) { return sample->isAnalyzed(); });
}

struct Start {
    double constructed = 0; // ms until the application object and its window existed
    double shown = 0;       // until the window was first exposed
    double scanned = 0;     // until the restored library's scan ended
    double usable = 0;      // until everything below held
};

// One start as main() makes it, with the clock started before the application object.
int startChild(const QString& home, int expected, int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cratewright"));
    QApplication::setOrganizationDomain(QStringLiteral("cratewright.com"));
    useHome(home);
    Start start;
    CratewrightApp app;
    LibraryManager& manager = app.libraryManager();
    const SampleLibraryPtr restored = manager.libraries().value(0);
    if (!restored) {
        std::fprintf(stderr, "start-up: no library was restored\n");
        return 1;
    }
    // The scan is queued by the restore; it runs from the event loop.
    QObject::connect(restored.get(), &SampleLibrary::isScanningChanged, &qtApp, [&] {
        if (!restored->isScanning())
            start.scanned = bench::milliseconds(clock);
    });
    MainWindow* window = app.openMainWindow();
    window->show();
    start.constructed = bench::milliseconds(clock);

    ContentView* content = window->contentView();
    const auto usable = [&] {
        if (!start.shown && window->windowHandle() && window->windowHandle()->isExposed())
            start.shown = bench::milliseconds(clock);
        if (!start.shown || !start.scanned || manager.selectedLibrary() != restored)
            return false;
        auto* browser = qobject_cast<SampleBrowserView*>(content->browser());
        auto* sidebar = qobject_cast<LibrarySidebar*>(content->sidebar());
        return browser && browser->isVisible() && browser->list()->itemModel()->rowCount() > 0 && sidebar
               && sidebar->sampleList()->listModel()->rowCount() > 0 && !manager.backgroundAnalysisTask()
               && !manager.isPrecachingWaveforms() && restored->samples().size() == expected
               && std::all_of(restored->samples().begin(), restored->samples().end(),
                              [](const SamplePtr& sample) { return sample->isAnalyzed(); });
    };
    if (!bench::waitFor(usable, 120000)) {
        std::fprintf(stderr, "start-up: the window did not become usable\n");
        return 1;
    }
    start.usable = bench::milliseconds(clock);
    std::printf("%.3f %.3f %.3f %.3f\n", start.constructed, start.shown, start.scanned, start.usable);
    std::fflush(stdout);
    manager.finishForQuit();
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--start")
        return startChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), argc, argv);

    QCoreApplication app(argc, argv);
    const int count = std::max(1, app.arguments().value(1, QStringLiteral("20000")).toInt());

    QTemporaryDir temp;
    if (qEnvironmentVariableIsSet("CW_BENCH_KEEP")) {
        temp.setAutoRemove(false);
        std::printf("work folder kept: %s (start by hand: bench_startup --start %s %d)\n", qPrintable(temp.path()),
                    qPrintable(temp.path()), count);
    }
    useHome(temp.path());
    const QString root = temp.path() + QStringLiteral("/Samples");
    QElapsedTimer setup;
    setup.start();
    if (!bench::generateTree(root, count) || !prepare(root)) {
        std::fprintf(stderr, "could not prepare the library\n");
        return 1;
    }
    // The caches write their indexes shortly after the last change.
    runEventsFor(1500);
    std::printf("start-up on a restored library of %d analysed samples in %d folders (prepared in %.1f s)\n", count,
                (count + samplesPerFolder - 1) / samplesPerFolder, double(setup.elapsed()) / 1000);
    std::printf("target: shown and usable within 500 ms\n");

    QList<double> constructed, shown, scanned, usable;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(app.arguments().first(), {QStringLiteral("--start"), temp.path(), QString::number(count)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "start %d failed\n", run + 1);
            return 1;
        }
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).simplified().split(u' ');
        if (out.size() != 4)
            return 1;
        constructed << out[0].toDouble();
        shown << out[1].toDouble();
        scanned << out[2].toDouble();
        usable << out[3].toDouble();
    }
    const auto print = [](const char* what, const QList<double>& values) {
        std::printf("  %-34s %8.1f ms median, %8.1f ms best\n", what, median(values),
                    *std::min_element(values.begin(), values.end()));
    };
    std::printf("%d fresh processes, each timed from the top of main():\n", runs);
    print("application and window made:", constructed);
    print("window shown:", shown);
    print("library restored from the cache:", scanned);
    print("shown and usable:", usable);
    return 0;
}
