/*
 * Works out what a drag over the list would reach, remembers the hovered spot and hands a drop on
 * to BrowserDrops. dropSpotAt turns a row and the dragged providers into a DropSpot, and
 * setDropHover stores one for the two row queries to compare against. performDrop acts on the spot
 * it is given, not on the stored hover. sampleIDsToDrag serves the other direction, a drag that
 * starts on a row here.
 */
#include "views/browser/SampleBrowserModel.h"

#include "views/browser/drops/BrowserDrops.h"

#include <QFileInfo>

using DropSpot = SampleBrowserModel::DropSpot;
using Kind = DropSpot::Kind;

DropSpot SampleBrowserModel::dropSpotAt(int row, const QList<ItemProviderPtr>& providers)
{
    // While the content is scanning, loading or empty there are no rows to aim at, so even the
    // library root takes nothing.
    const Content shown = content();
    if (shown != Content::tree && shown != Content::flatList)
        return {};
    const QList<BrowserRow>& list = rows();
    DropSpot spot;
    if (row >= 0 && row < list.size()) {
        const BrowserRow& at = list[row];
        if (at.sample()) {
            spot = {Kind::sampleRow, at.id(), sampleRowDestination(row)};
        } else if (at.isFolder()) {
            spot = {Kind::folderRow, at.id(), at.url()};
        } else if (at.parent >= 0) {
            // A row that is neither a sample nor a folder stands for its parent, found by index in
            // the same list. Without a parent it leaves the kind at none, which the tree then
            // turns into the library root.
            const BrowserRow& folder = list[at.parent];
            spot = {Kind::folderContent, folder.id(), folder.url()};
        }
    }
    // The flat list takes drops on its rows only.
    if (spot.kind == Kind::none && shown == Content::tree)
        spot.kind = Kind::libraryRoot;
    if (spot.kind == Kind::none)
        return {};
    // The root has its own acceptance test. When the test fails the whole spot is given up, so a
    // drag that would be refused gets no highlight.
    const bool takes = spot.kind == Kind::libraryRoot ? BrowserDrops::acceptsRootDrop(providers)
                                                       : BrowserDrops::acceptsTreeDrop(providers);
    return takes ? spot : DropSpot{};
}

QString SampleBrowserModel::sampleRowDestination(int row)
{
    // The row must be a valid index of a sample row, as dropSpotAt has checked before calling;
    // nothing is checked again here.
    const BrowserRow& at = rows()[row];
    if (!at.node) // a row of the flat list: the folder that holds the file
        return QFileInfo(at.sample()->url()).path();
    // In the tree the destination is the parent row's folder. A top-level row has a negative
    // parent and falls back to the sidebar's folder, then to the library, and to an empty string
    // without a library.
    if (at.parent >= 0)
        return rows()[at.parent].url();
    if (const FileSystemItemPtr root = arguments_.sidebarRootFolder.value())
        return root->url();
    return library_ ? library_->url() : QString();
}

void SampleBrowserModel::setDropHover(const DropSpot& spot)
{
    // All three fields are compared, so a drag moving within one spot does not emit the signal
    // again.
    if (spot == dropHover_)
        return;
    dropHover_ = spot;
    emit dropHoverChanged();
}

bool SampleBrowserModel::isRowDropTargeted(int row)
{
    // A folderContent spot carries the id of its folder's row too. Without this check that row
    // would light up as if it were the target itself.
    if (dropHover_.kind != Kind::folderRow && dropHover_.kind != Kind::sampleRow)
        return false;
    const QList<BrowserRow>& list = rows();
    return row >= 0 && row < list.size() && list[row].id() == dropHover_.targetID;
}

bool SampleBrowserModel::isInDropTargetedContent(int row)
{
    if (dropHover_.kind != Kind::folderContent)
        return false;
    const QList<BrowserRow>& list = rows();
    // Climbs the parent indexes, starting above the row, so the folder's own row does not count.
    // For a row with parent 3, whose parent is 0, rows 3 and 0 are compared; a row out of range
    // starts at -1 and ends at once.
    for (int above = row >= 0 && row < list.size() ? list[row].parent : -1; above >= 0; above = list[above].parent)
        if (list[above].id() == dropHover_.targetID)
            return true;
    return false;
}

void SampleBrowserModel::performDrop(const DropSpot& spot, QList<ItemProviderPtr> providers)
{
    if (spot.kind == Kind::none || !library_)
        return;
    if (spot.kind == Kind::libraryRoot) {
        // A drop on the root is always an import: into the sidebar's folder when one is chosen,
        // else with no folder given.
        const FileSystemItemPtr folder = arguments_.sidebarRootFolder.value();
        QCoro::Task<> importing = BrowserDrops::importDroppedProviders(
            std::move(providers), library_->samples(), folder ? std::optional<QString>(folder->url()) : std::nullopt,
            arguments_.onImportFiles);
        Q_UNUSED(importing); // a dropped task runs on to its end
        return;
    }

    BrowserDrops::Context context;
    context.allSamples = library_->samples();
    context.libraries = arguments_.libraries.value();
    context.onMoveToFolder = arguments_.onMoveFiles;
    context.onMoveFolderToFolder = arguments_.onMoveFolder;
    // Wrapped only when the window supplied a callback, so that onImportToFolder otherwise stays
    // unset.
    if (const auto importFiles = arguments_.onImportFiles)
        context.onImportToFolder = [importFiles](QList<QString> files, QString destination) {
            return importFiles(std::move(files), std::move(destination));
        };
    // None and libraryRoot have returned above, so the last branch can only be sampleRow.
    const BrowserDrops::Target target = spot.kind == Kind::folderRow       ? BrowserDrops::Target::folderRow
                                        : spot.kind == Kind::folderContent ? BrowserDrops::Target::folderContent
                                                                           : BrowserDrops::Target::sampleRow;
    BrowserDrops::performDrop(target, std::move(context), std::move(providers), spot.destination);
}

QList<QUuid> SampleBrowserModel::sampleIDsToDrag(int row)
{
    const QList<BrowserRow>& list = rows();
    if (row < 0 || row >= list.size() || !list[row].sample())
        return {};
    const QUuid id = list[row].sample()->id();
    const QSet<QUuid> selected = arguments_.selectedSampleIDs.value();
    if (!selected.contains(id))
        return {id};
    // The ids come out of a set, so their order is unspecified, and selected samples without a
    // visible row are included.
    return QList<QUuid>(selected.cbegin(), selected.cend());
}
