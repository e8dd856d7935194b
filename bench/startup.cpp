// Start-up on a large library. For each size a sample library is generated, added, analysed and
// its waveforms cached once, as earlier sessions would leave it (in a process of its own: the
// caches are made once a process). Then the application is started in fresh processes, one
// after another, each timed as a whole from the moment it is launched (before exec) until the
// first frame of a usable window is drawn: the library restored and selected, its folders listed
// in the browser and the sidebar, every sample's results served from the analysis cache, nothing
// left to analyse and no waveform being pre-cached, and then one frame of that window finished
// (the waveform cache's lookup, which decides whether any waveform is to be made, runs on after
// the scan off the main thread and is not waited for: at a start it finds them all). Also
// printed: the times until main() ran, until the application and its window were made, until
// the window was first shown, and until the restored library's scan ended; and the heap held
// per sample once usable (analysis cache, indexes and the window's state included).
//
// The windows go to a real X server: the one in DISPLAY, or an Xvfb started for the run (kept from
// resetting between starts, as a desktop's server with its other clients never does). Without
// either they are drawn offscreen, and the figures say so. Likewise the session's bus: the one in
// DBUS_SESSION_BUS_ADDRESS, or a dbus-daemon started for the run. The peer, started the same way
// in the same run: a bare Qt program that shows an empty main window of the same size and stops
// at its first frame, which is what any Qt window costs to reach the screen here.
//
//   bench_startup [sample count ...]   (default: 20000 100000; CW_BENCH_KEEP=1 keeps the work folder;
//   CW_BENCH_WORK=DIR works there and reuses what an earlier run prepared, e.g. for a second run
//   beside a load)

#include "BenchSupport.h"

#include "app/ApplicationIdentity.h"
#include "app/CratewrightApp.h"
#include "app/FontConfigurationAhead.h"
#include "app/InstanceCheck.h"
#include "app/MainWindow.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/manager/LibraryManager.h"
#include "platform/AppPaths.h"
#include "platform/HeapSetup.h"
#include "platform/SingleInstanceLock.h"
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
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent/QtConcurrentMap>

#include <qcoro/qcorotask.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace bench_startup {

namespace {

constexpr int runs = 7;
constexpr int samplesPerFolder = 50; // as bench::generateTree lays them out
const QSize windowSize(1280, 800);

// The same clock in every process.
double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What earlier sessions leave behind: the folder stored as the sample library, every file's
// results in the analysis cache and its waveform in the waveform cache.
int prepareChild(const QString& home, int count)
{
    useHome(home);
    const QString root = home + QStringLiteral("/Samples");
    if (!bench::generateTree(root, count))
        return 1;
    {
        LibraryManager manager;
        manager.store().saveBookmark(root);
        manager.store().addSampleLibraryPath(root);
        // Scanned as a collection, which analyses every file; its waveforms are made here at
        // full speed rather than at the background pace.
        auto library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
        QCoro::waitFor(manager.scanLibrary(library, false));
        manager.waveformPrecacher().cancel();
        QStringList paths;
        for (const SamplePtr& sample : library->samples())
            paths << sample->url();
        QtConcurrent::blockingMap(paths, [](const QString& path) {
            WaveformGenerator::shared().generateWaveform(path, WaveformPrecacher::waveformPoints);
        });
        if (!bench::waitFor([&] {
                return !manager.isPrecachingWaveforms() && !manager.waveformPrecacher().isLookingUpWaveforms();
            }))
            return 1;
        manager.finishForQuit();
        WaveformGenerator::shared().waveformCache().waitForFileWork();
        UserDefaults::standard().sync();
        if (!std::all_of(library->samples().begin(), library->samples().end(),
                         [](const SamplePtr& sample) { return sample->isAnalyzed(); }))
            return 1;
    }
    // The caches write their indexes shortly after the last change.
    runEventsFor(1500);
    return 0;
}

// Notes when each frame of a window has been drawn and handed to the window system. The frame
// is drawn while the event that asks for it is handled (an update request, posted to the
// top-level widget; an expose, sent to its window), so the filter lets that happen first.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* window) : widget_(window), window_(window->windowHandle())
    {
        widget_->installEventFilter(this);
        window_->installEventFilter(this);
    }

    std::function<void()> onFrame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool frame = (watched == widget_ && event->type() == QEvent::UpdateRequest)
                           || (watched == window_ && event->type() == QEvent::Expose);
        if (!frame || inside_)
            return false;
        inside_ = true;
        watched->event(event);
        inside_ = false;
        if (onFrame)
            onFrame();
        return true;
    }

private:
    QObject* widget_;
    QObject* window_;
    bool inside_ = false;
};

// Times in seconds on the shared clock, 0 when not reached.
struct Start {
    double main = 0;        // main() ran
    double constructed = 0; // the application object and its window were made
    double shown = 0;       // the window was first exposed
    double scanned = 0;     // the restored library's scan ended
    double usable = 0;      // everything below held
    double frame = 0;       // a frame of the usable window was drawn
};

// Shown until the first frame drawn while usable; with the frame drawn, flushed to the server.
bool waitForUsableFrame(QWidget* window, Start& start, const std::function<bool()>& usable)
{
    const auto noteShown = [&] {
        if (!start.shown && window->windowHandle()->isExposed())
            start.shown = monotonicSeconds();
    };
    FrameWatch watch(window);
    watch.onFrame = [&] {
        if (start.frame > 0)
            return;
        // The window's own frame counts when it was drawn with everything in place: the state
        // can turn usable within the very pass of events that paints it.
        noteShown();
        if (start.usable == 0 && usable())
            start.usable = monotonicSeconds();
        if (start.usable > 0) {
            QGuiApplication::sync();
            start.frame = monotonicSeconds();
        }
    };
    const bool reached = bench::waitFor(
        [&] {
            noteShown();
            if (start.usable == 0 && usable()) {
                start.usable = monotonicSeconds();
                window->update(); // the frame that shows it
            }
            return start.frame > 0;
        },
        120000);
    return reached;
}

// One start as main() makes it.
int startChild(const QString& home, int expected, int argc, char** argv)
{
    Start start;
    start.main = monotonicSeconds();
    HeapSetup::prepareWorkerArenas();
    FontConfigurationAhead::start();
    QApplication qtApp(argc, argv);
    ApplicationIdentity::apply();
    useHome(home);
    // The lock lives in the run's own support folder, so no other start holds it.
    const InstanceCheck instance = InstanceCheck::run(SingleInstanceLock::defaultLockFile(), InstanceCheck::showAlert);
    if (!instance.mayStart) {
        std::fprintf(stderr, "start-up: another start holds the instance lock\n");
        return 1;
    }
    const size_t heapBefore = heapInUse();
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
            start.scanned = monotonicSeconds();
    });
    MainWindow* window = app.openMainWindow();
    window->resize(windowSize);
    window->show();
    start.constructed = monotonicSeconds();

    ContentView* content = window->contentView();
    const auto usable = [&] {
        if (!start.shown || !start.scanned || manager.selectedLibrary() != restored)
            return false;
        auto* browser = qobject_cast<SampleBrowserView*>(content->browser());
        auto* sidebar = qobject_cast<LibrarySidebar*>(content->sidebar());
        return browser && browser->isVisible() && browser->list()->itemModel()->rowCount() > 0 && sidebar
               && sidebar->sampleList()->listModel()->rowCount() > 0
               && !manager.analysisScheduler().backgroundAnalysisTask() && !manager.isPrecachingWaveforms()
               && restored->samples().size() == expected
               && std::all_of(restored->samples().begin(), restored->samples().end(),
                              [](const SamplePtr& sample) { return sample->isAnalyzed(); });
    };
    if (!waitForUsableFrame(window, start, usable)) {
        std::fprintf(stderr, "start-up: the window did not become usable (shown %d, scanned %d, usable %d, frame %d)\n",
                     start.shown > 0, start.scanned > 0, start.usable > 0, start.frame > 0);
        return 1;
    }
    const double heapPerSample = (double(heapInUse()) - double(heapBefore)) / std::max(expected, 1);
    std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %.0f\n", start.main, start.constructed, start.shown, start.scanned,
                start.usable, start.frame, heapPerSample);
    std::fflush(stdout);
    manager.finishForQuit();
    return 0;
}

// The peer: a Qt program with an empty main window of the same size, until its first frame.
int bareChild(int argc, char** argv)
{
    const double entered = monotonicSeconds();
    QApplication qtApp(argc, argv);
    QMainWindow window;
    window.resize(windowSize);
    window.show();
    Start start;
    start.main = entered;
    if (!waitForUsableFrame(&window, start, [] { return true; }))
        return 1;
    std::printf("%.6f %.6f\n", start.main, start.frame);
    return 0;
}

// An X server of our own when there is none: Xvfb on the first free display from :90.
class XServer {
public:
    XServer()
    {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            display_ = qEnvironmentVariable("DISPLAY");
            return;
        }
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return;
        for (int n = 90; n < 120; ++n) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            server_ = std::make_unique<QProcess>();
            server_->setProcessChannelMode(QProcess::ForwardedChannels);
            // A desktop's server has other clients and never resets; alone with ours, Xvfb would reset as
            // each start exits, reloading its GL driver and keymap (in a compiler process of its own):
            // 150-300 ms of CPU on the run's own cores, overlapping the next start.
            server_->start(program, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                     QStringLiteral("-noreset")});
            const bool up = bench::waitFor(
                [&] { return QFile::exists(socket) || server_->state() == QProcess::NotRunning; }, 10000);
            if (up && server_->state() == QProcess::Running) {
                display_ = QStringLiteral(":%1").arg(n);
                started_ = true;
                return;
            }
            server_.reset();
        }
    }
    ~XServer()
    {
        if (server_) {
            server_->terminate();
            server_->waitForFinished(5000);
        }
    }
    // Empty without an X server.
    QString display() const { return display_; }
    bool startedHere() const { return started_; }

private:
    std::unique_ptr<QProcess> server_;
    QString display_;
    bool started_ = false;
};

// A session bus of our own when there is none, as a desktop session has one: without it every
// start's accessibility bridge makes the bus library try to launch one, a cost no user meets.
class SessionBus {
public:
    SessionBus()
    {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            address_ = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
            return;
        }
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return;
        daemon_ = std::make_unique<QProcess>();
        // Its warnings (an fd limit it may not raise here) are not the benchmark's.
        daemon_->setStandardErrorFile(QProcess::nullDevice());
        daemon_->start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
        if (daemon_->waitForReadyRead(10000) && daemon_->canReadLine()) {
            address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
            started_ = !address_.isEmpty();
        }
        if (!started_)
            daemon_.reset();
    }
    ~SessionBus()
    {
        if (daemon_) {
            daemon_->terminate();
            daemon_->waitForFinished(5000);
        }
    }
    // Empty without a bus.
    QString address() const { return address_; }
    bool startedHere() const { return started_; }

private:
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    bool started_ = false;
};

QStringList runChild(const QString& self, const QStringList& arguments, const QProcessEnvironment& environment,
                     double& launched)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProcessEnvironment(environment);
    launched = monotonicSeconds();
    child.start(self, arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return QString::fromUtf8(child.readAllStandardOutput()).simplified().split(u' ');
}

} // namespace

int run(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--start")
        return startChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--bare")
        return bareChild(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--prepare") {
        QCoreApplication app(argc, argv);
        return prepareChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }

    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {20000, 100000};
    const QString self = bench::selfPath();

    QTemporaryDir temp;
    const QString workRoot = qEnvironmentVariableIsSet("CW_BENCH_WORK") ? qEnvironmentVariable("CW_BENCH_WORK") : temp.path();
    if (qEnvironmentVariableIsSet("CW_BENCH_KEEP")) {
        temp.setAutoRemove(false);
        std::printf("work folder kept: %s (start by hand: bench_startup --start %s/nN N)\n", qPrintable(temp.path()),
                    qPrintable(temp.path()));
    }
    bench::printMachine();
    const XServer server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
        const QString runtime = temp.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    }
    const SessionBus bus;
    if (bus.address().isEmpty()) {
        std::printf("no session bus (no DBUS_SESSION_BUS_ADDRESS and no dbus-daemon): each start tries to launch "
                    "one\n");
    } else {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        if (bus.startedHere())
            std::printf("a session bus started for this run\n");
    }
    if (server.display().isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        std::printf("no X server (no DISPLAY and no Xvfb): OFFSCREEN FALLBACK, frames are not sent to a display\n");
    } else {
        environment.insert(QStringLiteral("DISPLAY"), server.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        std::printf("windows on the X server %s%s, %dx%d\n", qPrintable(server.display()),
                    server.startedHere() ? " (Xvfb started for this run)" : "", windowSize.width(),
                    windowSize.height());
    }
    std::printf("target: the first frame of a usable window within 300 ms at 20,000 samples, 1 s at 100,000 "
                "(median, idle machine)\n");
    std::fflush(stdout);

    for (const int count : counts) {
        const QString home = workRoot + QStringLiteral("/n%1").arg(count);
        QDir().mkpath(home);
        QElapsedTimer setup;
        setup.start();
        const bool prepared = QFile::exists(home + QStringLiteral("/settings.ini"));
        if (!prepared) {
            QProcess prepare;
            prepare.setProcessChannelMode(QProcess::ForwardedChannels);
            prepare.start(self, {QStringLiteral("--prepare"), home, QString::number(count)});
            if (!prepare.waitForFinished(-1) || prepare.exitCode() != 0) {
                std::fprintf(stderr, "could not prepare the library of %d samples\n", count);
                return 1;
            }
        }
        const double preparing = double(setup.elapsed()) / 1000;
        std::vector<double> main, constructed, shown, scanned, usable, frame, bare, bareMain;
        double heapPerSample = 0;
        for (int run = 0; run < runs; ++run) {
            double launched = 0;
            const QStringList out = runChild(self, {QStringLiteral("--start"), home, QString::number(count)},
                                             environment, launched);
            if (out.size() != 7) {
                std::fprintf(stderr, "start %d failed\n", run + 1);
                return 1;
            }
            main.push_back(out[0].toDouble() - launched);
            constructed.push_back(out[1].toDouble() - launched);
            shown.push_back(out[2].toDouble() - launched);
            scanned.push_back(out[3].toDouble() - launched);
            usable.push_back(out[4].toDouble() - launched);
            frame.push_back(out[5].toDouble() - launched);
            heapPerSample = std::max(heapPerSample, out[6].toDouble());
            const QStringList peer = runChild(self, {QStringLiteral("--bare")}, environment, launched);
            if (peer.size() == 2) {
                bareMain.push_back(peer[0].toDouble() - launched);
                bare.push_back(peer[1].toDouble() - launched);
            }
        }
        const auto print = [](const char* what, const std::vector<double>& seconds) {
            const bench::Spread spread = bench::spreadOf(seconds);
            std::printf("  %-44s %8.1f ms median, %8.1f ms worst\n", what, spread.median * 1e3, spread.worst * 1e3);
        };
        const QByteArray preparedHow = prepared ? QByteArray("prepared by an earlier run")
                                                : QStringLiteral("prepared in %1 s").arg(preparing, 0, 'f', 1).toUtf8();
        std::printf("%d analysed samples in %d folders (%s), %d fresh processes, each timed from its launch:\n", count,
                    (count + samplesPerFolder - 1) / samplesPerFolder, preparedHow.constData(), runs);
        print("main() entered (loading the program):", main);
        print("application and window made:", constructed);
        print("window shown:", shown);
        print("library restored from the cache:", scanned);
        print("usable:", usable);
        print("first frame of the usable window:", frame);
        print("peer: bare Qt window, main() entered:", bareMain);
        print("peer: bare Qt window, first frame:", bare);
        const double peer = bench::spreadOf(bare).median;
        std::printf("  first usable frame / bare window's first frame: %.1fx (medians)\n",
                    peer > 0 ? bench::spreadOf(frame).median / peer : 0.0);
        std::printf("  heap held per sample once usable: %.0f bytes (above the process before the application "
                    "object; largest of the runs; target 1 KB)\n",
                    heapPerSample);
        std::fflush(stdout);
    }
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_startup
