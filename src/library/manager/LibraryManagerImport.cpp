#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"
#include "library/services/LibraryScanner.h"
#include "library/transfer/SampleTransfer.h"
#include "platform/BackgroundPool.h"
#include "platform/FileOperations.h"
#include "platform/LibraryAccess.h"
#include "platform/PathNames.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>

namespace {

// Importing files dropped from outside: each keeps its name, and its bytes unless they are not
// the WAV that a ".wav" name promises.
class ImportSteps : public TransferSteps {
public:
    ImportSteps(const QString& target, LibraryManager::ImportResult& result) : target_(target), result_(result)
    {
    }

    bool begin(int index, int total, const SamplePtr&) override
    {
        // Grown file by file, the list of tens of thousands would be moved again and again in
        // the turns that hand the copies over.
        if (index == 0)
            result_.imported.reserve(total);
        return true;
    }
    // Nothing is shown until every file is copied, and a name is the dropped file's own: a
    // drop of tens of thousands of files is copied in groups, not handed over file by file.
    int groupSize() const override { return 256; }
    // A dropped folder comes with everything in it, as the file browser would copy it.
    TransferMethod method(const Sample& sample) override
    {
        const QFileInfo dropped(sample.url());
        return dropped.isDir() && !dropped.isSymLink() ? TransferMethod::copyFolder : TransferMethod::copy;
    }
    QString destination(int, const Sample& sample, TransferMethod) override
    {
        return QDir(target_).filePath(PathNames::fileName(sample.url()).toString());
    }

    void finish(const SamplePtr& sample, const TransferOutcome& outcome) override
    {
        using Kind = TransferOutcome::Kind;
        const QString source = sample->url();
        switch (outcome.kind) {
        case Kind::written:
            result_.imported.append({source, outcome.destination, true, std::nullopt});
            break;
        case Kind::alreadyThere:
            result_.skipped.append({source, outcome.destination, false, QStringLiteral("File already exists")});
            break;
        case Kind::folderInTheWay:
            result_.failed.append({source, outcome.destination, false,
                                   QStringLiteral("Cannot overwrite existing file: ") + FileError(EISDIR).text()});
            break;
        case Kind::refused:
        case Kind::failed:
            result_.failed.append({source, outcome.destination, false, describeFailure(outcome)});
            break;
        }
    }

private:
    static QString describeFailure(const TransferOutcome& outcome)
    {
        if (outcome.failure) {
            if (const auto* conversion = std::get_if<ConversionFailure>(&*outcome.failure))
                return QStringLiteral("Conversion failed: ") + describe(*conversion);
            return QStringLiteral("Copy failed: ") + std::get<FileError>(*outcome.failure).text();
        }
        return QStringLiteral("Copy failed: ") + FileError(EIO).text();
    }

    const QString& target_;
    LibraryManager::ImportResult& result_;
};

// What the transfer copies from, made off the main thread: a drop may bring tens of thousands
// of files, and each is asked for its size.
QCoro::Task<QList<SamplePtr>> transferSources(QList<QString> fileURLs)
{
    QFuture<QList<SamplePtr>> making = QtConcurrent::run(&BackgroundPools::fileWork(), [fileURLs] {
        QList<SamplePtr> made;
        made.reserve(fileURLs.size());
        for (const QString& url : fileURLs)
            made.append(Sample::create(url));
        return made;
    });
    co_return co_await making;
}

// New items of one folder and its children as they were before them; `ordered` is both, sorted.
struct Placing {
    QString parentURL;
    QList<FileSystemItemPtr> added;
    QList<FileSystemItemPtr> before;
    QList<FileSystemItemPtr> ordered;
};

// The new items by the folder they go into. Tens of thousands of them would hold the window
// while their paths are taken apart: grouped off the main thread.
QCoro::Task<QList<Placing>> groupInBackground(QList<QString> urls, QList<FileSystemItemPtr> items)
{
    QFuture<QList<Placing>> grouping = QtConcurrent::run(&BackgroundPools::fileWork(), [urls, items] {
        QMap<QString, QList<FileSystemItemPtr>> byParent;
        for (qsizetype i = 0; i < urls.size(); ++i)
            byParent[PathNames::parent(urls.at(i))].append(items.at(i));
        QList<Placing> placings;
        for (auto group = byParent.cbegin(); group != byParent.cend(); ++group)
            placings.append({group.key(), group.value(), {}, {}});
        return placings;
    });
    co_return co_await grouping;
}

struct Ordered {
    QList<Placing> placings;
    QList<SamplePtr> samples; // the library's list with the new samples after it
};

// Sorting a folder's children takes tens of milliseconds once a drop brings tens of thousands
// of files into it, and so does lengthening a list of 100,000 samples: both run off the main
// thread. Nodes' names never change, so the nodes already in the tree may be read there.
QCoro::Task<Ordered> orderInBackground(QList<Placing> placings, QList<SamplePtr> listed, QList<SamplePtr> added)
{
    QFuture<Ordered> ordering = QtConcurrent::run(&BackgroundPools::fileWork(), [placings, listed, added]() mutable {
        for (Placing& placing : placings) {
            placing.ordered = placing.before + placing.added;
            LibraryTree::sortTreeItems(placing.ordered);
        }
        return Ordered{std::move(placings), listed + added};
    });
    co_return co_await ordering;
}

} // namespace

QCoro::Task<LibraryManager::ImportResult> LibraryManager::importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                                                                      std::optional<QString> folderURL, bool overwrite)
{
    QPointer<LibraryManager> self(this);
    const QString libraryURL = library->url();
    const QString target = folderURL.value_or(libraryURL);
    const LibraryAccess access(libraryURL);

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
            result.failed.append({source, QDir(target).filePath(PathNames::fileName(source).toString()), false, refusal});
        co_return result;
    }

    QCoro::Task<QList<SamplePtr>> making = transferSources(fileURLs);
    const QList<SamplePtr> sources = co_await making;
    if (!self)
        co_return result;
    TransferSettings settings;
    settings.overwriteExisting = overwrite;
    ImportSteps steps(target, result);
    QCoro::Task<bool> transferring = SampleTransfer::run(sources, settings, converter_, steps, QPointer<QObject>(this));
    const bool complete = co_await transferring;
    if (!complete || !self)
        co_return result;

    if (!result.imported.isEmpty()) {
        QList<QString> destinations;
        for (const auto& entry : result.imported)
            destinations.append(entry.destinationURL);
        QCoro::Task<> adding = self->addImportedFiles(destinations, library);
        co_await adding;
    }
    co_return result;
}

QCoro::Task<> LibraryManager::addImportedFiles(QList<QString> urls, SampleLibraryPtr library)
{
    QPointer<LibraryManager> self(this);
    const QString libraryURL = library->url();
    const LibraryAccess access(libraryURL);

    // Everything enters the list and the tree in one change each: a change per file would have
    // the window react once per file to the whole library. An imported folder enters the tree
    // with its contents, listed as a scan lists them.
    QCoro::Task<LibraryScanner::ScannedFolder> scanning = LibraryScanner::scanPlacedInBackground(urls, libraryURL);
    LibraryScanner::ScannedFolder placed = co_await scanning;
    if (!self)
        co_return;
    const QList<SamplePtr>& added = placed.samples;
    QCoro::Task<QList<Placing>> grouping = groupInBackground(urls, placed.items);
    QList<Placing> placings = co_await grouping;
    if (!self)
        co_return;
    for (Placing& placing : placings)
        placing.before = LibraryTree::childrenOf(library, placing.parentURL);
    QList<SamplePtr> listed = library->samples();
    QCoro::Task<Ordered> ordering = orderInBackground(std::move(placings), listed, added);
    Ordered ordered = co_await ordering;
    if (!self)
        co_return;
    // A list that changed meanwhile is lengthened here instead.
    const bool listStood = library->samples().isSharedWith(listed);
    listed = {}; // the list replaced below is then released off the main thread
    library->setSamples(listStood ? std::move(ordered.samples) : library->samples() + added);
    for (const Placing& placing : std::as_const(ordered.placings))
        LibraryTree::placeOrderedTreeItems(library, placing.added, placing.parentURL, placing.before, placing.ordered);

    for (const SamplePtr& sample : std::as_const(added)) {
        QCoro::Task<> analysis = self->collaborators_.analyzer.analyze(sample, library->collectionType());
        co_await analysis;
        if (!self)
            co_return;
    }
    if (self)
        LibraryScanner::revalidateStructure(library);
}
