#include "library/services/LibraryScanner.h"

#include "analysis/AudioAnalyzer.h"
#include "library/services/LibraryStore.h"
#include "library/services/LibraryTree.h"
#include "model/metadata/MetadataStore.h"
#include "model/rules/CollectionRules.h"
#include "model/rules/SquidSalmpleRules.h"
#include "platform/CancellablePause.h"
#include "platform/FetchAhead.h"
#include "platform/FileError.h"
#include "platform/FinderOrder.h"
#include "platform/FolderListing.h"
#include "platform/PathNames.h"
#include "platform/LibraryAccess.h"
#include "platform/TemporaryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <vector>


namespace {

// What the tree is built from: the folders, audio files and bank-information files of a folder.
struct DirectoryEntry {
    enum class Kind { folder, sample, bankInfo };
    Kind kind = Kind::folder;
    QString path;
    // Samples only, from the listing's own stat call; absent when unknown.
    std::optional<FileState> state;
    // Samples only: the known extension the name ends in (as Sample::fileExtensionOf gives it),
    // taken while the name is at hand rather than read again from the path later.
    QString extension;
};
using Listing = std::optional<QList<DirectoryEntry>>; // absent: the folder could not be listed

// How many entries ahead of the one a pass over a listing reaches its path is asked for.
constexpr qsizetype kPathsAhead = 8;

// A folder's listing with the paths of its subfolders, noted while the entries are at hand: the
// walk of the next level would otherwise read every entry again, by then out of the cache.
struct ListedFolder {
    Listing listing;
    QStringList subfolders;
};

// The known extensions are lower-case ASCII: compared in place, since lower-casing a copy of
// every file's extension cost more than the test. The known extension matched, or null.
const QString* audioExtensionOf(QStringView extension, const QStringList& audioExtensions)
{
    for (const QString& known : audioExtensions) {
        if (known.size() != extension.size())
            continue;
        qsizetype i = 0;
        for (; i < known.size(); ++i) {
            char16_t c = extension[i].unicode();
            if (c >= u'A' && c <= u'Z')
                c += u'a' - u'A';
            if (c != known[i].unicode())
                break;
        }
        if (i == known.size())
            return &known;
    }
    return nullptr;
}

// The path is kept by its sample as long as the library is open: prefix + name would append
// to a copy of the prefix and reserve nearly twice the length.
QString exactConcatenation(const QString& prefix, const QString& name)
{
    QString path;
    path.reserve(prefix.size() + name.size());
    return path.append(prefix).append(name);
}

// One pass: only audio files are stat'ed (for their size and date). Symbolic links are neither
// folders nor files here, so a link loop cannot make the walk run forever. Hidden (dot) entries
// are left out; among them, temporary files that an interrupted write of ours left behind are
// removed (TemporaryFiles::removeLeftover says when), so a start's first scan clears them. The
// entries come in file-browser order; bank "info.txt" items only in bank folders.
ListedFolder listFolder(const QString& directory, const QStringList& audioExtensions)
{
    const bool isBankFolder = SquidSalmpleSpec::bankNumber(PathNames::fileName(directory).toString()).has_value();
    struct Named {
        QString name;
        DirectoryEntry entry;
        bool spellable = true;
    };
    std::vector<Named> found;
    const FileResult failed = FolderListing::forEach(directory, [&](const FolderEntry& entry) {
        if (entry.isHidden()) {
            // A library is taken as this data folder's own, so that a killed save's whole copy
            // goes at the next start.
            TemporaryFiles::removeLeftover(entry.folderFd(), entry.name(), TemporaryFiles::Sharing::coveredByLock);
            return true;
        }
        const FolderEntry::Kind kind = entry.kind();
        if (kind != FolderEntry::Kind::folder && kind != FolderEntry::Kind::file)
            return true;
        Named item{entry.fileName(), {}, PathNames::isSpellable(entry.name())};
        if (kind == FolderEntry::Kind::folder) {
            item.entry.kind = DirectoryEntry::Kind::folder;
        } else if (isBankFolder && item.name.compare(QLatin1String("info.txt"), Qt::CaseInsensitive) == 0) {
            item.entry.kind = DirectoryEntry::Kind::bankInfo;
        } else if (const QString* known = audioExtensionOf(PathNames::extension(item.name), audioExtensions)) {
            item.entry.kind = DirectoryEntry::Kind::sample;
            item.entry.state = entry.fileState();
            item.entry.extension = *known;
        } else {
            return true;
        }
        found.push_back(std::move(item));
        return true;
    });
    if (failed && found.empty())
        return {};

    const std::vector<size_t> order =
        finderOrder(found.size(), [&found](size_t i) -> const QString& { return found[i].name; });
    const QString prefix = directory.endsWith(u'/') ? directory : directory + u'/';
    ListedFolder listed;
    QList<DirectoryEntry>& entries = listed.listing.emplace();
    entries.reserve(qsizetype(found.size()));
    for (const size_t index : order) {
        DirectoryEntry& entry = found[index].entry;
        // A name that is not valid UTF-8 is listed, under a path that reaches nothing: the one
        // it would be spelt with may be another file's.
        entry.path = found[index].spellable ? exactConcatenation(prefix, found[index].name)
                                            : PathNames::unreachablePath(prefix.chopped(1), found[index].name);
        if (entry.kind == DirectoryEntry::Kind::folder)
            listed.subfolders.append(entry.path);
        entries.append(std::move(entry));
    }
    return listed;
}

// Every folder at and below root, listed a level at a time with the folders of a level side by
// side: listing waits on the disk and sorting names is costly, building the tree is neither.
QHash<QString, Listing> listTree(const QString& root, const QSet<QString>& extensions)
{
    const QStringList audioExtensions(extensions.begin(), extensions.end());
    // Gathered first and put in a table of the right size at the end: grown as the levels came
    // in, the table was built again at every doubling.
    std::vector<std::pair<QString, Listing>> listed;
    QStringList level{root};
    while (!level.isEmpty()) {
        const auto list = [&audioExtensions](const QString& directory) { return listFolder(directory, audioExtensions); };
        QList<ListedFolder> levelListed;
        if (level.size() == 1)
            levelListed.append(list(level.first()));
        else
            levelListed = QtConcurrent::blockingMapped<QList<ListedFolder>>(&BackgroundPools::folderListings(), level, list);
        QStringList next;
        for (qsizetype i = 0; i < level.size(); ++i) {
            next.append(levelListed.at(i).subfolders);
            listed.emplace_back(level.at(i), std::move(levelListed[i].listing));
        }
        level = std::move(next);
    }
    QHash<QString, Listing> listings;
    listings.reserve(qsizetype(listed.size()));
    for (auto& [directory, listing] : listed)
        listings.insert(directory, std::move(listing));
    return listings;
}

// What the cached lookup needs of the samples a walk of directory will make, in their order.
void appendSampleInfos(const QHash<QString, Listing>& listings, const QString& directory,
                       const std::optional<QString>& libraryURL, AudioAnalyzer::LookupInfos& infos)
{
    const auto listing = listings.constFind(directory);
    if (listing == listings.cend() || !*listing)
        return;
    const QList<DirectoryEntry>& entries = **listing;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Each info takes a reference to its path, far out of the cache for a large library.
        if (i + kPathsAhead < entries.size())
            FetchAhead::text(entries[i + kPathsAhead].path);
        const DirectoryEntry& entry = entries[i];
        if (entry.kind == DirectoryEntry::Kind::folder)
            appendSampleInfos(listings, entry.path, libraryURL, infos);
        else if (entry.kind == DirectoryEntry::Kind::sample)
            infos.append(entry.path, entry.extension, libraryURL, entry.state);
    }
}

// Lets go of the listings, each entry's path asked for ahead when this is their last holder: a
// large library's listings are far out of the cache by the time they are done with.
void releaseListings(QHash<QString, Listing>& listings)
{
    if (listings.isDetached())
        for (Listing& listing : listings)
            if (listing)
                FetchAhead::releaseList(*listing, [](const DirectoryEntry& entry) -> const QString& { return entry.path; });
    listings = {};
}

qsizetype sampleCount(const QHash<QString, Listing>& listings)
{
    qsizetype count = 0;
    for (const Listing& listing : listings)
        if (listing)
            count += std::count_if(listing->begin(), listing->end(), [](const DirectoryEntry& entry) {
                return entry.kind == DirectoryEntry::Kind::sample;
            });
    return count;
}

struct ListedTree {
    QHash<QString, Listing> listings;
    std::optional<QFuture<AudioAnalyzer::CachedLookup>> lookup;
};

// A restart's listing, with the cached results of its samples looked up (for the type given) on
// the analyser's threads as soon as it is in: started from the main thread, the lookup would
// wait for it, which makes the items meanwhile and, at a start, draws the window.
QCoro::Task<ListedTree> listTreeAndLookUpInBackground(QString root, QString libraryURL, AudioAnalyzer* analyzer,
                                                      std::optional<CollectionType> lookupType)
{
    QFuture<ListedTree> listing = QtConcurrent::run(&BackgroundPools::fileWork(), [=] {
        ListedTree listed{listTree(root, Sample::audioExtensions()), std::nullopt};
        if (lookupType)
            listed.lookup = QtConcurrent::run(&analyzer->pool(), [=, listings = listed.listings]() mutable {
                AudioAnalyzer::LookupInfos infos = analyzer->lookUpInfos(sampleCount(listings));
                appendSampleInfos(listings, root, std::optional(libraryURL), infos);
                releaseListings(listings);
                return analyzer->lookUpCached(std::move(infos), *lookupType);
            });
        return listed;
    });
    ListedTree listed = co_await listing;
    // Out of the future's store, which the pool lets go of only some time later.
    std::ignore = listing.takeResult();
    co_return listed;
}

struct Walk {
    // Made once for the walk: every sample is given it, and an optional made from the text for
    // each one took and dropped a reference to the one text, on several threads at once.
    const std::optional<QString>& libraryURL;
    const QHash<QString, Listing>& listings;
    QList<SamplePtr>& samples;
    // The library's tree sink when the tree is made for its whole tree (none otherwise). Each
    // node joins as it is made, while at hand: the library's join would walk them all again, out
    // of the cache for a large library.
    std::shared_ptr<TreeChangeSink> treeSink;

    QList<FileSystemItemPtr> folder(const QString& directory)
    {
        const auto listing = listings.constFind(directory);
        if (listing == listings.cend() || !*listing)
            return {};
        const QList<DirectoryEntry>& entries = **listing;
        QList<FileSystemItemPtr> nodes;
        nodes.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // A sample reads its path whole and takes a reference to it.
            if (i + kPathsAhead < entries.size())
                FetchAhead::text(entries[i + kPathsAhead].path);
            nodes.append(item(entries[i]));
        }
        return nodes;
    }

    FileSystemItemPtr item(const DirectoryEntry& entry)
    {
        FileSystemItemPtr node = unjoinedItem(entry);
        // After its children are given: a node in a tree tells its library of the change.
        node->joinTree(treeSink);
        return node;
    }

    FileSystemItemPtr unjoinedItem(const DirectoryEntry& entry)
    {
        switch (entry.kind) {
        case DirectoryEntry::Kind::folder: {
            FileSystemItemPtr node = FileSystemItem::create(entry.path, true);
            node->setChildren(folder(entry.path));
            return node;
        }
        case DirectoryEntry::Kind::bankInfo: {
            FileSystemItemPtr node = FileSystemItem::create(entry.path, false);
            node->setMetadataType(MetadataFileType::squidBankInfo);
            return node;
        }
        case DirectoryEntry::Kind::sample:
            break;
        }
        SamplePtr sample = entry.state ? Sample::create(entry.path, libraryURL, entry.state->size, entry.extension)
                                       : Sample::create(entry.path, libraryURL);
        samples.append(sample);
        return FileSystemItem::create(sample);
    }
};

// Makes the items and samples of a listed tree: on a worker, so that the main thread only
// installs them. The root's folders are made side by side (a hundred thousand records took a
// third of a second on one thread, and a start waits for them), each with its samples in a list
// of its own, joined in the tree's order. A library's whole tree joins its tree sink here.
LibraryScanner::ScannedFolder buildTree(const QString& root, const QString& libraryURL,
                                        const QHash<QString, Listing>& listings,
                                        std::shared_ptr<TreeChangeSink> treeSink = nullptr)
{
    LibraryScanner::ScannedFolder scanned;
    const auto top = listings.constFind(root);
    if (top == listings.cend() || !*top)
        return scanned;
    const QList<DirectoryEntry>& entries = **top;
    const std::optional<QString> library(libraryURL);
    struct Part {
        FileSystemItemPtr node;
        QList<SamplePtr> samples;
    };
    std::vector<Part> parts(size_t(entries.size()));
    std::vector<int> folders;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].kind == DirectoryEntry::Kind::folder)
            folders.push_back(i);
    const auto makePart = [&](int i) {
        Walk walk{library, listings, parts[size_t(i)].samples, treeSink};
        parts[size_t(i)].node = walk.item(entries[i]);
    };
    if (folders.size() > 1)
        QtConcurrent::blockingMap(&BackgroundPools::folderListings(), folders, makePart);
    else
        std::for_each(folders.begin(), folders.end(), makePart);

    qsizetype total = entries.size();
    for (const Part& part : parts)
        total += part.samples.size();
    scanned.samples.reserve(total);
    scanned.items.reserve(entries.size());
    Walk walk{library, listings, scanned.samples, treeSink};
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != DirectoryEntry::Kind::folder) {
            scanned.items.append(walk.item(entries[i]));
            continue;
        }
        scanned.items.append(std::move(parts[size_t(i)].node));
        scanned.samples.append(std::move(parts[size_t(i)].samples));
    }
    return scanned;
}

// Making the items of a listed tree is long work too (a second for a hundred thousand files): it
// runs off the main thread.
QCoro::Task<LibraryScanner::ScannedFolder> buildTreeInBackground(QString root, QString libraryURL,
                                                               QHash<QString, Listing> listings,
                                                               std::shared_ptr<TreeChangeSink> treeSink)
{
    QFuture<LibraryScanner::ScannedFolder> building = QtConcurrent::run(
        &BackgroundPools::fileWork(), [root, libraryURL, listings = std::move(listings), treeSink]() mutable {
            LibraryScanner::ScannedFolder scanned = buildTree(root, libraryURL, listings, treeSink);
            releaseListings(listings);
            // Counted here while nothing else reaches the items: at 100,000 files that is most of
            // a frame the main thread's first listing of them would otherwise spend.
            scanned.counts = FolderCounts::countedAhead(scanned.items, scanned.samples);
            return scanned;
        });
    co_return co_await building;
}

} // namespace

LibraryScanner::LibraryScanner(AudioAnalyzer& analyzer, std::function<MetadataStore&()> metadataStore,
                               LibraryStore& store, HandOver handOver)
    : analyzer_(analyzer), metadataStore_(std::move(metadataStore)), store_(store), handOver_(std::move(handOver))
{
    storeLoading_.setMaxThreadCount(1);
}

QList<FileSystemItemPtr> LibraryScanner::scanDirectory(const QString& directoryURL, const QString& libraryURL,
                                                       QList<SamplePtr>& samples) const
{
    const QString root = QDir::cleanPath(directoryURL);
    const QHash<QString, Listing> listings = listTree(root, Sample::audioExtensions());
    const std::optional<QString> library(libraryURL);
    Walk walk{library, listings, samples, nullptr};
    return walk.folder(root);
}

QCoro::Task<LibraryScanner::ScannedFolder> LibraryScanner::scanDirectoryInBackground(QString directoryURL,
                                                                                    QString libraryURL)
{
    const QString root = QDir::cleanPath(directoryURL);
    QFuture<ScannedFolder> scanning = QtConcurrent::run(&BackgroundPools::fileWork(), [root, libraryURL] {
        return buildTree(root, libraryURL, listTree(root, Sample::audioExtensions()));
    });
    co_return co_await scanning;
}

QCoro::Task<LibraryScanner::ScannedFolder> LibraryScanner::scanPlacedInBackground(QList<QString> urls,
                                                                                 QString libraryURL)
{
    QFuture<ScannedFolder> scanning = QtConcurrent::run(&BackgroundPools::fileWork(), [urls, libraryURL] {
        const std::optional<QString> library(libraryURL);
        ScannedFolder placed;
        placed.items.reserve(urls.size());
        for (const QString& url : urls) {
            if (QFileInfo(url).isDir()) {
                const QString root = QDir::cleanPath(url);
                const QHash<QString, Listing> listings = listTree(root, Sample::audioExtensions());
                Walk walk{library, listings, placed.samples, nullptr};
                FileSystemItemPtr node = FileSystemItem::create(url, true);
                node->setChildren(walk.folder(root));
                placed.items.append(std::move(node));
            } else {
                SamplePtr sample = Sample::create(url, libraryURL);
                placed.samples.append(sample);
                placed.items.append(FileSystemItem::create(sample));
            }
        }
        return placed;
    });
    co_return co_await scanning;
}

QCoro::Task<> LibraryScanner::scanLibrary(SampleLibraryPtr library, bool detectType)
{
    // Members are read only before the first suspension, or after the listing while the scanner
    // lives: the owner may be gone after it.
    AudioAnalyzer& analyzer = analyzer_;
    const HandOver handOver = handOver_;
    const std::weak_ptr<int> alive = lifetime_;
    // From the listing's end up to the analysis nothing yields, so observers see the new tree,
    // the new samples and the verdict together.
    library->setIsScanning(true);
    library->setScanProgress(0);
    library->setScanPhase(QStringLiteral("Scanning files..."));
    library->setStructureValidation(std::nullopt);

    const QString url = library->url();
    const LibraryAccess access(url);

    // A sample library's scan takes the cached results and the pitch index right after the walk:
    // both are read from disk on other threads while the folders are walked.
    if (library->isMasterLibrary()) {
        analyzer.cache().loadInBackground();
        std::ignore = QtConcurrent::run(static_cast<QThreadPool*>(&storeLoading_),
                                        [metadataStore = metadataStore_] { metadataStore(); });
    }

    const QString root = QDir::cleanPath(url);
    // With the type known, the cached results are looked up on other threads while the samples
    // are made on another.
    const CollectionType lookupType = library->collectionType();
    const bool lookUp = library->isMasterLibrary() && !detectType;
    std::optional<QFuture<AudioAnalyzer::CachedLookup>> lookup;
    ScannedFolder scanned;
    for (;;) {
        const quint64 revision = library->treeRevision();
        QCoro::Task<ListedTree> listing =
            listTreeAndLookUpInBackground(root, url, &analyzer, lookUp ? std::optional(lookupType) : std::nullopt);
        ListedTree listed = co_await listing;
        if (alive.expired())
            co_return;
        lookup = std::move(listed.lookup);
        QCoro::Task<ScannedFolder> building =
            buildTreeInBackground(root, url, std::move(listed.listings), library->treeSink());
        scanned = co_await building;
        if (alive.expired())
            co_return;
        if (library->treeRevision() == revision)
            break;
    }
    // A library made a collection, or given another type, while it was listed is judged as it is
    // now, from its samples once they are made.
    if (lookup && (!library->isMasterLibrary() || library->collectionType() != lookupType))
        lookup.reset();
    const QList<SamplePtr>& samples = scanned.samples;
    const QList<FileSystemItemPtr>& rootItems = scanned.items;
    library->setCountedTree(rootItems, samples, std::move(scanned.counts));
    store_.applyIgnoredFlags(samples);

    if (detectType) {
        const CollectionType detected = CollectionType::detect(url, rootItems);
        library->setCollectionType(detected);
        store_.saveModuleType(url, detected);
    }
    revalidateStructure(library);

    if (library->isMasterLibrary()) {
        library->setScanPhase(QStringLiteral("Loading cached analysis..."));
        // The walk held the event loop for a while; the window gets its turn (at a start: to
        // appear) before the cached results, often all ready by now, are applied in one go.
        CancellablePause turn(std::chrono::milliseconds(0), std::stop_token());
        co_await turn;
        std::optional<AudioAnalyzer::CachedLookup> cached;
        if (lookup) {
            QFuture<AudioAnalyzer::CachedLookup> started = std::move(*lookup);
            cached = co_await started;
        }
        QCoro::Task<> loading = cached ? analyzer.applyCachedLookup(samples, std::move(*cached))
                                       : analyzer.applyCachedAnalyses(samples, library->collectionType());
        co_await loading;
        if (handOver)
            handOver(library);
    } else {
        library->setScanPhase(QStringLiteral("Analyzing samples..."));
        const std::weak_ptr<SampleLibrary> weakLibrary = library;
        auto progress = [weakLibrary](int finished, int total) {
            if (const SampleLibraryPtr target = weakLibrary.lock())
                target->setScanProgress(total < 1 ? 1.0 : double(finished) / double(total));
        };
        QCoro::Task<> analysing = analyzer.analyzeBatch(samples, library->collectionType(), 4, progress);
        co_await analysing;
    }

    library->setScanProgress(1.0);
    library->setScanPhase(QString());
    library->setIsScanning(false);
}

QCoro::Task<> LibraryScanner::rescanFolder(FileSystemItemPtr folder, SampleLibraryPtr library)
{
    AudioAnalyzer& analyzer = analyzer_;
    const std::weak_ptr<int> alive = lifetime_;
    const QString folderURL = folder->url();
    const QString libraryURL = library->url();
    const LibraryAccess access(libraryURL);

    // A listing taken before one of our own operations placed or removed a node would undo it
    // on arrival (a folder made just after a delete vanished from the window): while the tree
    // moved on during a listing, the folder is listed again.
    ScannedFolder scanned;
    for (;;) {
        const quint64 revision = library->treeRevision();
        QCoro::Task<ScannedFolder> scanning = scanDirectoryInBackground(folderURL, libraryURL);
        scanned = co_await scanning;
        if (alive.expired())
            co_return;
        if (library->treeRevision() == revision)
            break;
    }
    const QList<SamplePtr>& newSamples = scanned.samples;
    const QList<FileSystemItemPtr>& children = scanned.items;

    QSet<QString> oldLocations;
    for (const SamplePtr& sample : LibraryTree::collectSamples({folder}))
        oldLocations.insert(sample->url());
    QList<SamplePtr> samples;
    samples.reserve(library->samples().size() + newSamples.size());
    for (const SamplePtr& sample : library->samples())
        if (!oldLocations.contains(sample->url()))
            samples.append(sample);
    samples.append(newSamples);
    library->setSamples(samples);
    folder->setChildren(children);
    store_.applyIgnoredFlags(newSamples);

    if (library->isMasterLibrary()) {
        QCoro::Task<> loading = analyzer.applyCachedAnalyses(newSamples, library->collectionType());
        co_await loading;
    } else {
        QCoro::Task<> analysing = analyzer.analyzeBatch(newSamples, library->collectionType(), 4);
        co_await analysing;
    }

    revalidateStructure(library);
}

void LibraryScanner::revalidateStructure(const SampleLibraryPtr& library)
{
    library->setStructureValidation(
        library->collectionType().spec().validateLibrary(library->rootItems(), library->url()));
}
