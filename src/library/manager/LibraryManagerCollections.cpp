/*
 * Makes a collection on disk and brings it into the list. Template names are checked first, then
 * the folders are made, and only after that are the bookmark and type stored and the library added
 * or reused, selected, scanned and analysed. A refusal or folder error comes back as text; past
 * that point the result is empty.
 */
#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"
#include "model/rules/CollectionRules.h"
#include "platform/FileOperations.h"
#include "platform/LibraryAccess.h"
#include "platform/UsageReports.h"

#include <QDir>
#include <QPointer>

QCoro::Task<std::optional<QString>> LibraryManager::createCollection(QString url, CollectionType type, int folderCount)
{
    QPointer<LibraryManager> self(this);
    url = QDir::cleanPath(url);
    const LibraryAccess access(url);

    // A template that would create folders outside the collection is refused before anything
    // is made.
    QString refusal;
    if (type.isCustom() && !presetFolderPaths(*type.presetId(), folderCount, &refusal))
        co_return refusal;
    std::optional<QString> failed;
    // A FileResult that holds a value is an error, so the template's folders are made only once
    // the collection's own folder is there.
    if (const FileResult created = FileOperations::createFolders(url))
        failed = created->text();
    else
        failed = type.isCustom() ? createPresetFolders(*type.presetId(), url, folderCount)
                                 : createModuleFolders(*type.builtInModule(), url, folderCount);
    if (failed)
        co_return failed;

    store_->saveBookmark(url);
    saveModuleType(url, type);
    UsageReports::shared().send(QStringLiteral("collectionCreated"), {{QStringLiteral("collectionType"), type.displayName()}});

    // A location already in the list keeps its one entry: two entries would share one bookmark.
    SampleLibraryPtr library;
    // Both sides are cleaned, so an entry stored as /a/b/ still matches /a/b.
    for (const auto& existing : libraries_)
        if (QDir::cleanPath(existing->url()) == url)
            library = existing;
    if (library) {
        library->setCollectionType(type);
    } else {
        library = SampleLibrary::create(url, std::nullopt, type);
        setLibraries(libraries_ + QList<SampleLibraryPtr>{library});
    }
    setSelectedLibrary(library);

    library->setIsScanning(true);
    library->setScanProgress(0);
    library->setScanPhase(QStringLiteral("Scanning files..."));
    // A reused entry still holds the contents of its last scan; they go before the new one starts.
    library->setSamples({});
    library->setRootItems({});
    library->setStructureValidation(std::nullopt);

    QCoro::Task<LibraryScanner::ScannedFolder> scanning = LibraryScanner::scanDirectoryInBackground(url, url);
    const LibraryScanner::ScannedFolder scanned = co_await scanning;
    // The manager can be gone after the wait, so store_ may be used only past this check.
    if (!self)
        co_return std::nullopt;
    const QList<SamplePtr>& samples = scanned.samples;
    library->setSamples(samples);
    library->setRootItems(scanned.items);
    store_->applyIgnoredFlags(samples);
    LibraryScanner::revalidateStructure(library);

    library->setScanPhase(QStringLiteral("Analyzing samples..."));
    QCoro::Task<> analysing = AudioAnalyzer::shared().analyzeBatch(samples, library->collectionType(), 4);
    co_await analysing;
    // From here only the library is touched, held by the local pointer, so self needs no second
    // check.
    library->setScanProgress(1.0);
    library->setScanPhase(QString());
    library->setIsScanning(false);
    co_return std::nullopt;
}
