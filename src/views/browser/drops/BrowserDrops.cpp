/*
 * Decides what a drop on the browser becomes: a move of samples, a move of a folder or an import.
 * For folder targets, performDrop() first looks for library samples in the shared drag state and
 * passes them on at once; otherwise a coroutine resolves the providers and acts on the result,
 * trying folder, sample and files in that order. Drops on a sample's row or on the root only
 * import. The work itself is done by callbacks, and an unset one makes its step do nothing.
 */
#include "views/browser/drops/BrowserDrops.h"

#include "model/library/FolderTransferable.h"
#include "platform/FailureReport.h"
#include "platform/FileOperations.h"
#include "platform/PathNames.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/DropResolver.h"

#include <QDir>

namespace BrowserDrops {

namespace {

// Outside items for an import: not the library's own files; with `walk`, folders give the
// audio files inside them and files are kept by extension.
DropResolver::Rules importRules(const QList<SamplePtr>& samples, bool walk)
{
    DropResolver::Rules rules;
    rules.samples = samples;
    rules.skipSamples = true;
    rules.walkFolders = walk;
    return rules;
}

} // namespace

const QStringList& treeTypes()
{
    static const QStringList types{DragTypes::fileURL, DragTypes::plainText, folderTransferType()};
    return types;
}

bool acceptsTreeDrop(const QStringList& offered)
{
    // One matching type is enough.
    const QStringList& types = treeTypes();
    return std::any_of(types.cbegin(), types.cend(), [&](const QString& type) { return DragTypes::offered(offered, type); });
}

bool acceptsRootDrop(const QStringList& offered)
{
    return DragTypes::offered(offered, DragTypes::fileURL);
}

void performDrop(Target target, Context context, QList<ItemProviderPtr> providers, QString destinationURL)
{
    // A sample's row never moves anything, so the shared drag state is not consulted for it.
    if (target == Target::sampleRow) {
        QCoro::Task<> handling = handleDropOnSampleRow(std::move(context), std::move(providers), std::move(destinationURL));
        Q_UNUSED(handling); // a dropped task runs on to its end
        return;
    }
    const QList<QUuid> ids = SampleDragState::shared().draggedSampleIDs();
    QList<SamplePtr> dragged;
    // The list follows the order of allSamples, and dragged ids that are not in this library drop
    // out.
    for (const SamplePtr& sample : context.allSamples)
        if (ids.contains(sample->id()))
            dragged << sample;
    // Once dragged samples are found the drop ends here, even with no callback set, and the
    // providers are not read.
    if (!dragged.isEmpty()) {
        if (context.onMoveToFolder) {
            QCoro::Task<> moving = context.onMoveToFolder(dragged, destinationURL);
            Q_UNUSED(moving);
        }
        return;
    }
    QCoro::Task<> handling = handleDropOnFolder(target, std::move(context), std::move(providers), std::move(destinationURL));
    Q_UNUSED(handling);
}

QCoro::Task<> handleDropOnFolder(Target target, Context context, QList<ItemProviderPtr> providers,
                                 QString destinationURL)
{
    // Folders are walked for audio files only on a folder's row, not on the content of an open
    // folder.
    DropResolver::Rules rules = importRules(context.allSamples, target == Target::folderRow);
    rules.folderType = folderTransferType();
    rules.libraries = context.libraries;
    rules.textNamesSample = true;
    rules.fileNamesSample = true;
    // Lives in the coroutine until the import below has been awaited. The resolver gets only its
    // address, so it must not go out of scope earlier.
    TemporaryCopies copies;
    QCoro::Task<DropResolver::Resolution> resolving = DropResolver::resolve(std::move(providers), rules, &copies);
    const DropResolver::Resolution drop = co_await resolving;

    if (const std::optional<QString>& source = drop.folder) {
        // Cleaned for the comparisons only; the callback gets the URL as it came. Dropping /Lib/A
        // on /Lib/A/B is refused, with a report only on a folder's row. Dropping /Lib/Drums/Kicks
        // on /Lib/Drums does nothing, as it is already there.
        const QString destination = QDir::cleanPath(destinationURL);
        if (FileOperations::isInside(destination, *source)) {
            if (target == Target::folderRow)
                reportUserFailure(QStringLiteral("Cannot move folder into itself or its descendants"));
        } else if (PathNames::cleanParent(*source) != destination && context.onMoveFolderToFolder) {
            QCoro::Task<> moving = context.onMoveFolderToFolder(*source, destinationURL);
            co_await moving;
        }
    } else if (drop.sample) {
        // A resolved sample wins over files in the same drop, which are then not imported.
        if (context.onMoveToFolder) {
            QCoro::Task<> moving = context.onMoveToFolder({drop.sample}, destinationURL);
            co_await moving;
        }
    } else if (!drop.files.isEmpty() && context.onImportToFolder) {
        QCoro::Task<> importing = context.onImportToFolder(drop.files, destinationURL);
        co_await importing;
    }
}

// Uses the plain import rules, without the folder type or the flags for named samples, so only
// files can come out of it.
QCoro::Task<> handleDropOnSampleRow(Context context, QList<ItemProviderPtr> providers, QString destinationURL)
{
    TemporaryCopies copies;
    QCoro::Task<DropResolver::Resolution> resolving =
        DropResolver::resolve(std::move(providers), importRules(context.allSamples, true), &copies);
    const DropResolver::Resolution drop = co_await resolving;
    // A drop with nothing to import ends quietly.
    if (drop.files.isEmpty() || !context.onImportToFolder)
        co_return;
    QCoro::Task<> importing = context.onImportToFolder(drop.files, destinationURL);
    co_await importing;
}

// The arguments are taken by value because callers let the task run on without waiting. An empty
// destination is passed through as it is, leaving the place to onImportFiles.
QCoro::Task<> importDroppedProviders(
    QList<ItemProviderPtr> providers, QList<SamplePtr> allSamples, std::optional<QString> destinationURL,
    std::function<QCoro::Task<>(QList<QString> fileURLs, std::optional<QString> destinationURL)> onImportFiles)
{
    TemporaryCopies copies;
    QCoro::Task<DropResolver::Resolution> resolving =
        DropResolver::resolve(std::move(providers), importRules(allSamples, true), &copies);
    const DropResolver::Resolution drop = co_await resolving;
    if (drop.files.isEmpty() || !onImportFiles)
        co_return;
    QCoro::Task<> importing = onImportFiles(drop.files, destinationURL);
    // Awaited rather than let go, so that the temporary copies last until the import has ended.
    co_await importing;
}

} // namespace BrowserDrops
