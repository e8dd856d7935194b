/*
 * Builds, for the row dropped on, the destination and callbacks that SidebarDropDelegate works
 * with, and shows the outcome through the row highlights. dropTarget() binds the row's library
 * into each callback it fills in. None of them captures this object, so they stay usable after it
 * is gone.
 */
#include "views/main/sidebar/SidebarDrops.h"

#include "views/main/sidebar/SidebarDropDelegate.h"

SidebarDrops::SidebarDrops(Inputs inputs, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), highlights_(new SidebarDropHighlights(this))
{
}

std::optional<SidebarDrops::DropTarget> SidebarDrops::dropTarget(const SidebarRow& row) const
{
    if (row.kind == SidebarRow::Kind::sectionHeader)
        return std::nullopt;
    DropTarget target;
    target.library = row.library;
    target.folder = row.kind == SidebarRow::Kind::folder ? row.folder.folder : nullptr;
    target.destinationURL = target.folder ? target.folder->url() : row.library->url();
    const SampleLibraryPtr library = row.library;
    // Left empty for sample libraries, which sends their in-application drops to the move callback
    // instead.
    if (inputs_.onSamplesDrop && !library->isMasterLibrary()) {
        target.onSamplesDrop = [drop = inputs_.onSamplesDrop, library](const QString& url, const QList<QUuid>& ids) {
            drop(library, url, ids);
        };
    }
    // Captured by value below, so the shared actions stay alive as long as a callback does.
    const std::shared_ptr<LibraryActions> actions = inputs_.libraryActions;
    if (!actions)
        return target;
    // Queued on the manager, which outlives the sidebar: a move may outlive it too.
    LibraryManager* manager = inputs_.libraryManager;
    target.onMoveToFolder = [manager, actions, library](const QList<SamplePtr>& samples, const QString& url) {
        startLibraryAction(manager, actions, [samples, url, library](LibraryActions& started) {
            return started.moveSamples(samples, url, library);
        });
    };
    target.onMoveFolderToFolder = [manager, actions, library](const QString& from, const QString& to) {
        startLibraryAction(manager, actions, [from, to, library](LibraryActions& started) {
            return started.moveFolder(from, to, library);
        });
    };
    // Unlike the two moves, this hands its task back so that the drop can await it.
    target.onImportToFolder = [actions, library](QList<QString> urls, QString to) {
        return actions->importFiles(std::move(urls), library, std::move(to));
    };
    return target;
}

void SidebarDrops::performDrop(const SidebarRow& row, const QList<ItemProviderPtr>& providers)
{
    // The drop ends the hover, whatever becomes of it.
    highlights_->setTargeted(row.key(), false);
    const std::optional<DropTarget> target = dropTarget(row);
    // False also while files or folders are still being read, so those never get the accepted
    // highlight.
    if (target && SidebarDropDelegate::performDrop(*target, providers, inputs_.libraryManager))
        highlights_->setAccepted(row.key(), true);
}
