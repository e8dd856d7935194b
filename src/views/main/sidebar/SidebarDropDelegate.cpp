#include "views/main/sidebar/SidebarDropDelegate.h"

#include "library/manager/LibraryManager.h"
#include "model/library/FolderTransferable.h"
#include "platform/PathNames.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/DroppedItems.h"
#include <QDir>
#include "views/common/drops/ItemProviderLoader.h"

namespace SidebarDropDelegate {

using DropTarget = SidebarDropTarget;

const QStringList& acceptedTypes()
{
    static const QStringList types{DragTypes::json, DragTypes::fileURL, DragTypes::plainText, folderTransferType()};
    return types;
}

namespace {

bool conformsToAccepted(const ItemProvider& provider)
{
    const QStringList& types = acceptedTypes();
    return std::any_of(types.cbegin(), types.cend(),
                       [&](const QString& type) { return provider.hasItemConformingTo(type); });
}

// Folder payload: true when one decided the drop (moved, or refused as already there or
// into itself).
QCoro::Task<bool> readFolderPayload(const DropTarget& target, const QList<ItemProviderPtr>& providers,
                                    QPointer<LibraryManager> manager)
{
    for (const ItemProviderPtr& provider : providers) {
        if (!provider->hasItemConformingTo(DragTypes::json))
            continue;
        QCoro::Task<ItemProviderLoader::DataLoad> loading = ItemProviderLoader::loadData(provider, DragTypes::json);
        const ItemProviderLoader::DataLoad load = co_await loading;
        if (load.error || !load.data || !manager)
            continue;
        const std::optional<FolderTransferable> transfer = FolderTransferable::fromJson(*load.data);
        if (!transfer || !transfer->isFolder)
            continue;
        const std::optional<QString> source = DroppedItems::folderToMove(*load.data, manager->libraries());
        if (!source)
            continue;
        const bool refused = DroppedItems::isSameOrInside(target.destinationURL, *source)
                             || PathNames::cleanParent(*source) == QDir::cleanPath(target.destinationURL);
        if (!refused && target.onMoveFolderToFolder)
            target.onMoveFolderToFolder(*source, target.destinationURL);
        co_return true;
    }
    co_return false;
}

// A path as text: true when it named a sample of the row's library.
QCoro::Task<bool> readSamplePath(const DropTarget& target, const QList<ItemProviderPtr>& providers)
{
    for (const ItemProviderPtr& provider : providers) {
        if (!provider->hasItemConformingTo(DragTypes::plainText))
            continue;
        QCoro::Task<std::optional<QString>> loading = ItemProviderLoader::loadString(provider);
        const std::optional<QString> text = co_await loading;
        if (!text)
            continue;
        for (const SamplePtr& sample : target.library->samples()) {
            if (sample->url() == *text) {
                if (target.onMoveToFolder)
                    target.onMoveToFolder({sample}, target.destinationURL);
                co_return true;
            }
        }
    }
    co_return false;
}

} // namespace

bool validateDrop(const QList<ItemProviderPtr>& providers)
{
    if (!SampleDragState::shared().draggedSampleIDs().isEmpty())
        return true;
    return std::any_of(providers.cbegin(), providers.cend(),
                       [](const ItemProviderPtr& provider) { return conformsToAccepted(*provider); });
}

Qt::DropAction proposal()
{
    return SampleDragState::shared().draggedSampleIDs().isEmpty() ? Qt::CopyAction : Qt::MoveAction;
}

bool performDrop(const DropTarget& target, const QList<ItemProviderPtr>& providers, LibraryManager* manager)
{
    const QList<QUuid> ids = SampleDragState::shared().draggedSampleIDs();
    if (ids.isEmpty()) {
        QList<ItemProviderPtr> accepted;
        for (const ItemProviderPtr& provider : providers)
            if (conformsToAccepted(*provider))
                accepted << provider;
        QCoro::Task<> reading = readDroppedItems(target, std::move(accepted), QPointer<LibraryManager>(manager));
        Q_UNUSED(reading); // a dropped task runs on to its end
        return false;
    }
    if (target.onSamplesDrop) {
        target.onSamplesDrop(target.destinationURL, ids);
    } else if (target.folder && target.onMoveToFolder) {
        QList<SamplePtr> samples;
        for (const SamplePtr& sample : target.library->samples())
            if (ids.contains(sample->id()))
                samples << sample;
        if (!samples.isEmpty())
            target.onMoveToFolder(samples, target.destinationURL);
    }
    return true;
}

QCoro::Task<> readDroppedItems(DropTarget target, QList<ItemProviderPtr> providers, QPointer<LibraryManager> manager)
{
    QCoro::Task<bool> folderReading = readFolderPayload(target, providers, manager);
    if (co_await folderReading)
        co_return;
    QCoro::Task<bool> pathReading = readSamplePath(target, providers);
    if (co_await pathReading)
        co_return;

    TemporaryCopies copies;
    QCoro::Task<QStringList> resolving = DroppedItems::resolveFiles(providers, &copies);
    const QStringList files = co_await resolving;
    if (files.isEmpty() || !target.onImportToFolder)
        co_return;
    QCoro::Task<> importing = target.onImportToFolder(files, target.destinationURL);
    co_await importing;
}

} // namespace SidebarDropDelegate
