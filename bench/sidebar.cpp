// The library sidebar of the application's main window on large collections, offscreen: the
// time from a library's arrival (a restore, an add, a scan's end; counted, as a scan hands it
// over) to the frame that shows it listed in the sidebar with every folder's counts: with the
// counts the library keeps, with one sample changed meanwhile, and with all of them to take
// afresh (other top nodes); from an expansion that changes no visible row (every row is
// rebuilt) to its frame; from the turn that takes a sample's gathered change to the frame that
// shows its rows' new counts; and a repaint of the sidebar. Each collection has ten samples a
// folder, in groups of ten folders (one with nine inside it), samples in every state, every
// folder open. Median and worst of 15 passes, main-thread wall time until the frame.
// Target at 100,000 samples: each interaction's median under 8 ms and none over 16 ms on an idle
// machine; a sample's change shown in under 1 ms; cost growing linearly with the samples.
//
//   bench_sidebar [sample count ...]   (default: 20000 100000)

#include "AppWindow.h"
#include "library/manager/LibraryManager.h"
#include "model/validation/SampleValidation.h"
#include "views/main/ContentViewState.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/sidebar/SidebarListView.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>

namespace bench_sidebar {

namespace {

constexpr int samplesPerFolder = 10;
constexpr int runs = 15;

void setState(Sample& sample, int n)
{
    switch (n % 10) {
    case 0: // not analysed yet
        return;
    case 1:
        sample.setIsIgnored(true);
        break;
    case 2:
    case 3:
        sample.setValidation(SampleValidation({ValidationIssue::wrongSampleRate(44100, 48000)}));
        break;
    case 4:
        sample.setValidation(SampleValidation({ValidationIssue::tooLong(30, 10, true)}));
        break;
    case 5:
        sample.setValidation(SampleValidation({ValidationIssue::nonZeroStart(0.2f)}));
        break;
    default:
        sample.setValidation(SampleValidation());
        break;
    }
    sample.setIsAnalyzed(true);
}

struct Built {
    SampleLibraryPtr library;
    QSet<QString> folderIDs;
};

Built buildCollection(const QString& root, int folderCount)
{
    Built built;
    built.library = SampleLibrary::create(root, std::nullopt, BuiltInModule::octatrack);
    QList<SamplePtr> samples;
    const auto makeFolder = [&](const QString& path) {
        FileSystemItemPtr folder = FileSystemItem::create(path, true);
        QList<FileSystemItemPtr> files;
        for (int i = 0; i < samplesPerFolder; ++i) {
            SamplePtr sample = Sample::create(path + QStringLiteral("/s%1.wav").arg(i), root, 1000);
            setState(*sample, int(samples.size()));
            samples.append(sample);
            files.append(FileSystemItem::create(sample));
        }
        folder->setChildren(files);
        built.folderIDs.insert(path);
        return folder;
    };
    QList<FileSystemItemPtr> top;
    for (int g = 0; g * 10 < folderCount; ++g) {
        FileSystemItemPtr group = makeFolder(root + QStringLiteral("/G%1").arg(g, 5, 10, QChar('0')));
        QList<FileSystemItemPtr> children;
        for (int s = 1; s < 10 && g * 10 + s < folderCount; ++s)
            children.append(makeFolder(group->url() + QStringLiteral("/S%1").arg(s)));
        children += *group->children();
        group->setChildren(children);
        top.append(group);
    }
    // Handed over as a scan hands a library over: counted on the worker that made its items.
    QFuture<FolderCounts> counting = QtConcurrent::run([&] { return FolderCounts::countedAhead(top, samples); });
    built.library->setCountedTree(top, samples, counting.result());
    return built;
}

// Returns the median of the library's listing, per sample, in microseconds.
double measure(int sampleCount, bench::AppWindow& app)
{
    const int folderCount = sampleCount / samplesPerFolder;
    const Built built = buildCollection(app.path() + QStringLiteral("/Card%1").arg(sampleCount), folderCount);
    const SampleLibraryPtr& library = built.library;
    LibraryManager& manager = app.manager();
    ContentViewState& model = app.content()->model();
    model.sidebarExpansion().setExpandedLibraryPaths({library->url()});
    model.sidebarExpansion().setExpandedFolders(built.folderIDs);
    QWidget* window = app.window();

    const bench::Spread listed = bench::reactions(
        runs, window, [&] { manager.setLibraries({}); }, [&] { manager.setLibraries({library}); });
    // A sample's change updates the counts the library keeps, as each batch of verdicts does.
    const SamplePtr changing = library->samples().first();
    const bool wasIgnored = changing->isIgnored();
    const bench::Spread changed = bench::reactions(
        runs, window,
        [&] {
            manager.setLibraries({});
            changing->setIsIgnored(!changing->isIgnored());
        },
        [&] { manager.setLibraries({library}); });
    changing->setIsIgnored(wasIgnored);
    // Other top nodes make the library count everything again, as a scan's new tree does.
    const QList<FileSystemItemPtr> roots = library->rootItems();
    const bench::Spread recounted = bench::reactions(
        runs, window,
        [&] {
            manager.setLibraries({});
            library->setRootItems({});
            library->setRootItems(roots);
        },
        [&] { manager.setLibraries({library}); });
    // The first change after a count finds the changed sample's records: a cost of the main thread.
    // So do the changes after it, to other samples spread over the library; the longest of them
    // is the one that finds records the dearest way.
    std::vector<double> firstChanges, laterLongest, laterAll;
    constexpr int laterChanges = 99;
    const QList<SamplePtr> all = library->samples();
    const auto later = [&](int k) { return all[(qsizetype(k) * 7919) % all.size()]; };
    for (int i = 0; i < runs; ++i) {
        library->setRootItems({});
        library->setRootItems(roots);
        for (const FileSystemItemPtr& root : roots)
            library->counts().ofFolder(*root);
        QElapsedTimer clock;
        clock.start();
        changing->setIsIgnored(!changing->isIgnored());
        firstChanges.push_back(bench::milliseconds(clock));
        double longest = 0, sum = 0;
        for (int k = 1; k <= laterChanges; ++k) {
            clock.start();
            later(k)->setIsIgnored(!later(k)->isIgnored());
            const double ms = bench::milliseconds(clock);
            longest = std::max(longest, ms);
            sum += ms;
        }
        laterLongest.push_back(longest);
        laterAll.push_back(sum);
    }
    changing->setIsIgnored(wasIgnored);
    if (runs % 2)
        for (int k = 1; k <= laterChanges; ++k)
            later(k)->setIsIgnored(!later(k)->isIgnored());
    const bench::Spread firstChange = bench::spreadOf(firstChanges);
    const bench::Spread laterChange = bench::spreadOf(laterLongest);
    const bench::Spread laterTotal = bench::spreadOf(laterAll);
    auto* sidebar = qobject_cast<LibrarySidebar*>(app.content()->sidebar());
    const int rows = sidebar ? sidebar->collectionList()->model()->rowCount() : 0;
    int toggles = 0;
    const bench::Spread rebuilt = bench::reactions(runs, window, [] {}, [&] {
        // An expansion that changes no visible row still rebuilds them all.
        QSet<QString> folders = built.folderIDs;
        folders.insert(QStringLiteral("/elsewhere/%1").arg(++toggles));
        model.sidebarExpansion().setExpandedFolders(folders);
    });
    // A sample's change, gathered while analysis runs: the delay is waited out untimed, the turn
    // that takes it is timed to the frame that shows it. The browser's own, sooner turn for the
    // same change comes first, untimed.
    std::vector<double> shownChanges;
    for (int i = 0; i < runs; ++i) {
        later(i)->setIsIgnored(!later(i)->isIgnored());
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QThread::msleep(75);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QThread::msleep(75);
        shownChanges.push_back(bench::reactionMs(window, [] {}));
    }
    for (int i = 0; i < runs; ++i)
        later(i)->setIsIgnored(!later(i)->isIgnored());
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    const bench::Spread shownChange = bench::spreadOf(shownChanges);
    std::vector<double> paints;
    for (int i = 0; i < runs && sidebar; ++i) {
        QElapsedTimer clock;
        clock.start();
        sidebar->repaint();
        paints.push_back(bench::milliseconds(clock));
    }
    const bench::Spread repaint = bench::spreadOf(paints);

    std::printf("%7d samples, %6d folders, %6d sidebar rows (median, worst of %d):\n", int(library->samples().size()),
                folderCount, rows, runs);
    std::printf("  library listed, to its frame:          %8.3f ms %8.3f ms  %s\n", listed.median, listed.worst,
                bench::interactionVerdict(listed));
    std::printf("  the same, after a sample's change:     %8.3f ms %8.3f ms  %s\n", changed.median, changed.worst,
                bench::interactionVerdict(changed));
    std::printf("  the same, every count taken afresh:    %8.3f ms %8.3f ms  %s\n", recounted.median, recounted.worst,
                bench::interactionVerdict(recounted));
    std::printf("  a sample's first change after a count: %8.4f ms %8.4f ms\n", firstChange.median, firstChange.worst);
    std::printf("  the %d changes after it, the longest:  %8.4f ms %8.4f ms\n", laterChanges, laterChange.median,
                laterChange.worst);
    std::printf("  the %d changes after it, all together: %8.4f ms %8.4f ms\n", laterChanges, laterTotal.median,
                laterTotal.worst);
    std::printf("  rows rebuilt on an expansion, to frame: %8.3f ms %8.3f ms  %s\n", rebuilt.median, rebuilt.worst,
                bench::interactionVerdict(rebuilt));
    std::printf("  a sample's change shown in its rows:    %8.3f ms %8.3f ms  %s\n", shownChange.median,
                shownChange.worst, shownChange.median < 1 ? "within target (1 ms)" : "over target (1 ms)");
    std::printf("  sidebar repaint:                        %8.3f ms %8.3f ms\n", repaint.median, repaint.worst);
    std::fflush(stdout);
    manager.setLibraries({});
    QCoreApplication::processEvents();
    return listed.median * 1000 / sampleCount;
}

} // namespace

int run(int argc, char** argv)
{
    bench::AppWindow app(argc, argv);
    const QList<int> counts = bench::numbersFrom(argc, argv, 1, {20000, 100000});
    bench::printMachine();
    std::printf("library sidebar in the main window (%s); target at 100,000 samples: median under 8 ms, none over "
                "16 ms idle\n",
                qPrintable(QGuiApplication::platformName()));
    QList<double> perSample;
    for (const int count : counts)
        perSample.append(measure(count, app));
    for (qsizetype i = 1; i < counts.size(); ++i)
        std::printf("per-sample cost of the listing, %d vs %d samples: x%.2f (1.00 is linear)\n", counts[i],
                    counts[i - 1], perSample[i] / perSample[i - 1]);
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_sidebar
