#pragma once

#include "model/library/SampleLibrary.h"
#include "views/common/LibraryActions.h"
#include "views/common/drops/ItemProvider.h"
#include "views/main/sidebar/SidebarDropHighlights.h"
#include "views/main/sidebar/SidebarDropTarget.h"
#include "views/main/sidebar/SidebarRow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class LibraryManager;

// Drops on the library sidebar's rows: what each row takes them as, and how the rows show a drag
// over them. Main thread only.
class SidebarDrops : public QObject {
    Q_OBJECT
public:
    using DropTarget = SidebarDropTarget;

    // Where folders may come from and where moves are queued (never null, outlives this), who
    // moves and imports, and the window's copy sheet for in-app samples dropped on a collection.
    struct Inputs {
        LibraryManager* libraryManager = nullptr;
        std::shared_ptr<LibraryActions> libraryActions;
        std::function<void(const SampleLibraryPtr& library, const QString& destinationURL,
                           const QList<QUuid>& sampleIDs)>
            onSamplesDrop;
    };

    explicit SidebarDrops(Inputs inputs, QObject* parent = nullptr);

    // None for a section header.
    std::optional<DropTarget> dropTarget(const SidebarRow& row) const;
    SidebarDropHighlights& highlights() const { return *highlights_; }
    // A drop on the row: hands it on (SidebarDropDelegate) and updates the row's highlight.
    void performDrop(const SidebarRow& row, const QList<ItemProviderPtr>& providers);

private:
    Inputs inputs_;
    SidebarDropHighlights* highlights_;
};
