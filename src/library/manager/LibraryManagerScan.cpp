/*
 * Reads a folder from disk into a tree of items and a flat list of samples, and puts both into a
 * library. The walk hands the same sample pointer to the tree and to the list. A full scan
 * replaces the library's whole contents, settles its type if asked, validates the structure and
 * then sees to the analysis. A folder rescan swaps one subtree and its samples, and falls back to
 * a full scan when the folder is not in the tree. Both hold security-scoped access while they work
 * and give it back only if it was granted.
 */
#include "library/manager/LibraryManager.h"

#include "model/analysis/AudioAnalyzer.h"
#include "model/rules/CollectionRules.h"
#include "model/rules/SquidSalmpleRules.h"
#include "platform/FinderOrder.h"
#include "platform/SecurityScopedAccess.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One folder or regular file found by listDirectory(). A size of -1 on an audio file means it
// could not be determined, and the sample is then created without one.
struct DirectoryEntry {
    QString name;
    bool isDirectory = false;
    bool isAudio = false;
    qint64 size = -1; // audio files only
};

// Gives the extension in lower case without its dot: "Kick.WAV" has its dot at 4 and yields "wav".
// A name whose last dot is missing, first or last, such as "kick", ".wav" or "kick.", yields an
// empty string.
QString lowerExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1 ? name.mid(dot + 1).toLower() : QString();
}

// One readdir pass: the file type comes with the entry on most file systems, so only audio
// files are stat'ed (for their size, relative to the open folder), and other entries only when
// the file system leaves the type out. Symbolic links are neither folders nor files here, so a
// link loop cannot make the walk run forever. Hidden (dot) entries are left out; among them,
// temporary files that an interrupted write of ours left behind are removed once a day old.
bool listDirectory(const QString& path, const QSet<QString>& audioExtensions, QList<DirectoryEntry>& entries)
{
    const QByteArray encoded = QFile::encodeName(path);
    // O_DIRECTORY makes the open fail on anything but a folder. Links are followed here, so a
    // starting folder that is itself a link can be read; links found inside a folder are dropped
    // below by their type.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    // Once fdopendir() succeeds the stream owns the descriptor and closedir() closes it, so it is
    // closed by hand only on this path.
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // This also catches "." and "..", which would otherwise send the walk back into the same
        // folder and up into its parent.
        if (entry->d_name[0] == '.') {
            TemporaryFiles::removeIfStale(fd, entry->d_name);
            continue;
        }
        DirectoryEntry item;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info{};
            // Without AT_SYMLINK_NOFOLLOW a link would be reported as the type of its target and
            // would get past the check below.
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        item.isDirectory = type == DT_DIR;
        const bool isRegularFile = type == DT_REG;
        if (!item.isDirectory && !isRegularFile)
            continue;
        item.name = QFile::decodeName(entry->d_name);
        item.isAudio = isRegularFile && audioExtensions.contains(lowerExtension(item.name));
        if (item.isAudio) {
            struct stat info{};
            // The raw d_name is used rather than the decoded name, so the lookup does not depend
            // on the conversion to QString. If it fails, the entry stays in the list with size -1.
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
                item.size = qint64(info.st_size);
        }
        entries.append(std::move(item));
    }
    ::closedir(dir);
    return true;
}

// A path without a slash is returned whole, since lastIndexOf() gives -1 and mid() then starts at
// 0. A trailing slash would give an empty name, which matters for the bank folder test.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Holds references to the caller's arguments, so it must not outlive the scanDirectory() call that
// creates it.
struct Walk {
    const QString& libraryURL;
    const QSet<QString>& extensions;
    QList<SamplePtr>& samples;

    QList<FileSystemItemPtr> folder(const QString& directory)
    {
        QList<DirectoryEntry> entries;
        // A folder that cannot be opened looks like an empty one: it keeps its node in the tree
        // but has no children.
        if (!listDirectory(directory, extensions, entries))
            return {};
        // readdir() returns entries in no particular order. The sort sets the order of the nodes
        // and of the samples, and being stable it leaves names that compare equal as they were
        // read.
        std::stable_sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
            return finderLess(a.name, b.name);
        });

        // Decided once per folder: an info.txt counts as bank info only directly inside a folder
        // whose name carries a bank number.
        const bool isBankFolder = SquidSalmpleSpec::bankNumber(lastComponent(directory)).has_value();
        // The file system root already ends in a slash; adding another would give "//name" paths
        // that match no url.
        const QString prefix = directory.endsWith(u'/') ? directory : directory + u'/';
        QList<FileSystemItemPtr> nodes;
        nodes.reserve(entries.size());
        // A regular file that is neither audio nor bank info gets no node, so it is invisible to
        // detection and validation as well.
        for (const DirectoryEntry& entry : entries) {
            const QString path = prefix + entry.name;
            if (entry.isDirectory) {
                FileSystemItemPtr node = FileSystemItem::create(path, true);
                // The recursion appends the subfolder's samples before the entries that follow it,
                // which leaves the list in the depth-first order of the tree.
                node->setChildren(folder(path));
                nodes.append(std::move(node));
            } else if (isBankFolder && entry.name.toLower() == QLatin1String("info.txt")) {
                FileSystemItemPtr node = FileSystemItem::create(path, false);
                node->setMetadataType(MetadataFileType::squidBankInfo);
                nodes.append(std::move(node));
            } else if (entry.isAudio) {
                SamplePtr sample = entry.size >= 0 ? Sample::create(path, libraryURL, entry.size)
                                                   : Sample::create(path, libraryURL);
                samples.append(sample);
                nodes.append(FileSystemItem::create(sample));
            }
        }
        return nodes;
    }
};

} // namespace

// Appends to samples without clearing it. The path is cleaned first because every child path is
// built from it and urls are later compared as plain text.
QList<FileSystemItemPtr> LibraryManager::scanDirectory(const QString& directoryURL,
                                                       const QString& libraryURL,
                                                       QList<SamplePtr>& samples) const
{
    Walk walk{libraryURL, supportedExtensions_, samples};
    return walk.folder(QDir::cleanPath(directoryURL));
}

QCoro::Task<> LibraryManager::scanLibrary(SampleLibraryPtr library, bool detectType)
{
    // The manager may be destroyed while the coroutine is suspended, so it is tested after each
    // co_await before use. The library needs no such test, as the by-value parameter keeps it
    // alive.
    QPointer<LibraryManager> self(this);
    // Everything up to the analysis runs without yielding, so observers see the new tree, the
    // new samples and the verdict together.
    library->setIsScanning(true);
    library->setScanProgress(0);
    library->setScanPhase(QStringLiteral("Scanning files..."));
    library->setStructureValidation(std::nullopt);

    const QString url = library->url();
    const bool accessGranted = SecurityScopedAccess::startAccessing(url);

    QList<SamplePtr> samples;
    const QList<FileSystemItemPtr> rootItems = scanDirectory(url, url, samples);
    library->setSamples(samples);
    library->setRootItems(rootItems);
    // The scan has created new sample objects, so the ignored flags are restored from the stored
    // urls.
    applyIgnoredFlags(samples);

    // Detection needs the finished tree and has to come before validation and analysis, which both
    // use the collection type.
    if (detectType) {
        const CollectionType detected = CollectionType::detect(url, rootItems);
        library->setCollectionType(detected);
        saveModuleType(url, detected);
    }
    library->setStructureValidation(library->collectionType().spec().validateLibrary(rootItems, url));

    // For the master library only cached results are awaited and the remaining samples go to the
    // background run. Any other library stays in the scanning state until its whole batch is
    // analysed.
    if (library->isMasterLibrary()) {
        library->setScanPhase(QStringLiteral("Loading cached analysis..."));
        QCoro::Task<> loading = AudioAnalyzer::shared().applyCachedAnalyses(samples, library->collectionType());
        co_await loading;
        if (self)
            self->startBackgroundAnalysis(library);
    } else {
        library->setScanPhase(QStringLiteral("Analyzing samples..."));
        // A weak pointer lets the progress callback outlive the library without keeping it alive.
        const std::weak_ptr<SampleLibrary> weakLibrary = library;
        auto progress = [weakLibrary](int finished, int total) {
            // An empty batch counts as complete, which avoids 0/0; 3 of 12 gives 0.25.
            if (const SampleLibraryPtr target = weakLibrary.lock())
                target->setScanProgress(total < 1 ? 1.0 : double(finished) / double(total));
        };
        QCoro::Task<> analysing =
            AudioAnalyzer::shared().analyzeBatch(samples, library->collectionType(), 4, progress);
        co_await analysing;
    }

    library->setScanProgress(1.0);
    library->setScanPhase(QString());
    library->setIsScanning(false);
    if (self)
        self->precacheWaveforms(library);
    if (accessGranted)
        SecurityScopedAccess::stopAccessing(library->url());
}

// Keeps the folder's own item and replaces its children, so the rest of the tree stays as it is.
// Only the samples found in this folder are looked up or analysed again.
QCoro::Task<> LibraryManager::rescanFolder(QString folderURL, SampleLibraryPtr library)
{
    const QString libraryURL = library->url();
    const bool accessGranted = SecurityScopedAccess::startAccessing(libraryURL);

    const FileSystemItemPtr folder = findFolderItem(folderURL, library->rootItems());
    if (!folder) {
        // Passing false keeps the library's present collection type.
        QCoro::Task<> scan = scanLibrary(library, false);
        co_await scan;
        if (accessGranted)
            SecurityScopedAccess::stopAccessing(libraryURL);
        co_return;
    }

    QList<SamplePtr> newSamples;
    const QList<FileSystemItemPtr> children = scanDirectory(folderURL, libraryURL, newSamples);

    // The old urls must be collected before setChildren() replaces the subtree they are read from.
    // If the library holds a, K/b and K/c, and c has been swapped for d on disk, rescanning K
    // drops b and c, keeps a and appends the new b and d.
    QSet<QString> oldLocations;
    for (const SamplePtr& sample : collectSamples({folder}))
        oldLocations.insert(sample->url());
    QList<SamplePtr> samples;
    samples.reserve(library->samples().size() + newSamples.size());
    for (const SamplePtr& sample : library->samples())
        if (!oldLocations.contains(sample->url()))
            samples.append(sample);
    samples.append(newSamples);
    library->setSamples(samples);
    folder->setChildren(children);
    applyIgnoredFlags(newSamples);

    if (library->isMasterLibrary()) {
        QCoro::Task<> loading = AudioAnalyzer::shared().applyCachedAnalyses(newSamples, library->collectionType());
        co_await loading;
    } else {
        QCoro::Task<> analysing = AudioAnalyzer::shared().analyzeBatch(newSamples, library->collectionType(), 4);
        co_await analysing;
    }

    // The verdict covers the whole tree, not just the rescanned folder, so it is worked out again
    // from the root items.
    library->setStructureValidation(
        library->collectionType().spec().validateLibrary(library->rootItems(), library->url()));
    if (accessGranted)
        SecurityScopedAccess::stopAccessing(libraryURL);
}
