#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/SampleLibrary.h"
#include "views/common/Binding.h"
#include "views/common/LibraryActions.h"
#include "views/browser/BrowserContent.h"
#include "views/browser/BrowserRow.h"
#include "views/common/drops/ItemProvider.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Where a drag over the browser's list would land, which rows show it, and the drop itself
// through the library actions. Main thread only.
class BrowserDropTarget : public QObject {
    Q_OBJECT
public:
    // What a drag over a row (-1: over no row) would reach. A folder's row, a sample's row, the
    // content of the open folder that holds any other row, and, in the tree, the list itself
    // for outside files. None where nothing takes what the drag carries.
    struct DropSpot {
        enum class Kind { none, folderRow, folderContent, sampleRow, libraryRoot };
        Kind kind = Kind::none;
        QString targetID;    // the row that takes the drop, or the folder whose content does
        QString destination; // empty for the list: the sidebar's folder or the library root
        bool operator==(const DropSpot&) const = default;
    };

    // Where dragged folders may come from, the folder the list stands for, and who moves and
    // imports.
    struct Inputs {
        Observed<QList<SampleLibraryPtr>> libraries;
        Observed<FileSystemItemPtr> sidebarRootFolder;
        std::shared_ptr<LibraryActions> libraryActions;
    };

    // The rows and the content as the browser shows them now; the library is the browser's own
    // and outlives this.
    BrowserDropTarget(Inputs inputs, const SampleLibraryPtr& library,
                      std::function<BrowserContent()> content, std::function<const BrowserRows&()> rows,
                      QObject* parent = nullptr);

    // Where a drag offering these types (offeredTypes()) would drop over the row.
    DropSpot dropSpotAt(int row, const QStringList& offered);
    // Where a drag hovers now; an empty spot when it has left or dropped.
    void setDropHover(const DropSpot& spot);
    const DropSpot& dropHover() const { return dropHover_; }
    bool isLibraryRootDropTargeted() const { return dropHover_.kind == DropSpot::Kind::libraryRoot; }
    // The folder or sample row under the drag.
    bool isRowDropTargeted(int row);
    // A row inside the open folder whose content is under the drag.
    bool isInDropTargetedContent(int row);
    // Reads the drop in a task of its own: moves, a folder move or an import through the
    // library actions. Every drop on a spot is taken, whatever it later does.
    void performDrop(const DropSpot& spot, QList<ItemProviderPtr> providers);

signals:
    void dropHoverChanged();

private:
    const QList<BrowserRow>& rows() { return rows_().rows; }
    QString sampleRowDestination(int row);

    Inputs inputs_;
    const SampleLibraryPtr& library_;
    std::function<BrowserContent()> content_;
    std::function<const BrowserRows&()> rows_;
    DropSpot dropHover_;
};
