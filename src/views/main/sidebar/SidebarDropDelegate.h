#pragma once

#include "views/common/drops/ItemProvider.h"
#include "views/main/sidebar/SidebarDropTarget.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class LibraryManager;

// What a drop on a sidebar row means. An in-application sample drag comes first (the drag
// state is not empty); otherwise the dragged items are read in a task, and the first of three
// readings that finds its payload decides: a folder payload (move that folder here, or onto a
// collection from another library, copy its sample-library samples through the copy sheet), a
// path as text naming a sample of the row's library (move it here), files from anywhere
// (import them here).
namespace SidebarDropDelegate {

const QStringList& acceptedTypes();
// Whether a drag offering these types (offeredTypes()) may drop on a row.
bool validateDrop(const QStringList& offered);
// Move while samples of this application are dragged, copy otherwise.
Qt::DropAction proposal();

// Hands the drop on and answers whether it was an in-application sample drop, which the row
// acknowledges. Items are loaded after this returns.
bool performDrop(const SidebarDropTarget& target, const QList<ItemProviderPtr>& providers,
                 LibraryManager* manager);

// The reading of the dragged items of an accepted type. The manager's libraries bound where a
// folder payload may come from.
QCoro::Task<> readDroppedItems(SidebarDropTarget target, QList<ItemProviderPtr> providers,
                               QPointer<LibraryManager> manager);

} // namespace SidebarDropDelegate
