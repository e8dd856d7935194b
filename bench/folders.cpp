// Large folders coming into the application's main window, offscreen: the longest pause of the
// window's event loop while a folder of many files is added as a new library (until the library
// lists every file and its scan has ended), and while a folder of many files is dropped from
// outside onto the shown library's browser (until every file has been copied and shows in the
// library). The files are stand-ins, a WAV header and no audio: the figures are the listing,
// copying and model work, not the analysis. Background analysis and pre-caching are
// stopped before the drop. Each is followed by the longest pause of the second after it, when
// the window's put-off reactions run. Also printed: an idle event loop's own longest pause.
// Target: no pause over 100 ms with 50,000 files added or dropped.
//
//   bench_folders [files added] [files dropped]   (default: 50000 2000)

#include "AppWindow.h"
#include "library/manager/LibraryManager.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/tree/BrowserListView.h"

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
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

// `count` files in folders of a hundred, ten folders to a group.
bool makeFiles(const QString& root, int count)
{
    const QByteArray header = emptyWav();
    for (int i = 0; i < count; ++i) {
        const int folder = i / filesPerFolder;
        const QString dir = root + QStringLiteral("/G%1/F%2").arg(folder / 10).arg(folder % 10);
        if (i % filesPerFolder == 0 && !QDir().mkpath(dir))
            return false;
        QFile file(dir + QStringLiteral("/sample%1.wav").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
            return false;
    }
    return true;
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
    const QList<int> counts = bench::numbersFrom(argc, argv, 1, {50000, 2000});
    const int added = counts.value(0, 50000);
    const int dropped = counts.value(1, 2000);
    bench::printMachine();
    std::printf("large folders into the main window (%s); target: no event-loop pause over 100 ms\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("an idle event loop here is held %.3f ms at a stretch (the machine's own share)\n", bench::idleStall(80));

    const QString libraryRoot = app.path() + QStringLiteral("/Library");
    const QString outside = app.path() + QStringLiteral("/Outside");
    if (!makeFiles(libraryRoot, added) || !makeFiles(outside, dropped)) {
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

    // Dropped from a file manager onto the browser's empty space: the shown folder takes it.
    auto* browser = app.content()->findChild<SampleBrowserView*>();
    BrowserListView* list = browser ? browser->list() : nullptr;
    if (!list) {
        std::fprintf(stderr, "no browser list\n");
        return 1;
    }
    const SampleLibraryPtr library = manager.selectedLibrary();
    // The browser shows the library's tree once its filters are read.
    bench::waitFor([&] { return browser->model().content() == SampleBrowserState::Content::tree; }, 30000);
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(outside)});
        const QPoint below(10, list->viewport()->height() - 2);
        bench::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        QDragEnterEvent enter(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QDropEvent drop(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
        if (!drop.isAccepted()) {
            std::fprintf(stderr, "the browser refused the drop\n");
            return 1;
        }
        const bool shown = bench::waitFor([&] { return library->samples().size() == added + dropped; }, 120000);
        const double until = bench::milliseconds(clock);
        const double longest = probe.longest();
        std::printf("drop a %d-file folder: longest pause %8.1f ms over %8.1f ms until shown%s, %8.1f ms in the "
                    "second after\n",
                    dropped, longest, until, shown ? "" : " (timed out)", afterwards());
        std::fflush(stdout);
    }
    stopBackgroundWork(manager);
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_folders
