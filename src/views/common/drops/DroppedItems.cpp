/*
 * Turns the items of a drop into local paths and sorts out which of them an import or a folder
 * move may use. resolveFiles awaits resolveFileURL for one provider after another, and copies made
 * on the way are handed to the caller's TemporaryCopies. audioFilesAmong then narrows paths to
 * audio files on a pool thread, walking folders through audioFilesIn. folderToMove stands apart
 * from that path: it checks a folder payload against the library roots and the disk.
 */
#include "views/common/drops/DroppedItems.h"

#include "model/library/FolderTransferable.h"
#include "platform/BackgroundPool.h"
#include "platform/FailureReport.h"
#include "platform/FileOperations.h"
#include "platform/FolderListing.h"
#include "platform/PathNames.h"
#include "views/common/drops/ItemProviderLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace DroppedItems {

namespace {

// The path spelt for a name that is not valid UTF-8 is another name, maybe that of a file
// beside it: such a file is not taken, and the user is told.
void reportUnspellable(const QString& spelt)
{
    reportFailure("Failed to import file: ",
                  QStringLiteral("The name of \"%1\" is not valid UTF-8; rename the file to import it").arg(spelt));
}

// The path of a local file URL; none for a name that cannot be spelt (reported).
std::optional<QString> localPath(const QUrl& url)
{
    // The raw bytes are checked because a decoded QString no longer shows them: "%FF" becomes the
    // single byte 0xFF, which is not valid UTF-8. The NUL test comes first since constData() is
    // read as a C string, so "/a%00b" would be judged as "/a" alone.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.contains('\0') || !PathNames::isSpellable(bytes.constData())) {
        reportUnspellable(url.toLocalFile());
        return std::nullopt;
    }
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

QCoro::Task<std::optional<QString>> resolveFileURL(ItemProviderPtr provider, TemporaryCopies* copies)
{
    // A local file the drop named is read from its snapshot without a load: the task then ends
    // before it returns.
    if (const std::optional<QUrl> dropped = provider->droppedFileURL(); dropped && dropped->isLocalFile())
        co_return localPath(*dropped);
    // Reached when the drop named no local file at once. A local URL settles the item even if
    // localPath refuses its name: no representation is tried after that. A missing or remote URL
    // falls through to the representations below.
    if (provider->hasItemConformingTo(DragTypes::fileURL)) {
        QCoro::Task<std::optional<QUrl>> loading = ItemProviderLoader::loadFileURL(provider);
        const std::optional<QUrl> url = co_await loading;
        if (url && url->isLocalFile())
            co_return localPath(*url);
    }
    const QStringList types = provider->registeredTypeIdentifiers();
    // Types are tried one at a time in the order registered, and the first that yields a copy ends
    // the search, so at most one copy is held per item.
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

QCoro::Task<QStringList> resolveFiles(QList<ItemProviderPtr> providers, TemporaryCopies* copies)
{
    QStringList files;
    for (const ItemProviderPtr& provider : providers) {
        QCoro::Task<std::optional<QString>> resolving = resolveFileURL(provider, copies);
        if (const std::optional<QString> file = co_await resolving)
            files << *file;
    }
    co_return files;
}

QCoro::Task<QStringList> audioFilesAmong(QStringList paths)
{
    QFuture<QStringList> walking = QtConcurrent::run(&BackgroundPools::folderListings(), [paths] {
        QStringList files;
        for (const QString& path : paths) {
            // The folder test comes before the extension test, so a folder named "take.wav" is
            // walked and not imported as a file.
            if (QFileInfo(path).isDir())
                files << audioFilesIn(path);
            else if (hasAudioExtension(path))
                files << path;
        }
        return files;
    });
    const QStringList files = co_await walking;
    co_return files;
}

std::optional<QString> folderToMove(const QByteArray& payload, const QList<SampleLibraryPtr>& libraries)
{
    const std::optional<FolderTransferable> transfer = FolderTransferable::fromJson(payload);
    if (!transfer)
        return std::nullopt;
    const QString path = transfer->folderPath;
    // Comparing with the cleaned form refuses "/lib/a/../b", doubled slashes and a trailing slash,
    // so the prefix test below works on plain components.
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return std::nullopt;
    const QFileInfo info(path);
    // This catches a link only as the last component; links higher up show in the canonical
    // comparison below.
    if (info.isSymLink() || !info.isDir())
        return std::nullopt;
    const QString canonical = info.canonicalFilePath();
    for (const SampleLibraryPtr& library : libraries) {
        const QString root = QDir::cleanPath(library->url());
        // The added slash keeps "/lib2/x" from matching the root "/lib", and refuses the root
        // itself.
        if (!path.startsWith(root + QLatin1Char('/')))
            continue;
        // The same steps below the root on disk: no link inside the library leads elsewhere.
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        // With root "/m/lib", where "/m" links to "/disk", the path "/m/lib/a" must resolve to
        // "/disk/lib" + "/a". If a step below the root is a link, the two differ and the folder is
        // refused. A root that does not exist has an empty canonical path and is passed over.
        if (!canonicalRoot.isEmpty() && canonical == canonicalRoot + path.mid(root.size()))
            return path;
    }
    return std::nullopt;
}

bool isSameOrInside(const QString& destination, const QString& folder)
{
    return FileOperations::isInside(destination, folder);
}

bool hasAudioExtension(const QString& path)
{
    // Only the part after the last dot counts, in lower case: "Kick.WAV" is looked up as "wav".
    return Sample::audioExtensions().contains(QFileInfo(path).suffix().toLower());
}

QStringList audioFilesIn(const QString& folder)
{
    // Hidden entries are neither listed nor entered, links not followed.
    QStringList files;
    QStringList folders{folder};
    // Subfolders join the end of the queue, so the walk goes level by level without recursion:
    // files directly in the folder come before those of its subfolders.
    while (!folders.isEmpty()) {
        const QString current = folders.takeFirst();
        FolderListing::forEach(current, [&](const FolderEntry& entry) {
            const FolderEntry::Kind kind = entry.kind();
            if (entry.isHidden() || (kind != FolderEntry::Kind::file && kind != FolderEntry::Kind::folder))
                return true;
            const QString path = current + u'/' + entry.fileName();
            // The entry's raw name is tested, not the QString made from it. A folder that fails is
            // reported and never queued, so everything below it is left out too.
            if (!PathNames::isSpellable(entry.name())) {
                reportUnspellable(path);
            } else if (kind == FolderEntry::Kind::folder) {
                folders << path;
            } else if (hasAudioExtension(path)) {
                files << path;
            }
            return true;
        });
    }
    return files;
}

} // namespace DroppedItems
