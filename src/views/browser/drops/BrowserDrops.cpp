#include "views/browser/drops/BrowserDrops.h"

#include "model/library/FolderTransferable.h"
#include "platform/FailureReport.h"
#include "platform/PathNames.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/DroppedItems.h"
#include "views/common/drops/ItemProviderLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace BrowserDrops {

namespace {

SamplePtr sampleAt(const QList<SamplePtr>& samples, const QString& path)
{
    for (const SamplePtr& sample : samples)
        if (sample->url() == path)
            return sample;
    return nullptr;
}

bool anyConforms(const QList<ItemProviderPtr>& providers, const QStringList& types)
{
    return std::any_of(providers.cbegin(), providers.cend(), [&](const ItemProviderPtr& provider) {
        return std::any_of(types.cbegin(), types.cend(),
                           [&](const QString& type) { return provider->hasItemConformingTo(type); });
    });
}

// The resolved files of every provider that are not samples of the library; with `walk`,
// folders give the audio files inside them and files are kept by extension.
QCoro::Task<QList<QString>> collectFiles(const QList<ItemProviderPtr>& providers, const QList<SamplePtr>& samples,
                                         bool walk, TemporaryCopies* copies)
{
    QCoro::Task<QStringList> resolving = DroppedItems::resolveFiles(providers, copies);
    QStringList files = co_await resolving;
    if (files.isEmpty())
        co_return files;
    // The dropped files go in the set, not the library's samples: a drop of a few files onto a
    // library of 100,000 would otherwise hash every sample's location into a new set.
    QSet<QString> ofTheLibrary;
    {
        const QSet<QString> dropped(files.cbegin(), files.cend());
        for (const SamplePtr& sample : samples)
            if (dropped.contains(sample->url()))
                ofTheLibrary.insert(sample->url());
    }
    if (!ofTheLibrary.isEmpty())
        files.removeIf([&](const QString& file) { return ofTheLibrary.contains(file); });
    if (!walk)
        co_return files;
    QCoro::Task<QStringList> walking = DroppedItems::audioFilesAmong(std::move(files));
    const QStringList walked = co_await walking;
    co_return walked;
}

QCoro::Task<> importInto(const Context& context, const QList<ItemProviderPtr>& providers, bool walk,
                         const QString& destinationURL)
{
    TemporaryCopies copies;
    QCoro::Task<QList<QString>> collecting = collectFiles(providers, context.allSamples, walk, &copies);
    const QList<QString> files = co_await collecting;
    if (files.isEmpty() || !context.onImportToFolder)
        co_return;
    QCoro::Task<> importing = context.onImportToFolder(files, destinationURL);
    co_await importing;
}

} // namespace

const QStringList& treeTypes()
{
    static const QStringList types{DragTypes::fileURL, DragTypes::plainText, folderTransferType()};
    return types;
}

bool acceptsTreeDrop(const QList<ItemProviderPtr>& providers)
{
    return anyConforms(providers, treeTypes());
}

bool acceptsRootDrop(const QList<ItemProviderPtr>& providers)
{
    return anyConforms(providers, {DragTypes::fileURL});
}

void performDrop(Target target, Context context, QList<ItemProviderPtr> providers, QString destinationURL)
{
    if (target == Target::sampleRow) {
        QCoro::Task<> handling = handleDropOnSampleRow(std::move(context), std::move(providers), std::move(destinationURL));
        Q_UNUSED(handling); // a dropped task runs on to its end
        return;
    }
    const QList<QUuid> ids = SampleDragState::shared().draggedSampleIDs();
    QList<SamplePtr> dragged;
    for (const SamplePtr& sample : context.allSamples)
        if (ids.contains(sample->id()))
            dragged << sample;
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
    const QString destination = QDir::cleanPath(destinationURL);
    for (const ItemProviderPtr& provider : providers) {
        if (!provider->hasItemConformingTo(folderTransferType()))
            continue;
        QCoro::Task<ItemProviderLoader::DataLoad> loading = ItemProviderLoader::loadData(provider, folderTransferType());
        const ItemProviderLoader::DataLoad load = co_await loading;
        const std::optional<QString> source =
            load.data && !load.error ? DroppedItems::folderToMove(*load.data, context.libraries) : std::nullopt;
        if (!source)
            continue;
        if (DroppedItems::isSameOrInside(destination, *source)) {
            if (target == Target::folderRow)
                reportLine(QStringLiteral("Cannot move folder into itself or its descendants"));
        } else if (PathNames::cleanParent(*source) != destination && context.onMoveFolderToFolder) {
            QCoro::Task<> moving = context.onMoveFolderToFolder(*source, destinationURL);
            co_await moving;
        }
        co_return;
    }

    for (const ItemProviderPtr& provider : providers) {
        if (!provider->hasItemConformingTo(DragTypes::plainText))
            continue;
        QCoro::Task<std::optional<QString>> loading = ItemProviderLoader::loadString(provider);
        const std::optional<QString> text = co_await loading;
        if (const SamplePtr sample = text ? sampleAt(context.allSamples, *text) : nullptr) {
            if (context.onMoveToFolder) {
                QCoro::Task<> moving = context.onMoveToFolder({sample}, destinationURL);
                co_await moving;
            }
            co_return;
        }
    }

    for (const ItemProviderPtr& provider : providers) {
        if (!provider->hasItemConformingTo(DragTypes::fileURL))
            continue;
        TemporaryCopies copies;
        QCoro::Task<std::optional<QString>> resolving = DroppedItems::resolveFileURL(provider, &copies);
        const std::optional<QString> file = co_await resolving;
        if (const SamplePtr sample = file ? sampleAt(context.allSamples, *file) : nullptr) {
            if (context.onMoveToFolder) {
                QCoro::Task<> moving = context.onMoveToFolder({sample}, destinationURL);
                co_await moving;
            }
            co_return;
        }
    }

    QCoro::Task<> importing = importInto(context, providers, target == Target::folderRow, destinationURL);
    co_await importing;
}

QCoro::Task<> handleDropOnSampleRow(Context context, QList<ItemProviderPtr> providers, QString destinationURL)
{
    QCoro::Task<> importing = importInto(context, providers, true, destinationURL);
    co_await importing;
}

QCoro::Task<> importDroppedProviders(
    QList<ItemProviderPtr> providers, QList<SamplePtr> allSamples, std::optional<QString> destinationURL,
    std::function<QCoro::Task<>(QList<QString> fileURLs, std::optional<QString> destinationURL)> onImportFiles)
{
    TemporaryCopies copies;
    QCoro::Task<QList<QString>> collecting = collectFiles(providers, allSamples, true, &copies);
    const QList<QString> files = co_await collecting;
    if (files.isEmpty() || !onImportFiles)
        co_return;
    QCoro::Task<> importing = onImportFiles(files, destinationURL);
    co_await importing;
}

} // namespace BrowserDrops
