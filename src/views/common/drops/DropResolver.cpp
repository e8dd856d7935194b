#include "views/common/drops/DropResolver.h"

#include "library/transfer/DroppedFiles.h"
#include "model/library/FolderTransferable.h"
#include "platform/PathNames.h"
#include "views/common/drops/ItemProviderLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace DropResolver {

namespace {

// The path of a local file URL; none for a name that cannot be spelt (reported).
std::optional<QString> localPath(const QUrl& url)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.contains('\0') || !PathNames::isSpellable(bytes.constData())) {
        DroppedFiles::reportUnspellable(url.toLocalFile());
        return std::nullopt;
    }
    return QDir::cleanPath(url.toLocalFile());
}

// The local path of the item's file: the file it names, else a private copy of the first of
// its representations that gives one.
QCoro::Task<std::optional<QString>> resolveFile(ItemProviderPtr provider, TemporaryCopies* copies)
{
    // A local file the drop named is read from its snapshot without a load.
    if (const std::optional<QUrl> dropped = provider->droppedFileURL(); dropped && dropped->isLocalFile())
        co_return localPath(*dropped);
    if (provider->hasItemConformingTo(DragTypes::fileURL)) {
        QCoro::Task<std::optional<QUrl>> loading = ItemProviderLoader::loadFileURL(provider);
        const std::optional<QUrl> url = co_await loading;
        if (url && url->isLocalFile())
            co_return localPath(*url);
    }
    const QStringList types = provider->registeredTypeIdentifiers();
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
// of a few files onto a library of 100,000 would otherwise hash every sample's location.
QHash<QString, SamplePtr> samplesAmong(const QStringList& files, const QList<SamplePtr>& samples)
{
    QHash<QString, SamplePtr> found;
    const QSet<QString> dropped(files.cbegin(), files.cend());
    for (const SamplePtr& sample : samples)
        if (dropped.contains(sample->url()))
            found.insert(sample->url(), sample);
    return found;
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
    SamplePtr named; // by a path as text: only a folder payload still outranks it
    QStringList files;
    for (const ItemProviderPtr& provider : providers) {
        if (!rules.folderType.isEmpty() && provider->hasItemConformingTo(rules.folderType)) {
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
        if (!named && rules.textNamesSample && provider->hasItemConformingTo(DragTypes::plainText)) {
            QCoro::Task<std::optional<QString>> loading = ItemProviderLoader::loadString(provider);
            if (const std::optional<QString> text = co_await loading)
                named = sampleAt(rules.samples, *text);
        }
        if (!named) {
            QCoro::Task<std::optional<QString>> resolving = resolveFile(provider, copies);
            if (std::optional<QString> file = co_await resolving)
                files << *file;
        }
    }
    if (named) {
        result.sample = std::move(named);
        co_return result;
    }

    if ((rules.fileNamesSample || rules.skipSamples) && !files.isEmpty()) {
        const QHash<QString, SamplePtr> ofTheLibrary = samplesAmong(files, rules.samples);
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
