// The library sidebar on large collections, offscreen: flattening an expanded folder tree with
// the counts of every listed folder, the same with only the top level listed (the counts still
// walk everything), a rebuild of the sidebar's rows (what an expansion or a scan's end costs,
// the library's own counts included), and a full repaint of the visible rows. Each collection
// has ten samples a folder, in groups of ten folders (one with nine inside it), with samples in
// every state. CPU time, best of 15 runs. Targets: flattening with counts under 16 ms at 5,000
// folders and 50,000 samples, a repaint under 4 ms, cost growing linearly with folders; the last
// lines give the per-folder cost of each size against the one before (the smallest tree still
// fits the caches).
//
//   bench_sidebar [folder count ...]   (default: 500 5000 50000)

#include "BenchSupport.h"
#include "OffscreenViews.h"
#include "library/manager/LibraryManager.h"
#include "model/validation/SampleValidation.h"
#include "views/main/ContentViewModel.h"
#include "views/main/sidebar/FlattenedFolder.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/main/sidebar/LibrarySidebarModel.h"
#include "views/main/sidebar/SidebarListView.h"

#include <QImage>

#include <cstdio>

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
    built.library->setRootItems(top);
    built.library->setSamples(samples);
    return built;
}

double milliseconds(const std::function<void()>& work)
{
    return bench::bestOf(runs, work) * 1000;
}

// Returns the cost a folder of flattening with counts, all expanded, in microseconds.
double measure(int folderCount, const QString& work)
{
    const Built built = buildCollection(work + QStringLiteral("/Card%1").arg(folderCount), folderCount);
    const SampleLibraryPtr& library = built.library;
    const int sampleCount = int(library->samples().size());

    int listed = 0;
    const double flatExpanded = milliseconds([&] {
        QList<FlattenedFolder> rows;
        flattenFolders(library->rootItems(), 0, built.folderIDs, rows);
        listed = int(rows.size());
    });
    const double flatCollapsed = milliseconds([&] {
        QList<FlattenedFolder> rows;
        flattenFolders(library->rootItems(), 0, {}, rows);
    });

    LibraryManager manager;
    ContentViewModel model(manager);
    model.setExpandedLibraryPaths({library->url()});
    model.setExpandedFolders(built.folderIDs);
    LibrarySidebar sidebar(model.sidebarArguments());
    sidebar.resize(260, 800);
    sidebar.show();
    const double setUp = milliseconds([&] {
        manager.setLibraries({});
        manager.setLibraries({library});
    });
    QCoreApplication::processEvents();
    int toggles = 0;
    const double rebuild = milliseconds([&] {
        // An expansion that changes no visible row still rebuilds them all.
        QSet<QString> folders = built.folderIDs;
        folders.insert(QStringLiteral("/elsewhere/%1").arg(++toggles));
        model.setExpandedFolders(folders);
    });

    SidebarListView* list = sidebar.collectionList();
    QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double repaint = milliseconds([&] { list->viewport()->render(&image); });
    const int visibleRows = list->viewport()->height() / std::max(1, list->rowRect(1).height());

    std::printf("%6d folders, %7d samples, %6d rows listed:\n", folderCount, sampleCount, listed);
    std::printf("  flatten with counts, all expanded:  %8.3f ms  (%.3f us a folder)\n", flatExpanded,
                flatExpanded * 1000 / folderCount);
    std::printf("  flatten with counts, top level only:%8.3f ms  (%.3f us a folder)\n", flatCollapsed,
                flatCollapsed * 1000 / folderCount);
    std::printf("  sidebar rows rebuilt:               %8.3f ms\n", rebuild);
    std::printf("  library listed (rows and watches):  %8.3f ms\n", setUp);
    std::printf("  repaint of ~%d visible rows:        %8.3f ms\n", visibleRows, repaint);
    std::fflush(stdout);
    manager.setLibraries({});
    return flatExpanded * 1000 / folderCount;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenViews views(argc, argv);
    const QList<int> counts = bench::numbersFrom(argc, argv, 1, {500, 5000, 50000});
    std::printf("library sidebar; targets: flatten with counts under 16 ms at 5,000 folders, repaint under 4 ms\n");
    QList<double> perFolder;
    for (const int count : counts)
        perFolder.append(measure(count, views.path()));
    for (qsizetype i = 1; i < counts.size(); ++i)
        std::printf("per-folder cost of flattening, %d vs %d folders: x%.2f (1.00 is linear)\n", counts[i],
                    counts[i - 1], perFolder[i] / perFolder[i - 1]);
    return 0;
}
