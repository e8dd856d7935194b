#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"
#include "platform/FileOperations.h"
#include "platform/LibraryAccess.h"
#include "platform/PathNames.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>

QCoro::Task<LibraryManager::ImportResult> LibraryManager::importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                                                                      std::optional<QString> folderURL, bool overwrite)
{
    const QString libraryURL = library->url();
    const QString target = folderURL.value_or(libraryURL);
    const LibraryAccess access(libraryURL);
    auto destinationFor = [&](const QString& source) { return QDir(target).filePath(QFileInfo(source).fileName()); };

    ImportResult result;
    std::optional<QString> refusal;
    // A folder named by the caller must not lead the copies out of the library.
    if (!FileOperations::isInside(target, libraryURL))
        refusal = QStringLiteral("Cannot create destination folder: ") + FileError(EACCES).text();
    else if (!FileOperations::exists(target))
        if (const FileResult failed = FileOperations::createFolders(target))
            refusal = QStringLiteral("Cannot create destination folder: ") + failed->text();
    if (refusal) {
        for (const QString& source : fileURLs)
            result.failed.append({source, destinationFor(source), false, refusal});
        co_return result;
    }

    for (const QString& source : fileURLs) {
        const QString destination = destinationFor(source);
        if (FileOperations::exists(destination)) {
            // A file dropped onto its own folder is its own destination: never replace it.
            if (!overwrite || FileOperations::isSameFile(source, destination)) {
                result.skipped.append({source, destination, false, QStringLiteral("File already exists")});
                continue;
            }
            if (QFileInfo(destination).isDir() && !QFileInfo(destination).isSymLink()) {
                result.failed.append({source, destination, false,
                                      QStringLiteral("Cannot overwrite existing file: ") + FileError(EISDIR).text()});
                continue;
            }
        }
        const auto existing = overwrite ? FileOperations::Existing::replace : FileOperations::Existing::keep;
        // A dropped folder comes with everything in it, as the file browser would copy it.
        const QFileInfo dropped(source);
        const bool isFolder = dropped.isDir() && !dropped.isSymLink();
        if (const FileResult failed = isFolder ? FileOperations::copyFolder(source, destination)
                                               : FileOperations::copyFile(source, destination, existing))
            result.failed.append({source, destination, false, QStringLiteral("Copy failed: ") + failed->text()});
        else
            result.imported.append({source, destination, true, std::nullopt});
    }

    if (!result.imported.isEmpty()) {
        QList<QString> destinations;
        for (const auto& entry : result.imported)
            destinations.append(entry.destinationURL);
        QCoro::Task<> adding = addImportedFiles(destinations, library);
        co_await adding;
    }
    co_return result;
}

QCoro::Task<> LibraryManager::addImportedFiles(QList<QString> urls, SampleLibraryPtr library)
{
    QPointer<LibraryManager> self(this);
    const QString libraryURL = library->url();
    const LibraryAccess access(libraryURL);

    for (const QString& url : urls) {
        if (!self)
            break;
        QList<SamplePtr> added;
        FileSystemItemPtr node;
        // An imported folder enters the tree with its contents, listed as a scan lists them.
        if (QFileInfo(url).isDir()) {
            node = FileSystemItem::create(url, true);
            node->setChildren(scanDirectory(url, libraryURL, added));
        } else {
            added.append(Sample::create(url, libraryURL));
            node = FileSystemItem::create(added.first());
        }
        library->setSamples(library->samples() + added);
        LibraryTree::placeTreeItem(library, node, PathNames::parent(url));

        for (const SamplePtr& sample : std::as_const(added)) {
            QCoro::Task<> analysis = self->collaborators_.analyzer.analyze(sample, library->collectionType());
            co_await analysis;
            if (!self)
                co_return;
        }
    }
    if (self)
        revalidateStructure(library);
}
