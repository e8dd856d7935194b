// Large folders coming into the application's main window, offscreen: the longest pause of the
// window's event loop while a folder of many files is added as a new library (until the library
// lists every file and its scan has ended), and while many files are dragged from a file manager
// over the shown library's browser and dropped there (until every file has been copied and shows
// in the library): once a folder holding them, once the files themselves. The drag comes as a
// file manager's does, its items as the bytes of a text/uri-list, through the browser's own drag
// and drop events with turns of the event loop between them. The files are stand-ins, a WAV
// header and no audio: the figures are the listing, copying and model work, not the analysis.
// Background analysis and pre-caching are stopped before each drop. Each is followed by the
// longest pause of the second after it, when the window's put-off reactions run. Also printed:
// an idle event loop's own longest pause.
// Target: no pause over 100 ms with 50,000 files added or dropped.
//
//   bench_folders [files added] [files dropped]   (default: 50000 50000)

#include "AppWindow.h"
#include "OutsideMimeData.h"
#include "library/manager/LibraryManager.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/tree/BrowserListView.h"

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cstdio>

namespace bench_folders {

namespace {

constexpr int filesPerFolder = 100;

// A WAV file's header and no frames: what an import copies as it is.
QByteArray emptyWav()
{
    QByteArray bytes;
    const auto add32 = [&](quint32 value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    const auto add16 = [&](quint16 value) { bytes.append(reinterpret_cast<const char*>(&value), 2); };
    bytes.append("RIFF");
    add32(36);
    bytes.append("WAVEfmt ");
    add32(16);
    add16(1); // PCM
    add16(1);
    add32(44100);
    add32(44100 * 2);
    add16(2);
    add16(16);
    bytes.append("data");
    add32(0);
    return bytes;
}

// `count` files in folders of a hundred, ten folders to a group; `name` and a number name each.
QStringList filesIn(const QString& root, int count, const QString& name = QStringLiteral("sample"))
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const int folder = i / filesPerFolder;
        paths << root + QStringLiteral("/G%1/F%2/%3%4.wav").arg(folder / 10).arg(folder % 10).arg(name).arg(i);
    }
    return paths;
}

bool makeFiles(const QStringList& paths)
{
    const QByteArray header = emptyWav();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile file(paths[i]);
        if ((i % filesPerFolder == 0 && !QDir().mkpath(QFileInfo(paths[i]).path())) || !file.open(QIODevice::WriteOnly)
            || file.write(header) != header.size())
            return false;
    }
    return true;
}

// A drag from another program entering the list, crossing it a frame at a time and dropped at its
// foot, on the row there or the space below the rows; false when refused.
bool dragAndDrop(BrowserListView* list, QMimeData& data)
{
    const int height = list->viewport()->height();
    const auto frame = [] {
        QElapsedTimer clock;
        clock.start();
        bench::waitFor([&] { return clock.elapsed() >= 16; });
    };
    QDragEnterEvent enter(QPoint(10, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    frame();
    for (int step = 1; step <= 20; ++step) {
        QDragMoveEvent move(QPoint(10, (height - 2) * step / 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        frame();
    }
    QDropEvent drop(QPoint(10, height - 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    return drop.isAccepted();
}

void stopBackgroundWork(LibraryManager& manager)
{
    manager.waveformPrecacher().cancel();
    if (const TaskHandlePtr task = manager.analysisScheduler().backgroundAnalysisTask())
        task->cancel();
    bench::waitFor([&] {
        return !manager.isPrecachingWaveforms() && !manager.waveformPrecacher().isLookingUpWaveforms()
               && !manager.analysisScheduler().backgroundAnalysisTask();
    });
}

// The window's reactions that were put off until the work ended (queued refreshes, the
// background work it starts): the longest pause of the second after.
double afterwards()
{
    bench::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    bench::waitFor([&] { return clock.elapsed() >= 1000; });
    return probe.longest();
}

} // namespace

int run(int argc, char** argv)
{
    bench::AppWindow app(argc, argv);
    const QList<int> counts = bench::numbersFrom(argc, argv, 1, {50000, 50000});
    const int added = counts.value(0, 50000);
    const int dropped = counts.value(1, 50000);
    bench::printMachine();
    std::printf("large folders into the main window (%s); target: no event-loop pause over 100 ms\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("an idle event loop here is held %.3f ms at a stretch (the machine's own share)\n", bench::idleStall(80));

    const QString libraryRoot = app.path() + QStringLiteral("/Library");
    const QString outsideFolder = app.path() + QStringLiteral("/Outside");
    const QString outsideFiles = app.path() + QStringLiteral("/Loose");
    // The folder's files are taken out of it into the library's top, where the loose ones go too.
    const QStringList looseFiles = filesIn(outsideFiles, dropped, QStringLiteral("loose"));
    if (!makeFiles(filesIn(libraryRoot, added)) || !makeFiles(filesIn(outsideFolder, dropped)) || !makeFiles(looseFiles)) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }
    LibraryManager& manager = app.manager();

    // Added as the first library, as from File > "Add Sample Folder...".
    {
        bench::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<> adding = manager.addCollection(libraryRoot);
        const bool listed = bench::waitFor([&] {
            const SampleLibraryPtr library = manager.selectedLibrary();
            return library && library->samples().size() == added && !library->isScanning();
        });
        const double until = bench::milliseconds(clock);
        const double longest = probe.longest();
        std::printf("add a %d-file folder:  longest pause %8.1f ms over %8.1f ms until listed%s, %8.1f ms in the "
                    "second after\n",
                    added, longest, until, listed ? "" : " (timed out)", afterwards());
        std::fflush(stdout);
    }
    stopBackgroundWork(manager);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();

    // Dropped from a file manager onto the browser.
    auto* browser = app.content()->findChild<SampleBrowserView*>();
    BrowserListView* list = browser ? browser->list() : nullptr;
    if (!list) {
        std::fprintf(stderr, "no browser list\n");
        return 1;
    }
    const SampleLibraryPtr library = manager.selectedLibrary();
    // The browser shows the library's tree once its filters are read.
    bench::waitFor([&] { return browser->model().content() == SampleBrowserState::Content::tree; }, 30000);
    const struct {
        const char* what;
        QStringList dragged;
    } drops[] = {
        {"folder of", {outsideFolder}},
        {"selection of", looseFiles},
    };
    qsizetype expected = added;
    for (const auto& each : drops) {
        expected += dropped;
        // The other program's list, made before the drag as that program would.
        OutsideMimeData data(each.dragged);
        bench::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        if (!dragAndDrop(list, data)) {
            std::fprintf(stderr, "the browser refused the drop\n");
            return 1;
        }
        const bool shown = bench::waitFor([&] { return library->samples().size() == expected; }, 120000);
        const double until = bench::milliseconds(clock);
        const double longest = probe.longest();
        std::printf("drag and drop a %s %d files: longest pause %8.1f ms over %8.1f ms until shown%s, %8.1f ms in "
                    "the second after\n",
                    each.what, dropped, longest, until, shown ? "" : " (timed out)", afterwards());
        if (!shown)
            std::printf("the library lists %lld of %lld samples\n", (long long)library->samples().size(), (long long)expected);
        std::fflush(stdout);
        stopBackgroundWork(manager);
    }
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_folders
