/*
 * Carries out the library actions by passing them to the manager. Most task methods return the
 * manager's own task unchanged. Importing and changing a collection's type need more than that, so
 * they go through the two free coroutines, which take the manager as a pointer argument and so
 * never touch the action object after a suspension. The void methods call straight through and
 * leave nothing to await.
 */
#include "views/main/actions/ManagerLibraryActions.h"

#include "library/manager/LibraryManager.h"

namespace {

// The per-file results are not shown: the manager reports its own failures.
QCoro::Task<> importDiscardingResults(LibraryManager* manager, QList<QString> fileURLs, SampleLibraryPtr library,
                                      std::optional<QString> destinationURL)
{
    // The manager's task yields an ImportResult and the interface promises a plain task, so this
    // coroutine awaits the one and finishes as the other, dropping the result.
    QCoro::Task<LibraryManager::ImportResult> importing =
        manager->importFiles(std::move(fileURLs), std::move(library), std::move(destinationURL), false);
    co_await importing;
}

// The parameters are taken by value so that they live in the coroutine's frame until the scan has
// finished, whatever the caller does with its own copies.
QCoro::Task<> applyCollectionType(LibraryManager* manager, SampleLibraryPtr library, CollectionType type)
{
    // A QCoro task starts running as soon as it is called, so the type has to be set and saved
    // before scanLibrary is called for the scan to find the new one.
    library->setCollectionType(type);
    manager->saveModuleType(library->url(), type);
    QCoro::Task<> scan = manager->scanLibrary(library, false);
    co_await std::move(scan);
}

} // namespace

QCoro::Task<> ManagerLibraryActions::addCollection(QString folderURL)
{
    return manager_.addCollection(std::move(folderURL), std::nullopt);
}

QCoro::Task<> ManagerLibraryActions::addSampleLibrary(QString folderURL)
{
    return manager_.addSampleLibrary(std::move(folderURL));
}

QCoro::Task<> ManagerLibraryActions::importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                                                 std::optional<QString> destinationURL)
{
    // Passes the manager's address, not this object, into the coroutine.
    return importDiscardingResults(&manager_, std::move(fileURLs), std::move(library), std::move(destinationURL));
}

QCoro::Task<> ManagerLibraryActions::moveSamples(QList<SamplePtr> samples, QString destinationURL,
                                                 SampleLibraryPtr library)
{
    // The last argument is fixed here, as in the folder, rename and create calls below; users of
    // the interface have no say in it.
    return manager_.moveSamples(std::move(samples), std::move(destinationURL), std::move(library), true);
}

QCoro::Task<> ManagerLibraryActions::moveFolder(QString sourceURL, QString destinationURL, SampleLibraryPtr library)
{
    return manager_.moveFolder(std::move(sourceURL), std::move(destinationURL), std::move(library), true);
}

QCoro::Task<> ManagerLibraryActions::renameItem(QString oldURL, QString newURL, SampleLibraryPtr library)
{
    return manager_.renameItem(std::move(oldURL), std::move(newURL), std::move(library), true);
}

QCoro::Task<> ManagerLibraryActions::createFolder(std::optional<QString> parentURL, QString name,
                                                  SampleLibraryPtr library)
{
    return manager_.createFolder(std::move(parentURL), std::move(name), std::move(library), true);
}

QCoro::Task<> ManagerLibraryActions::rescanLibrary(SampleLibraryPtr library)
{
    // Passes the same flag as applyCollectionType, so a requested rescan and the one after a type
    // change ask the manager for the same scan.
    return manager_.scanLibrary(std::move(library), false);
}

QCoro::Task<bool> ManagerLibraryActions::trashItem(QString url, SampleLibraryPtr library)
{
    // Goes to the manager's file operations, and their bool reaches the caller as the task's
    // result.
    return manager_.fileOperations().trashItem(std::move(url), std::move(library));
}

QCoro::Task<> ManagerLibraryActions::analyzeSample(SamplePtr sample, CollectionType type)
{
    return manager_.analyzeSamples(std::move(sample), std::move(type));
}

QCoro::Task<> ManagerLibraryActions::setCollectionType(SampleLibraryPtr library, CollectionType type)
{
    return applyCollectionType(&manager_, std::move(library), std::move(type));
}

void ManagerLibraryActions::toggleIgnored(const SamplePtr& sample)
{
    manager_.toggleIgnored(sample);
}

void ManagerLibraryActions::setAsSampleLibrary(const SampleLibraryPtr& library)
{
    manager_.setAsSampleLibrary(library);
}

void ManagerLibraryActions::unsetAsSampleLibrary(const SampleLibraryPtr& library)
{
    manager_.unsetAsSampleLibrary(library);
}

void ManagerLibraryActions::setCustomColor(const SampleLibraryPtr& library, const std::optional<QString>& colorName)
{
    // The library object is changed first and the choice saved after; a nullopt colour is handed
    // to both in the same way.
    library->setCustomColorOverride(colorName);
    manager_.saveCustomColor(colorName, library);
}

void ManagerLibraryActions::removeLibrary(const SampleLibraryPtr& library)
{
    manager_.removeLibrary(library);
}
