// The window's actions on the library manager, its toolbar's actions and the jump to a
// related sample.

#include "views/main/ContentViewModel.h"

#include "audio/player/AudioPlayer.h"
#include "library/manager/LibraryManager.h"

#include <QPointer>

namespace {

// The per-file results are not shown: the manager reports its own failures.
QCoro::Task<> importDiscardingResults(LibraryManager* manager, QList<QString> fileURLs, SampleLibraryPtr library,
                                      std::optional<QString> destinationURL)
{
    QCoro::Task<LibraryManager::ImportResult> importing =
        manager->importFiles(std::move(fileURLs), std::move(library), std::move(destinationURL), false);
    co_await importing;
}

} // namespace

void ContentViewModel::startTask(std::function<QCoro::Task<>()> operation)
{
    // Queued on the manager, which outlives every window: the task may outlive this one.
    QMetaObject::invokeMethod(
        &libraryManager_,
        [operation = std::move(operation)] {
            QCoro::Task<> task = operation();
            Q_UNUSED(task); // a dropped task runs on to its end
        },
        Qt::QueuedConnection);
}

// --- folder choosers ---------------------------------------------------------------------------------

void ContentViewModel::showAddCollectionPanel()
{
    if (!folderChooser_)
        return;
    const std::optional<QString> folder = folderChooser_(QStringLiteral("Select a folder containing audio samples"),
                                                         QStringLiteral("Add Library"));
    if (!folder)
        return;
    LibraryManager* manager = &libraryManager_;
    startTask([manager, url = *folder] { return manager->addCollection(url, std::nullopt); });
}

void ContentViewModel::showSampleLibraryPanel()
{
    if (!folderChooser_)
        return;
    const std::optional<QString> folder =
        folderChooser_(QStringLiteral("Select your master sample folder"), QStringLiteral("Set Sample Library"));
    if (!folder)
        return;
    LibraryManager* manager = &libraryManager_;
    startTask([manager, url = *folder] { return manager->addSampleLibrary(url); });
}

// --- the sidebar's callbacks ------------------------------------------------------------------------

void ContentViewModel::openNewLibrarySheet()
{
    setShowingNewLibrarySheet(true);
}

void ContentViewModel::dropSamples(const SampleLibraryPtr& library, const QString& destinationURL,
                                   const QList<QUuid>& sampleIDs)
{
    dropTargetLibrary_ = library;
    dropTargetFolderURL_ = destinationURL;
    droppedSampleIDs_ = sampleIDs;
    setShowingCopyToLibrarySheet(true);
}

void ContentViewModel::selectFolder(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    libraryManager_.setSelectedLibrary(library);
    setSidebarSelectedFolder(library, folder);
    if (!isNavigatingProgrammatically_) {
        setSelectedSampleIDs({});
        setSelectedFolderItem(nullptr);
        setInspectedSample(nullptr);
    }
}

void ContentViewModel::moveSamplesToFolder(const QList<SamplePtr>& samples, const QString& destinationURL,
                                           const SampleLibraryPtr& library)
{
    LibraryManager* manager = &libraryManager_;
    startTask([manager, samples, destinationURL, library] {
        return manager->moveSamples(samples, destinationURL, library, true);
    });
}

void ContentViewModel::moveFolderToFolder(const QString& sourceURL, const QString& destinationURL,
                                          const SampleLibraryPtr& library)
{
    LibraryManager* manager = &libraryManager_;
    startTask([manager, sourceURL, destinationURL, library] {
        return manager->moveFolder(sourceURL, destinationURL, library, true);
    });
}

QCoro::Task<> ContentViewModel::importToFolder(QList<QString> fileURLs, QString destinationURL,
                                               SampleLibraryPtr library)
{
    // Not queued: the drop awaits the import before it removes its temporary copies.
    return importDiscardingResults(&libraryManager_, std::move(fileURLs), std::move(library),
                                   std::move(destinationURL));
}

// --- the browser's callbacks ------------------------------------------------------------------------

void ContentViewModel::rescanLibrary()
{
    if (const SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        LibraryManager* manager = &libraryManager_;
        startTask([manager, library] { return manager->scanLibrary(library, false); });
    }
}

void ContentViewModel::rescanFolder(const QString& folderURL)
{
    if (const SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        LibraryManager* manager = &libraryManager_;
        startTask([manager, folderURL, library] { return manager->rescanFolder(folderURL, library); });
    }
}

QCoro::Task<> ContentViewModel::renameFile(QString oldURL, QString newURL)
{
    const SampleLibraryPtr library = libraryManager_.selectedLibrary();
    if (!library)
        co_return;
    // The views follow the renamed file as they do after an undo (followRelocation).
    QCoro::Task<> renaming = libraryManager_.renameItem(oldURL, newURL, library, true);
    co_await renaming;
}

void ContentViewModel::toggleIgnore(const SamplePtr& sample)
{
    libraryManager_.toggleIgnored(sample);
}

QCoro::Task<> ContentViewModel::importFiles(QList<QString> fileURLs, std::optional<QString> destinationURL)
{
    if (const SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> importing = importDiscardingResults(&libraryManager_, std::move(fileURLs), library,
                                                          std::move(destinationURL));
        co_await importing;
    }
}

QCoro::Task<> ContentViewModel::moveFiles(QList<SamplePtr> samples, QString destinationURL)
{
    if (const SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> moving = libraryManager_.moveSamples(std::move(samples), std::move(destinationURL), library, true);
        co_await moving;
    }
}

QCoro::Task<> ContentViewModel::moveFolder(QString sourceURL, QString destinationURL)
{
    if (const SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> moving = libraryManager_.moveFolder(std::move(sourceURL), std::move(destinationURL), library, true);
        co_await moving;
    }
}

QCoro::Task<> ContentViewModel::createFolder(std::optional<QString> parentURL, QString name)
{
    if (const SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> creating = libraryManager_.createFolder(std::move(parentURL), std::move(name), library, true);
        co_await creating;
    }
}

// --- toolbar and the related-sample jump --------------------------------------------------------------

void ContentViewModel::refresh()
{
    rescanLibrary();
}

void ContentViewModel::navigateToSample(const QString& path)
{
    SampleLibraryPtr library;
    SamplePtr sample;
    for (const SampleLibraryPtr& candidate : libraryManager_.libraries()) {
        for (const SamplePtr& each : candidate->samples()) {
            if (each->url() == path) {
                library = candidate;
                sample = each;
                break;
            }
        }
        if (sample)
            break;
    }
    if (!sample)
        return;

    setIsNavigatingProgrammatically(true);
    libraryManager_.setSelectedLibrary(library);
    setBrowseFilter(BrowseFilter::none());
    QSet<QString> libraries = sidebarExpansion_->expandedLibraryPaths();
    libraries.insert(library->url());
    sidebarExpansion_->setExpandedLibraryPaths(libraries);
    const FolderPath found = findFolderPath(sample, library->rootItems());
    QSet<QString> folders = sidebarExpansion_->expandedFolders();
    for (const QString& id : found.ids)
        folders.insert(id);
    sidebarExpansion_->setExpandedFolders(folders);
    setSidebarSelectedFolder(library, found.folder);
    setSelectedFolderItem(nullptr);
    if (found.folder)
        sidebarExpansion_->setScrollToFolderID(found.folder->id());
    setShowingInspector(true);

    // The selection waits a turn of the event loop, after the columns have taken the new
    // library; the flag falls a turn after that.
    QMetaObject::invokeMethod(
        this,
        [this, sample] {
            setSelectedSampleIDs({sample->id()});
            setScrollToSampleID(sample->id());
            setInspectedSample(sample);
            QMetaObject::invokeMethod(
                this, [this] { setIsNavigatingProgrammatically(false); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

ContentViewModel::FolderPath ContentViewModel::findFolderPath(const SamplePtr& sample,
                                                              const QList<FileSystemItemPtr>& items,
                                                              const QStringList& path)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item->isFolder() || !item->children())
            continue;
        const QStringList here = path + QStringList{item->id()};
        for (const FileSystemItemPtr& child : *item->children()) {
            if (!child->isFolder() && child->sample() && child->sample()->id() == sample->id())
                return {item, here};
        }
        if (FolderPath found = findFolderPath(sample, *item->children(), here); found.folder)
            return found;
    }
    return {};
}
