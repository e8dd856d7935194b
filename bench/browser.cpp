// The sample browser on a large library, offscreen, as the user meets it: its list (800 ×
// 700) over a library built in memory as a scan leaves it, every sample analysed, tagged,
// rated and with a pitch in the metadata store; every folder open. Figures, each the median and
// the worst of several passes of the main thread's work until the list shows the result:
//   - one search keystroke (filter, list model update, one repaint), and the pause after it that
//     opens the folders holding matches (with every folder open, and with every folder closed);
//   - a status filter change and back;
//   - switching the tree to the flat list and back (folders hidden while searching);
//   - a tag filter: the main thread's part (start, then publishing the answer, with its CPU time),
//     and the time until the answer is shown, with the store queried off the main thread meanwhile;
//   - a sample's change shown in its row, the first after the rows were built and the next, and
//     until the frame that paints only what it dirtied;
//   - a repaint of a full viewport of rows, and scrolling through every row page by page
//     (the longest frame of each pass, and the mean; beside it the most main-thread CPU time
//     one frame took, which a loaded machine's waits for a core leave out, and how often the
//     main thread waited for another thread or was taken off its core). A virtual machine may
//     stop a thread that reads memory for 5-50 ms now and then, counted as the thread's own
//     CPU time, which then sets the longest frame of a pass; beside it, therefore, the longest
//     page at its fastest of the passes, in wall-clock and CPU time (a cost that comes back at
//     a page shows there, such a pause does not), and a plain walk through memory in as many
//     slices, each as long as the mean frame (what the machine did meanwhile to any thread);
//   - the view model's own memory per sample (rows, filter lists and caches).
// Rows draw only what is in memory: no audio is decoded while painting.
// Targets: each main-thread figure under one frame (16 ms), and at 100,000 samples the search
// keystroke, its pause and the status filter with a median under 8 ms and none over 16 ms on an
// idle machine; a viewport repaint under 4 ms; the model's memory under 200 bytes per sample.
//
//   bench_browser [sample count ...]   (default: 2000 20000 100000)

#include "AppWindow.h"
#include "BenchSupport.h"

#include "audio/player/AudioPlayer.h"
#include "model/library/SampleLibrary.h"
#include "model/metadata/MetadataStore.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/filtering/BrowserFilter.h"
#include "views/browser/filtering/FilterLoads.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"

#include "BrowserLibrary.h"
#include "BrowserWindowState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace bench_browser {

namespace {

using bench::samplesPerFolder;
constexpr int runs = 7;

double milliseconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }


bench::Spread passes(const std::function<void()>& prepare, const std::function<double()>& measure)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        ms.push_back(measure());
    }
    return bench::spreadOf(ms);
}

void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Every allocation of the process passes through here, so that the bytes a structure keeps can
// be counted exactly (the heap's own statistics miss mapped blocks and other threads' arenas).
// The other benchmarks share this binary: they leave counting off and pay no shared atomic on
// their workers' allocations. Only differences are read, so blocks made before counting began
// may be freed after.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> liveBytes{0};
std::atomic<bool> counting{false};

bool isCounted(void* block) { return block && counting.load(std::memory_order_relaxed); }

void* counted(void* block)
{
    if (isCounted(block))
        liveBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}
} // namespace

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size)
{
    *out = counted(__libc_memalign(alignment, size));
    return *out || size == 0 ? 0 : ENOMEM;
}
void* realloc(void* block, size_t size)
{
    if (isCounted(block))
        liveBytes -= static_cast<long long>(malloc_usable_size(block));
    return counted(__libc_realloc(block, size));
}
void free(void* block)
{
    if (isCounted(block))
        liveBytes -= static_cast<long long>(malloc_usable_size(block));
    __libc_free(block);
}
}

namespace {

long long heapInUse()
{
    return liveBytes.load();
}

void measure(int sampleCount)
{
    MetadataStore::shared().clearAll();
    QSet<QString> folderIDs;
    const SampleLibraryPtr library =
        bench::buildBrowserLibrary(QStringLiteral("/bench/Samples%1").arg(sampleCount), sampleCount, folderIDs);
    AudioPlayer player;
    browsertest::BrowserWindowState window;
    window.library.value = library;
    drainEvents();

    // What the model keeps per sample, counted on a model of its own with its list model and
    // no widgets (their cost does not grow with the library): every folder open, then a tag
    // filter's lists on top, then the flat list of every sample.
    // Until nothing more changes: the settings' writer thread lets go of its buffers a moment
    // after a write.
    const auto settled = [&] {
        long long last = -1;
        for (int i = 0; i < 30; ++i) {
            drainEvents();
            for (QThreadPool* pool : BackgroundPool::all())
                pool->waitForDone();
            QThreadPool::globalInstance()->waitForDone();
            drainEvents();
            const long long now = heapInUse();
            if (now == last)
                return now;
            last = now;
            QThread::msleep(100);
        }
        return last;
    };
    UserDefaults::standard().sync(); // the store's own pending writes are not the browser's
    long long before = settled();
    auto counted = std::make_unique<SampleBrowserState>(window.bindings(&player));
    auto countedList = std::make_unique<BrowserItemModel>(*counted);
    counted->rowList().setExpandedFolderIDs(folderIDs);
    const long long opened = settled();
    window.sampleFilters.binding().set(SampleFilters{{QStringLiteral("tag3")}, {}, {}});
    const long long tagged = settled();
    window.sampleFilters.binding().set(SampleFilters{});
    counted->filter().setHideFolders(true);
    window.searchText.binding().set(QStringLiteral("sample"));
    const long long flat = settled();
    window.searchText.binding().set(QString());
    counted->filter().setHideFolders(false);
    countedList.reset();
    counted.reset();
    settled();

    auto view = std::make_unique<SampleBrowserView>(window.bindings(&player));
    view->resize(800, 700);
    view->show();
    SampleBrowserState& model = view->model();
    BrowserListView* list = view->list();
    model.rowList().setExpandedFolderIDs(folderIDs);
    drainEvents();

    const auto repaint = [&] { list->viewport()->repaint(); };
    const auto type = [&](const QString& text) {
        QElapsedTimer clock;
        clock.start();
        window.searchText.binding().set(text);
        repaint();
        return milliseconds(clock);
    };

    // One keystroke, the search narrowing, and one widening it (a deleted letter).
    const bench::Spread keystroke = passes([&] { window.searchText.binding().set(QStringLiteral("sample1")); drainEvents(); },
                                    [&] { return type(QStringLiteral("sample12")); });
    const bench::Spread backspace = passes([&] { window.searchText.binding().set(QStringLiteral("sample12")); drainEvents(); },
                                    [&] { return type(QStringLiteral("sample1")); });
    // The pause after the last keystroke: the folders holding matches are opened, the list's
    // second frame. Every folder open, as above, and every folder closed, where the search opens
    // them. The debounce is waited out untimed; its turn of the event loop is timed.
    const auto paused = [&](bool closed) {
        return passes(
            [&] {
                window.searchText.binding().set(QString());
                if (closed)
                    model.rowList().setExpandedFolderIDs({});
                drainEvents();
                window.searchText.binding().set(QStringLiteral("sample12"));
                repaint();
                QThread::msleep(BrowserFilter::searchDebounceMs + 20);
            },
            [&] {
                QElapsedTimer clock;
                clock.start();
                drainEvents();
                repaint();
                const double ms = milliseconds(clock);
                if (model.filter().debouncedSearchText().isEmpty() || model.rowList().expandedFolderIDs().isEmpty())
                    std::fprintf(stderr, "the search's pause did not come within the timed turn\n");
                return ms;
            });
    };
    const bench::Spread pauseOpen = paused(false);
    const bench::Spread pauseClosed = paused(true);
    model.rowList().setExpandedFolderIDs(folderIDs);
    window.searchText.binding().set(QString());
    drainEvents();

    const bench::Spread status = passes([&] { drainEvents(); }, [&] {
        QElapsedTimer clock;
        clock.start();
        model.filter().setFilterStatus(FilterStatus::needsConversion);
        repaint();
        model.filter().setFilterStatus(FilterStatus::all);
        repaint();
        return milliseconds(clock) / 2;
    });

    window.searchText.binding().set(QStringLiteral("sample1"));
    drainEvents();
    const bench::Spread toFlat = passes([&] { model.filter().setHideFolders(false); drainEvents(); }, [&] {
        QElapsedTimer clock;
        clock.start();
        model.filter().setHideFolders(true);
        repaint();
        return milliseconds(clock);
    });
    const bench::Spread toTree = passes([&] { model.filter().setHideFolders(true); drainEvents(); }, [&] {
        QElapsedTimer clock;
        clock.start();
        model.filter().setHideFolders(false);
        repaint();
        return milliseconds(clock);
    });
    window.searchText.binding().set(QString());
    drainEvents();

    // A tag chosen in the filter bar: the main thread starts the load, the store answers on a
    // worker, the main thread publishes it.
    std::vector<double> startParts, publishParts, publishCpus, untilShowns;
    int tagIndex = 0;
    for (int run = 0; run < runs; ++run) {
        window.sampleFilters.binding().set(SampleFilters{});
        drainEvents();
        BackgroundPools::storeQueries().waitForDone();
        drainEvents();
        const QString tag = QStringLiteral("tag%1").arg(++tagIndex % 20);
        double publishing = 0;
        bool shown = false;
        QElapsedTimer publishClock;
        double publishStart = 0;
        double publishCpuStart = 0;
        double publishCpu = 0;
        QMetaObject::Connection done = QObject::connect(&model.filterLoads(), &FilterLoads::loadingChanged, &model, [&] {
            if (model.filterLoads().isLoadingMultiSelectFilter())
                return;
            publishing = milliseconds(publishClock);
            publishCpu = bench::threadMilliseconds() - publishCpuStart;
            bench::traceSince("tag filter publish", publishStart);
            shown = true;
        });
        QElapsedTimer clock;
        clock.start();
        window.sampleFilters.binding().set(SampleFilters{{tag}, {}, {}});
        const double started = milliseconds(clock);
        while (!shown) {
            BackgroundPools::storeQueries().waitForDone(); // the store's answer is in
            publishStart = bench::monotonicSeconds();
            publishCpuStart = bench::threadMilliseconds();
            publishClock.start();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        repaint();
        const double total = milliseconds(clock);
        QObject::disconnect(done);
        startParts.push_back(started);
        publishParts.push_back(publishing);
        publishCpus.push_back(publishCpu);
        untilShowns.push_back(total);
    }
    window.sampleFilters.binding().set(SampleFilters{});
    drainEvents();

    // A sample's change reaching its row: the turn that takes the gathered change, to the repaint
    // that shows it; the delay before is waited out untimed. The first change after the rows were
    // built finds where each sample is listed, the next one looks it up.
    // Beside it, the same change until the frame that paints only what it dirtied, as the window
    // system gets it without a forced repaint of the whole list.
    std::vector<double> firstChanges, laterChanges, framedChanges;
    const QList<SamplePtr> all = library->samples();
    QList<SamplePtr> toggled;
    const auto shownChange = [&](const SamplePtr& sample, bool ownFrame) {
        sample->setIsIgnored(!sample->isIgnored());
        toggled.append(sample);
        drainEvents();
        QThread::msleep(SampleBrowserState::sampleChangeLatencyMs + 20);
        if (ownFrame)
            return bench::reactionMs(view.get(), [] {});
        const double start = bench::monotonicSeconds();
        QElapsedTimer clock;
        clock.start();
        drainEvents();
        repaint();
        bench::traceSince("sample change shown", start);
        return milliseconds(clock);
    };
    for (int run = 0; run < runs; ++run) {
        model.rowList().invalidate();
        drainEvents();
        firstChanges.push_back(shownChange(all[(qsizetype(run) * 7919) % all.size()], false));
        laterChanges.push_back(shownChange(all[(qsizetype(run) * 7919 + 104729) % all.size()], false));
        framedChanges.push_back(shownChange(all[(qsizetype(run) * 7919 + 3 * 104729) % all.size()], true));
    }
    for (const SamplePtr& sample : std::as_const(toggled))
        sample->setIsIgnored(!sample->isIgnored());
    drainEvents();

    // A full viewport of rows, then every page of them.
    list->verticalScrollBar()->setValue(0);
    drainEvents();
    const bench::Spread viewport = passes([&] {}, [&] {
        QElapsedTimer clock;
        clock.start();
        repaint();
        return milliseconds(clock);
    });
    QScrollBar* bar = list->verticalScrollBar();
    std::vector<double> longestFrames;
    std::vector<double> longestCpus;
    double allFrames = 0;
    int frames = 0;
    // How often the main thread left the core in a frame: of its own accord (waiting for
    // another thread) or taken off it.
    const auto switches = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return std::pair<long, long>(usage.ru_nvcsw, usage.ru_nivcsw);
    };
    long allWaits = 0;
    std::pair<long, long> longestSwitches{0, 0};
    double longestOfAll = 0;
    std::vector<double> pageFastest;
    std::vector<double> pageFastestCpu;
    for (int pass = 0; pass < 3; ++pass) {
        double longest = 0;
        double longestCpu = 0;
        for (int value = 0, page = 0; value <= bar->maximum(); value += bar->pageStep(), ++page) {
            QElapsedTimer clock;
            const double cpuStart = bench::threadMilliseconds();
            const std::pair<long, long> switchesBefore = switches();
            const double frameStart = bench::monotonicSeconds();
            clock.start();
            bar->setValue(value);
            repaint();
            const double frame = milliseconds(clock);
            bench::traceSince("scroll frame", frameStart);
            const std::pair<long, long> switchesAfter = switches();
            allWaits += switchesAfter.first - switchesBefore.first;
            if (frame > longestOfAll) {
                longestOfAll = frame;
                longestSwitches = {switchesAfter.first - switchesBefore.first,
                                   switchesAfter.second - switchesBefore.second};
            }
            const double cpu = bench::threadMilliseconds() - cpuStart;
            if (page == int(pageFastest.size())) {
                pageFastest.push_back(frame);
                pageFastestCpu.push_back(cpu);
            }
            pageFastest[page] = std::min(pageFastest[page], frame);
            pageFastestCpu[page] = std::min(pageFastestCpu[page], cpu);
            longest = std::max(longest, frame);
            longestCpu = std::max(longestCpu, cpu);
            allFrames += frame;
            ++frames;
        }
        longestFrames.push_back(longest);
        longestCpus.push_back(longestCpu);
    }
    const bench::Spread scrolling = bench::spreadOf(longestFrames);
    const bench::Spread scrollingCpu = bench::spreadOf(longestCpus);
    const auto steadiest = std::max_element(pageFastest.cbegin(), pageFastest.cend());
    const auto steadiestCpu = std::max_element(pageFastestCpu.cbegin(), pageFastestCpu.cend());
    const double meanFrame = frames ? allFrames / frames : 0.0;
    const bench::MemoryWalk walk = bench::walkMemory(frames / 3, meanFrame, 3);

    const int rows = list->itemModel()->rowCount();
    const auto both = [](const bench::Spread& spread) { return QString::asprintf("%8.3f ms %8.3f ms", spread.median, spread.worst); };
    const auto judged = [&](const bench::Spread& spread) {
        return both(spread) + QStringLiteral("  ") + QString::fromLatin1(bench::interactionVerdict(spread));
    };
    const bench::Spread startPart = bench::spreadOf(startParts);
    const bench::Spread publishPart = bench::spreadOf(publishParts);
    const bench::Spread untilShown = bench::spreadOf(untilShowns);
    std::printf("%d samples in %d folders, %d rows open (median, worst of %d):\n", sampleCount,
                sampleCount / samplesPerFolder, rows, runs);
    std::printf("  search keystroke narrowing (filter, list, repaint): %s\n", qPrintable(judged(keystroke)));
    std::printf("  search keystroke widening:                          %s\n", qPrintable(judged(backspace)));
    std::printf("  search pause, matching folders opened (all open):   %s\n", qPrintable(judged(pauseOpen)));
    std::printf("  search pause, matching folders opened (all closed): %s\n", qPrintable(judged(pauseClosed)));
    std::printf("  status filter change:                               %s\n", qPrintable(judged(status)));
    std::printf("  tree to flat list:                                  %s\n", qPrintable(both(toFlat)));
    std::printf("  flat list to tree:                                  %s\n", qPrintable(both(toTree)));
    std::printf("  tag filter, main thread to start:                   %s\n", qPrintable(both(startPart)));
    std::printf("  tag filter, main thread to publish:                 %s\n", qPrintable(both(publishPart)));
    std::printf("  tag filter, main thread's CPU to publish:           %s\n", qPrintable(both(bench::spreadOf(publishCpus))));
    std::printf("  tag filter, shown after:                            %s\n", qPrintable(both(untilShown)));
    std::printf("  the first of them (path lookups made for the tree): %8.3f ms publish, %.3f ms shown after\n",
                publishParts.front(), untilShowns.front());
    std::printf("  a sample's change shown, first after a rebuild:     %s\n",
                qPrintable(both(bench::spreadOf(firstChanges))));
    std::printf("  a sample's change shown, the next one:              %s\n",
                qPrintable(both(bench::spreadOf(laterChanges))));
    std::printf("  a sample's change, to the frame painting its rows:  %s\n",
                qPrintable(both(bench::spreadOf(framedChanges))));
    std::printf("  viewport repaint:                                   %s\n", qPrintable(both(viewport)));
    std::printf("  scrolling %d pages, longest frame of a pass (3):     %s; mean frame %.3f ms\n", frames / 3,
                qPrintable(both(scrolling)), meanFrame);
    std::printf("  scrolling, most main-thread CPU in one frame:       %s\n", qPrintable(both(scrollingCpu)));
    std::printf("  scrolling, the longest page at its fastest pass:    %8.3f ms (page %d); main-thread CPU %.3f ms\n",
                steadiest != pageFastest.cend() ? *steadiest : 0.0, int(steadiest - pageFastest.cbegin()),
                steadiestCpu != pageFastestCpu.cend() ? *steadiestCpu : 0.0);
    std::printf("  beside it, a memory walk in as many slices (3):     %s; most CPU in one %s\n",
                qPrintable(both(walk.longest)), qPrintable(both(walk.longestCpu)));
    std::printf("  scrolling, the main thread off its core: %.1f waits a frame; in the longest frame %ld waits, "
                "%ld times taken off\n",
                frames ? double(allWaits) / frames : 0.0, longestSwitches.first, longestSwitches.second);
    const auto perSample = [&](long long after) { return (double(after) - double(before)) / sampleCount; };
    std::printf("  view model memory per sample: %.0f bytes with every folder open, %.0f with a tag filter too, "
                "%.0f as a flat list of all\n",
                perSample(opened), perSample(tagged), perSample(flat));
    std::fflush(stdout);
    view.reset();
    drainEvents();
}

} // namespace

int run(int argc, char** argv)
{
    counting = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    UserDefaults::setStoragePath(temp.path() + QStringLiteral("/settings.ini"));
    AppPaths::setApplicationSupportOverride(temp.path() + QStringLiteral("/support"));

    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {2000, 20000, 100000};
    bench::printMachine();
    for (const int count : counts)
        measure(count);
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_browser
