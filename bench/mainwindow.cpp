// The main window's state on a large library, offscreen: the time from selecting a library to
// the window's state settled (selection cleared, sidebar folder resolved, inspector and toolbar
// values recomputed), a recount of the tag, rating and pitch counts (done off the main thread:
// the figure is the time until published and the longest stall of the main thread meanwhile),
// and a jump to a sample three folders deep, until its two later turns have run. The libraries
// are built in memory as a scan would leave them; every sample has metadata and a pitch.
// Target: each main-thread figure under one frame (16 ms).
//
//   bench_mainwindow [sample count ...]   (default: 2000 20000)

#include "BenchSupport.h"
#include "OffscreenViews.h"
#include "library/manager/LibraryManager.h"
#include "model/metadata/MetadataStore.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/main/ContentViewModel.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int samplesPerFolder = 20;
constexpr int runs = 15;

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

double bestOf(const std::function<void()>& prepare, const std::function<double()>& measure)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        best = std::min(best, measure());
    }
    return best;
}


// What the machine itself costs: an idle event loop's longest stretch over `milliseconds`.
double idleStall(int duration)
{
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        bench::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < duration)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        best = std::min(best, probe.longest());
    }
    return best;
}

void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void measure(int sampleCount, const QString& work)
{
    MetadataStore::shared().clearAll();
    LibraryManager manager;
    const Built built = buildLibrary(work + QStringLiteral("/Samples%1").arg(sampleCount), sampleCount);
    const Built other = buildLibrary(work + QStringLiteral("/Card%1").arg(sampleCount), 200);
    other.library->setIsMasterLibrary(false);
    manager.setLibraries({built.library, other.library});
    ContentViewModel model(manager);
    const SampleLibraryPtr library = built.library;
    const FileSystemItemPtr firstFolder = library->rootItems().first();

    // Selecting the library, with a selection and a sidebar folder to clear or resolve.
    const double select = bestOf(
        [&] {
            manager.setSelectedLibrary(other.library);
            model.selectFolder(library, firstFolder);
            manager.setSelectedLibrary(other.library);
            model.setSelectedSampleIDs({other.library->samples().first()->id()});
            model.setInspectedSample(other.library->samples().first());
            drainEvents();
        },
        [&] {
            QElapsedTimer clock;
            clock.start();
            manager.setSelectedLibrary(library);
            const bool settled = model.selectedSampleIDs().isEmpty() && model.sidebarSelectedFolder() == firstFolder
                                 && model.inspectorSelection().kind == InspectorSelection::Kind::folder;
            drainEvents();
            const double elapsed = bench::milliseconds(clock);
            if (!settled)
                std::fprintf(stderr, "state did not settle\n");
            return elapsed;
        });

    // A recount, timed until every value is published, and the longest stretch the main thread
    // was held meanwhile (of the best run: on a shared machine any run may be preempted).
    double longestStall = 1e300;
    int changes = 0;
    const double recount = bestOf([&] { drainEvents(); }, [&] {
        // The pitch counts change at every run, so that their publication marks the end. The
        // store's own saving of that change is done before the clock starts: it is not the
        // window's work.
        MetadataStore::shared().setPitchNote(QStringLiteral("C"), built.deepest->url() + QString::number(++changes));
        UserDefaults::standard().sync();
        bool published = false;
        QMetaObject::Connection done =
            QObject::connect(&model, &ContentViewModel::pitchCountsChanged, [&] { published = true; });
        QElapsedTimer clock;
        clock.start();
        bench::StallProbe probe;
        NotificationCenter::shared().postMetadataDidChange();
        while (!published)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double elapsed = bench::milliseconds(clock);
        QObject::disconnect(done);
        longestStall = std::min(longestStall, probe.longest());
        return elapsed;
    });

    const double jump = bestOf(
        [&] {
            manager.setSelectedLibrary(other.library);
            drainEvents();
        },
        [&] {
            QElapsedTimer clock;
            clock.start();
            model.navigateToSample(built.deepest->url());
            while (model.isNavigatingProgrammatically())
                QCoreApplication::processEvents();
            const double elapsed = bench::milliseconds(clock);
            if (model.inspectedSample() != built.deepest || !model.sidebarSelectedFolder())
                std::fprintf(stderr, "jump did not arrive\n");
            return elapsed;
        });

    std::printf("%d samples in %d folders (best of %d):\n", sampleCount, int(library->samples().size()) / samplesPerFolder,
                runs);
    std::printf("  select library, state settled:        %8.3f ms\n", select);
    std::printf("  recount of %d tags, 5 ratings, pitch: %8.3f ms until published, main thread held %.3f ms at a stretch\n",
                int(model.availableTags().size()), recount, longestStall);
    std::printf("  jump three folders deep, both turns:  %8.3f ms\n", jump);
    std::fflush(stdout);
    manager.setSelectedLibrary(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenViews views(argc, argv);
    const QList<int> counts = bench::numbersFrom(argc, argv, 1, {2000, 20000});
    std::printf("main window state; target: each main-thread figure under 16 ms\n");
    std::printf("an idle event loop here is held %.3f ms at a stretch (the machine's own share)\n", idleStall(80));
    for (const int count : counts)
        measure(count, views.path());
    return 0;
}
