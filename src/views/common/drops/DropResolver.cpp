#include "views/common/drops/DropResolver.h"

#include "library/transfer/DroppedFiles.h"
#include "model/library/FolderTransferable.h"
#include "platform/BackgroundPool.h"
#include "platform/PathNames.h"
#include "views/common/drops/ItemProviderLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace DropResolver {

namespace {

// The path of a local file URL; none for a name that is not valid UTF-8, which Qt would spell
// as another name.
std::optional<QString> spelledPath(const QUrl& url)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.contains('\0') || !PathNames::isSpellable(bytes.constData()))
        return std::nullopt;
    return QDir::cleanPath(url.toLocalFile());
}

// The same, telling the user about a name that cannot be spelt.
std::optional<QString> localPath(const QUrl& url)
{
    std::optional<QString> path = spelledPath(url);
    if (!path)
        DroppedFiles::reportUnspellable(url.toLocalFile());
    return path;
}

// An item as the drop's loop reads it. A file manager's drop names tens of thousands of files:
// their paths are spelt off the main thread, before the loop.
struct Reading {
    QStringList types;
    bool taken = true;
    // A local file the drop named, read from its snapshot without a load: its path, or none
    // with the name Qt spells for it when it cannot be spelt.
    bool namesFile = false;
    std::optional<QString> path;
    QString spelt;
};

QList<Reading> readingsOf(const QList<ItemProviderPtr>& providers, const QStringList& acceptedTypes)
{
    QList<Reading> readings;
    readings.reserve(providers.size());
    for (const ItemProviderPtr& provider : providers) {
        Reading reading;
        reading.types = provider->registeredTypeIdentifiers();
        reading.taken = acceptedTypes.isEmpty()
                        || std::any_of(acceptedTypes.cbegin(), acceptedTypes.cend(), [&](const QString& type) {
                               return DragTypes::offered(reading.types, type);
                           });
        if (const std::optional<QUrl> dropped = provider->droppedFileURL(); reading.taken && dropped && dropped->isLocalFile()) {
            reading.namesFile = true;
            reading.path = spelledPath(*dropped);
            if (!reading.path)
                reading.spelt = dropped->toLocalFile();
        }
        readings.append(std::move(reading));
    }
    return readings;
}

// The local path of an item that names no dropped file: the file URL it loads, else a private
// copy of the first of its representations that gives one.
QCoro::Task<std::optional<QString>> loadFile(ItemProviderPtr provider, QStringList types, TemporaryCopies* copies)
{
    if (DragTypes::offered(types, DragTypes::fileURL)) {
        QCoro::Task<std::optional<QUrl>> loading = ItemProviderLoader::loadFileURL(provider);
        const std::optional<QUrl> url = co_await loading;
        if (url && url->isLocalFile())
            co_return localPath(*url);
    }
    for (const QString& type : types) {
        QCoro::Task<std::optional<QString>> copying = ItemProviderLoader::loadFileRepresentation(provider, type);
        const std::optional<QString> copy = co_await copying;
        if (copy) {
            copies->add(*copy);
            co_return copy;
        }
    }
    co_return std::nullopt;
}

SamplePtr sampleAt(const QList<SamplePtr>& samples, const QString& path)
{
    for (const SamplePtr& sample : samples)
        if (sample->url() == path)
            return sample;
    return nullptr;
}

// The dropped files that are samples. The dropped files go in the set, not the samples: a drop
// of a few files onto a library of 100,000 would otherwise hash every sample's location. Tens of
// thousands of dropped files take tens of milliseconds to hash: matched off the main thread, on
// the samples' locations read before.
QCoro::Task<QHash<QString, SamplePtr>> samplesAmong(QStringList files, QList<SamplePtr> samples)
{
    QStringList locations;
    locations.reserve(samples.size());
    for (const SamplePtr& sample : std::as_const(samples))
        locations.append(sample->url());
    QFuture<QList<qsizetype>> matching = QtConcurrent::run(&BackgroundPools::fileWork(), [files, locations] {
        const QSet<QString> dropped(files.cbegin(), files.cend());
        QList<qsizetype> matches;
        for (qsizetype i = 0; i < locations.size(); ++i)
            if (dropped.contains(locations.at(i)))
                matches.append(i);
        return matches;
    });
    const QList<qsizetype> matches = co_await matching;
    QHash<QString, SamplePtr> found;
    for (const qsizetype i : matches)
        found.insert(locations.at(i), samples.at(i));
    co_return found;
}

// The folder a folder payload may move: its path must be absolute, canonical, an existing
// folder and strictly inside the root of one of the libraries (a library root itself, a path
// through a link or "..", or anything outside is refused).
std::optional<QString> folderToMove(const FolderTransferable& transfer, const QList<SampleLibraryPtr>& libraries)
{
    const QString path = transfer.folderPath;
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return std::nullopt;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return std::nullopt;
    const QString canonical = info.canonicalFilePath();
    for (const SampleLibraryPtr& library : libraries) {
        const QString root = QDir::cleanPath(library->url());
        if (!path.startsWith(root + QLatin1Char('/')))
            continue;
        // The same steps below the root on disk: no link inside the library leads elsewhere.
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        if (!canonicalRoot.isEmpty() && canonical == canonicalRoot + path.mid(root.size()))
            return path;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<Resolution> resolve(QList<ItemProviderPtr> providers, Rules rules, TemporaryCopies* copies)
{
    Resolution result;
    QFuture<QList<Reading>> reading = QtConcurrent::run(&BackgroundPools::fileWork(), [providers, accepted = rules.acceptedTypes] {
        return readingsOf(providers, accepted);
    });
    const QList<Reading> readings = co_await reading;
    SamplePtr named; // by a path as text: only a folder payload still outranks it
    QStringList files;
    for (qsizetype i = 0; i < providers.size(); ++i) {
        const ItemProviderPtr& provider = providers.at(i);
        const Reading& item = readings.at(i);
        if (!item.taken)
            continue;
        if (!rules.folderType.isEmpty() && DragTypes::offered(item.types, rules.folderType)) {
            QCoro::Task<ItemProviderLoader::DataLoad> loading = ItemProviderLoader::loadData(provider, rules.folderType);
            const ItemProviderLoader::DataLoad load = co_await loading;
            const std::optional<FolderTransferable> transfer =
                load.data && !load.error ? FolderTransferable::fromJson(*load.data) : std::nullopt;
            if (transfer && (transfer->isFolder || !rules.folderFlagRequired)) {
                if (std::optional<QString> folder = folderToMove(*transfer, rules.libraries)) {
                    result.folder = std::move(folder);
                    co_return result;
                }
            }
        }
        if (!named && rules.textNamesSample && DragTypes::offered(item.types, DragTypes::plainText)) {
            QCoro::Task<std::optional<QString>> loading = ItemProviderLoader::loadString(provider);
            if (const std::optional<QString> text = co_await loading)
                named = sampleAt(rules.samples, *text);
        }
        if (named)
            continue;
        if (item.namesFile) {
            if (item.path)
                files << *item.path;
            else
                DroppedFiles::reportUnspellable(item.spelt);
        } else {
            QCoro::Task<std::optional<QString>> loading = loadFile(provider, item.types, copies);
            if (std::optional<QString> file = co_await loading)
                files << *file;
        }
    }
    if (named) {
        result.sample = std::move(named);
        co_return result;
    }

    if ((rules.fileNamesSample || rules.skipSamples) && !files.isEmpty()) {
        QCoro::Task<QHash<QString, SamplePtr>> matching = samplesAmong(files, rules.samples);
        const QHash<QString, SamplePtr> ofTheLibrary = co_await matching;
        if (rules.fileNamesSample) {
            for (const QString& file : std::as_const(files)) {
                if (SamplePtr sample = ofTheLibrary.value(file)) {
                    result.sample = std::move(sample);
                    co_return result;
                }
            }
        }
        if (rules.skipSamples && !ofTheLibrary.isEmpty())
            files.removeIf([&](const QString& file) { return ofTheLibrary.contains(file); });
    }
    if (rules.walkFolders && !files.isEmpty()) {
        QCoro::Task<QStringList> walking = DroppedFiles::audioFilesAmong(std::move(files));
        files = co_await walking;
    }
    result.files = std::move(files);
    co_return result;
}

} // namespace DropResolver
