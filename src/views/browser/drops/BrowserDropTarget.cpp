/*
 * Works out what a drag over a list row would reach and carries the drop to the library.
 * dropSpotAt() turns a row and the offered types into a spot, setDropHover() keeps one for the
 * highlight queries, and performDrop() hands it on to BrowserDrops with the library actions bound
 * in. Rows and content are fetched anew through the callbacks, so a row index counts only against
 * the list as it is now.
 */
#include "views/browser/drops/BrowserDropTarget.h"

#include "views/browser/drops/BrowserDrops.h"

#include <QFileInfo>

using DropSpot = BrowserDropTarget::DropSpot;
using Kind = DropSpot::Kind;

BrowserDropTarget::BrowserDropTarget(Inputs inputs, const SampleLibraryPtr& library,
                                     std::function<BrowserContent()> content,
                                     std::function<const BrowserRows&()> rows, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), library_(library), content_(std::move(content)), rows_(std::move(rows))
{
}

DropSpot BrowserDropTarget::dropSpotAt(int row, const QStringList& offered)
{
    const BrowserContent shown = content_();
    if (shown != BrowserContent::tree && shown != BrowserContent::flatList)
        return {};
    const QList<BrowserRow>& list = rows();
    DropSpot spot;
    if (row >= 0 && row < list.size()) {
        const BrowserRow& at = list[row];
        // A row that is neither sample nor folder stands for the open folder around it. Without a
        // parent it leaves the spot empty, which becomes the library root in the tree and nothing
        // in the flat list.
        if (at.sample()) {
            spot = {Kind::sampleRow, at.id(), sampleRowDestination(row)};
        } else if (at.isFolder()) {
            spot = {Kind::folderRow, at.id(), at.url()};
        } else if (at.parent >= 0) {
            const BrowserRow& folder = list[at.parent];
            spot = {Kind::folderContent, folder.id(), folder.url()};
        }
    }
    // The flat list takes drops on its rows only.
    if (spot.kind == Kind::none && shown == BrowserContent::tree)
        spot.kind = Kind::libraryRoot;
    if (spot.kind == Kind::none)
        return {};
    // The root takes file URLs only. A drag that offers just plain text is accepted over a
    // folder's row but gets an empty spot over the blank part of the tree.
    const bool takes = spot.kind == Kind::libraryRoot ? BrowserDrops::acceptsRootDrop(offered)
                                                       : BrowserDrops::acceptsTreeDrop(offered);
    return takes ? spot : DropSpot{};
}

// The row must be in range and hold a sample, as dropSpotAt() has checked. In the flat list
// /Lib/Drums/kick.wav gives /Lib/Drums; in the tree the parent row answers, and a top-level row
// falls back to the sidebar's folder, then to the library.
QString BrowserDropTarget::sampleRowDestination(int row)
{
    const BrowserRow& at = rows()[row];
    if (!at.node) // a row of the flat list: the folder that holds the file
        return QFileInfo(at.sample()->url()).path();
    if (at.parent >= 0)
        return rows()[at.parent].url();
    if (const FileSystemItemPtr root = inputs_.sidebarRootFolder.value())
        return root->url();
    return library_ ? library_->url() : QString();
}

void BrowserDropTarget::setDropHover(const DropSpot& spot)
{
    // A drag can report the same spot again and again; listeners hear only of a change in kind,
    // target or destination.
    if (spot == dropHover_)
        return;
    dropHover_ = spot;
    emit dropHoverChanged();
}

bool BrowserDropTarget::isRowDropTargeted(int row)
{
    // A folderContent spot carries its folder's id as well, so without this test that folder's own
    // row would light up too.
    if (dropHover_.kind != Kind::folderRow && dropHover_.kind != Kind::sampleRow)
        return false;
    const QList<BrowserRow>& list = rows();
    return row >= 0 && row < list.size() && list[row].id() == dropHover_.targetID;
}

bool BrowserDropTarget::isInDropTargetedContent(int row)
{
    if (dropHover_.kind != Kind::folderContent)
        return false;
    const QList<BrowserRow>& list = rows();
    // Climbs the parent indexes, starting above the row itself. If row 5 has parent 3 and row 3
    // has parent 1, a hover on the content of row 1 marks rows 5 and 3 but not row 1. A row out of
    // range starts at -1 and gives false.
    for (int above = row >= 0 && row < list.size() ? list[row].parent : -1; above >= 0; above = list[above].parent)
        if (list[above].id() == dropHover_.targetID)
            return true;
    return false;
}

void BrowserDropTarget::performDrop(const DropSpot& spot, QList<ItemProviderPtr> providers)
{
    const std::shared_ptr<LibraryActions> actions = inputs_.libraryActions;
    if (spot.kind == Kind::none || !library_ || !actions)
        return;
    // The library shown at the drop, whatever the window shows by the time its items are read.
    const SampleLibraryPtr library = library_;
    if (spot.kind == Kind::libraryRoot) {
        // The root spot has no destination of its own, so the sidebar's folder is read at the
        // drop; without one the import gets no destination.
        const FileSystemItemPtr folder = inputs_.sidebarRootFolder.value();
        QCoro::Task<> importing = BrowserDrops::importDroppedProviders(
            std::move(providers), library->samples(), folder ? std::optional<QString>(folder->url()) : std::nullopt,
            [actions, library](QList<QString> files, std::optional<QString> destination) {
                return actions->importFiles(std::move(files), library, std::move(destination));
            });
        Q_UNUSED(importing); // a dropped task runs on to its end
        return;
    }

    BrowserDrops::Context context;
    context.allSamples = library->samples();
    context.libraries = inputs_.libraries.value();
    // The callbacks hold the actions and the library by value, since they can run long after this
    // method has returned.
    context.onMoveToFolder = [actions, library](QList<SamplePtr> samples, QString destination) {
        return actions->moveSamples(std::move(samples), std::move(destination), library);
    };
    context.onMoveFolderToFolder = [actions, library](QString source, QString destination) {
        return actions->moveFolder(std::move(source), std::move(destination), library);
    };
    context.onImportToFolder = [actions, library](QList<QString> files, QString destination) {
        return actions->importFiles(std::move(files), library, std::move(destination));
    };
    // None and libraryRoot have already returned, so what is left over here is a sample's row.
    const BrowserDrops::Target target = spot.kind == Kind::folderRow       ? BrowserDrops::Target::folderRow
                                        : spot.kind == Kind::folderContent ? BrowserDrops::Target::folderContent
                                                                           : BrowserDrops::Target::sampleRow;
    BrowserDrops::performDrop(target, std::move(context), std::move(providers), spot.destination);
}
