// The application's main window on a large library, offscreen, as the user meets it: the time
// from selecting a library to the frame that shows it (selection cleared, sidebar folder
// resolved, browser, inspector and toolbar following), the same with no folder chosen (the
// library's own inspector, counting its samples), a recount of the tag, rating and pitch
// counts (done off the main thread: the figure is the time until published and the longest
// stall of the main thread meanwhile), and a jump to a sample three folders deep, until both its
// later turns have run and the frame shows it. First, with the libraries just listed, the window
// is left idle while the sidebar counts ahead (its folder counts, then each library's path index
// made whole); that idle work's longest stretch is a figure of its own, since its timer would
// otherwise fall into whichever later pass it reached. Last, a Refresh's new list of the library,
// with nothing selected and with every sample selected (which the selection follows). The libraries are built in memory as a
// scan would leave them; every sample has metadata and a pitch. Median and worst of 15 passes.
// Target: each main-thread figure under one frame (16 ms) at 100,000 samples.
//
//   bench_mainwindow [sample count ...]   (default: 20000 100000)

#include "AppWindow.h"
#include "library/manager/LibraryManager.h"
#include "model/metadata/MetadataStore.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/main/ContentViewState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench_mainwindow {

namespace {

constexpr int samplesPerFolder = 20;
constexpr int runs = 15;
// Long enough for the sidebar's wait before counting ahead and all its steps.
constexpr int idleMilliseconds = 750;

struct Built {
    SampleLibraryPtr library;
    SamplePtr deepest; // last in the library's order, three folders deep
};

// Folders root/Gi/Sj/Dk, ten of each under each, with the samples in the innermost ones.
Built buildLibrary(const QString& root, int sampleCount)
{
    Built built;
    built.library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
    built.library->setIsMasterLibrary(true);
    const int leafFolders = std::max(1, sampleCount / samplesPerFolder);
    QList<SamplePtr> samples;
    QList<FileSystemItemPtr> top;
    QList<std::pair<QString, QString>> notes;
    static const char* noteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int leaf = 0; leaf < leafFolders; ++leaf) {
        const int g = leaf / 100, s = (leaf / 10) % 10, d = leaf % 10;
        const QString gPath = root + QStringLiteral("/G%1").arg(g);
        const QString sPath = gPath + QStringLiteral("/S%1").arg(s);
        const QString dPath = sPath + QStringLiteral("/D%1").arg(d);
        if (s == 0 && d == 0) {
            top.append(FileSystemItem::create(gPath, true));
            top.last()->setChildren(QList<FileSystemItemPtr>{});
        }
        FileSystemItemPtr gItem = top.last();
        QList<FileSystemItemPtr> gChildren = *gItem->children();
        if (d == 0) {
            gChildren.append(FileSystemItem::create(sPath, true));
            gChildren.last()->setChildren(QList<FileSystemItemPtr>{});
            gItem->setChildren(gChildren);
        }
        FileSystemItemPtr sItem = gChildren.last();
        QList<FileSystemItemPtr> files;
        for (int i = 0; i < samplesPerFolder; ++i) {
            const QString path = dPath + QStringLiteral("/sample%1.wav").arg(i, 2, 10, QLatin1Char('0'));
            SamplePtr sample = Sample::create(path, root, 1000);
            sample->setDuration(1.0);
            samples.append(sample);
            files.append(FileSystemItem::create(sample));
            notes.append({QLatin1String(noteNames[samples.size() % 12]), path});
            SampleMetadata metadata;
            metadata.tags = {QStringLiteral("tag%1").arg(samples.size() % 20)};
            metadata.rating = samples.size() % 5 + 1;
            MetadataStore::shared().updateMetadata(metadata, path);
        }
        FileSystemItemPtr dItem = FileSystemItem::create(dPath, true);
        dItem->setChildren(files);
        QList<FileSystemItemPtr> sChildren = *sItem->children();
        sChildren.append(dItem);
        sItem->setChildren(sChildren);
    }
    MetadataStore::shared().setPitchNotes(notes);
    built.library->setRootItems(top);
    built.library->setSamples(samples);
    built.deepest = samples.last();
    return built;
}



// The tree again with a new record for each file, as a rescan makes it; `samples` gets them in
// the tree's order.
QList<FileSystemItemPtr> relistedTree(const QList<FileSystemItemPtr>& items, const QString& root,
                                      QList<SamplePtr>& samples)
{
    QList<FileSystemItemPtr> copies;
    for (const FileSystemItemPtr& item : items) {
        if (item->isFolder()) {
            FileSystemItemPtr folder = FileSystemItem::create(item->url(), true);
            folder->setChildren(relistedTree(item->children().value_or(QList<FileSystemItemPtr>()), root, samples));
            copies.append(folder);
        } else if (item->sample()) {
            SamplePtr sample = Sample::create(item->url(), root, 1000);
            sample->setDuration(1.0);
            samples.append(sample);
            copies.append(FileSystemItem::create(sample));
        }
    }
    return copies;
}

void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void measure(int sampleCount, bench::AppWindow& app)
{
    MetadataStore::shared().clearAll();
    LibraryManager& manager = app.manager();
    const Built built = buildLibrary(app.path() + QStringLiteral("/Samples%1").arg(sampleCount), sampleCount);
    const Built other = buildLibrary(app.path() + QStringLiteral("/Card%1").arg(sampleCount), 200);
    other.library->setIsMasterLibrary(false);
    manager.setLibraries({built.library, other.library});
    // The samples the inspector shows have their files, for its player's waveform.
    for (const SamplePtr& shown : {built.deepest, other.library->samples().first()}) {
        QDir().mkpath(QFileInfo(shown->url()).path());
        bench::writeFile(shown->url(), 44100, 1, 16, 1.0,
                         [](int64_t frame, int channel) { return bench::musicLike(frame, channel, 44100); });
    }
    ContentViewState& model = app.content()->model();
    QWidget* window = app.window();
    const SampleLibraryPtr library = built.library;
    const FileSystemItemPtr firstFolder = library->rootItems().first();
    drainEvents();

    // Left idle with the libraries just listed: a quarter second after its rows last changed, the
    // sidebar counts ahead, one step a turn, the last making each library's path index whole.
    double idleStretch = 0;
    {
        bench::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < idleMilliseconds)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        idleStretch = probe.longest();
    }

    // Selecting the library, with a selection and a sidebar folder to clear or resolve.
    int unsettled = 0;
    std::vector<double> selectCpus;
    const bench::Spread select = bench::reactions(
        runs, window,
        [&] {
            manager.setSelectedLibrary(other.library);
            model.selectFolder(library, firstFolder);
            manager.setSelectedLibrary(other.library);
            model.selection().setSelectedSampleIDs({other.library->samples().first()->id()});
            model.selection().setInspectedSample(other.library->samples().first());
        },
        [&] {
            manager.setSelectedLibrary(library);
            const bool settled = model.selection().selectedSampleIDs().isEmpty() && model.sidebarSelectedFolder() == firstFolder
                                 && model.inspectorSelection().kind == InspectorSelection::Kind::folder;
            unsettled += settled ? 0 : 1;
        },
        &selectCpus);
    const bench::Spread selectCpu = bench::spreadOf(selectCpus);

    // Selecting it again with no folder chosen: the library's own inspector and its counts.
    int unsettledBare = 0;
    std::vector<double> bareCpus;
    const bench::Spread bare = bench::reactions(
        runs, window,
        [&] {
            manager.setSelectedLibrary(other.library);
            model.selectFolder(other.library, nullptr);
        },
        [&] {
            manager.setSelectedLibrary(library);
            const bool settled = !model.sidebarSelectedFolder()
                                 && model.inspectorSelection().kind == InspectorSelection::Kind::library;
            unsettledBare += settled ? 0 : 1;
        },
        &bareCpus);
    const bench::Spread bareCpu = bench::spreadOf(bareCpus);

    // A recount, timed until every value is published, and the longest stretch the main thread
    // was held meanwhile.
    std::vector<double> recounts, stalls;
    int changes = 0;
    for (int run = 0; run < runs; ++run) {
        drainEvents();
        // The pitch counts change at every run, so that their publication marks the end. The
        // store's own saving of that change is done before the clock starts: it is not the
        // window's work.
        MetadataStore::shared().setPitchNote(QStringLiteral("C"), built.deepest->url() + QString::number(++changes));
        UserDefaults::standard().sync();
        bool published = false;
        QMetaObject::Connection done =
            QObject::connect(&model.filterCounts(), &FilterCounts::pitchCountsChanged, [&] { published = true; });
        QElapsedTimer clock;
        clock.start();
        bench::StallProbe probe;
        NotificationCenter::shared().postMetadataDidChange();
        while (!published)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        recounts.push_back(bench::milliseconds(clock));
        QObject::disconnect(done);
        stalls.push_back(probe.longest());
    }
    const bench::Spread recount = bench::spreadOf(recounts);
    const bench::Spread stall = bench::spreadOf(stalls);

    // Each jump's wall time, the main thread's own CPU time within it, and how often the thread
    // was taken off its core: on a shared machine a slow jump may be only a wait for a core.
    int missed = 0;
    std::vector<double> jumps, jumpCpus;
    long worstTaken = 0;
    double worstJump = 0, worstJumpCpu = 0;
    for (int run = 0; run < runs; ++run) {
        manager.setSelectedLibrary(other.library);
        drainEvents();
        const double cpuStart = bench::threadMilliseconds();
        const long takenBefore = bench::involuntarySwitches();
        jumps.push_back(bench::reactionMs(window, [&] {
            model.relatedSampleJump().navigateToSample(built.deepest->url());
            while (model.relatedSampleJump().isNavigatingProgrammatically())
                QCoreApplication::processEvents();
            missed += model.selection().inspectedSample() == built.deepest && model.sidebarSelectedFolder() ? 0 : 1;
        }));
        jumpCpus.push_back(bench::threadMilliseconds() - cpuStart);
        if (jumps.back() > worstJump) {
            worstJump = jumps.back();
            worstJumpCpu = jumpCpus.back();
            worstTaken = bench::involuntarySwitches() - takenBefore;
        }
    }
    const bench::Spread jump = bench::spreadOf(jumps);
    const bench::Spread jumpCpu = bench::spreadOf(jumpCpus);

    // A Refresh's new list, every file a new record at its path, to the frame that shows it: with
    // nothing selected, and with every sample selected and the last one inspected, which the
    // window follows to their new records.
    manager.setSelectedLibrary(library);
    drainEvents();
    int unfollowed = 0;
    const auto relist = [&](bool selectingAll, std::vector<double>* cpus) {
        QList<SamplePtr> next;
        QList<FileSystemItemPtr> tree;
        return bench::reactions(
            runs, window,
            [&] {
                next.clear();
                tree = relistedTree(library->rootItems(), library->url(), next);
                QSet<QUuid> ids;
                if (selectingAll)
                    for (const SamplePtr& sample : library->samples())
                        ids.insert(sample->id());
                model.selection().setSelectedSampleIDs(ids);
                model.selection().setInspectedSample(selectingAll ? library->samples().last() : nullptr);
            },
            [&] {
                library->setRootItems(tree);
                library->setSamples(next);
                const bool followed = !selectingAll
                                      || (model.selection().inspectedSample() == next.last()
                                          && model.selection().selectedSampleIDs().size() == next.size());
                unfollowed += followed ? 0 : 1;
            },
            cpus);
    };
    std::vector<double> relistCpus, relistAllCpus;
    const bench::Spread relisted = relist(false, &relistCpus);
    const bench::Spread relistedAll = relist(true, &relistAllCpus);
    const bench::Spread relistCpu = bench::spreadOf(relistCpus);
    const bench::Spread relistAllCpu = bench::spreadOf(relistAllCpus);
    model.selection().setSelectedSampleIDs({});
    model.selection().setInspectedSample(nullptr);

    if (unsettled || unsettledBare || missed || unfollowed)
        std::fprintf(stderr, "%d selections did not settle, %d jumps did not arrive, %d new lists were not followed\n",
                     unsettled + unsettledBare, missed, unfollowed);

    std::printf("%d samples in %d folders (median, worst of %d):\n", sampleCount,
                int(library->samples().size()) / samplesPerFolder, runs);
    std::printf("  left idle %d ms, counting ahead:        main thread held %.3f ms at the longest stretch\n",
                idleMilliseconds, idleStretch);
    std::printf("  select library, to its frame:          %8.3f ms %8.3f ms; main thread's CPU %.3f ms %.3f ms\n",
                select.median, select.worst, selectCpu.median, selectCpu.worst);
    std::printf("  select it with no folder, to its frame: %7.3f ms %8.3f ms; main thread's CPU %.3f ms %.3f ms\n",
                bare.median, bare.worst, bareCpu.median, bareCpu.worst);
    std::printf("  recount of %d tags, 5 ratings, pitch:   %8.3f ms %8.3f ms until published; main thread held "
                "%.3f ms %.3f ms at a stretch\n",
                int(model.filterCounts().availableTags().size()), recount.median, recount.worst, stall.median,
                stall.worst);
    std::printf("  jump three folders deep, to its frame: %8.3f ms %8.3f ms; main thread's CPU %.3f ms %.3f ms; "
                "slowest: %.3f ms CPU, taken off its core %ld times\n",
                jump.median, jump.worst, jumpCpu.median, jumpCpu.worst, worstJumpCpu, worstTaken);
    std::printf("  a Refresh's new list, to its frame:     %8.3f ms %8.3f ms; main thread's CPU %.3f ms %.3f ms\n",
                relisted.median, relisted.worst, relistCpu.median, relistCpu.worst);
    std::printf("  the same, every sample selected:        %8.3f ms %8.3f ms; main thread's CPU %.3f ms %.3f ms\n",
                relistedAll.median, relistedAll.worst, relistAllCpu.median, relistAllCpu.worst);
    std::fflush(stdout);
    manager.setSelectedLibrary(nullptr);
    manager.setLibraries({});
    drainEvents();
}

} // namespace

int run(int argc, char** argv)
{
    bench::AppWindow app(argc, argv);
    const QList<int> counts = bench::numbersFrom(argc, argv, 1, {20000, 100000});
    bench::printMachine();
    std::printf("main window (%s); target: each main-thread figure under 16 ms at 100,000 samples\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("an idle event loop here is held %.3f ms at a stretch (the machine's own share)\n", bench::idleStall(80));
    for (const int count : counts)
        measure(count, app);
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_mainwindow
