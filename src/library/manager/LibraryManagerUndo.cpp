/*
 * Registers inverse operations with the undo manager and replays them from the event loop, passing
 * each one the origin of its replay.
 */
#include "library/manager/LibraryManager.h"

#include <QPointer>
#include <QTimer>

// An empty result stands for a change that is not to be registered.
LibraryManager::Registration LibraryManager::registration(bool registerUndo)
{
    return registerUndo ? Registration(UndoManager::Origin{}) : std::nullopt;
}

void LibraryManager::registerInverse(Inverse inverse, UndoManager::Origin origin)
{
    undoManager_->registerUndo(
        this,
        [inverse = std::move(inverse)](QObject* target) {
            QPointer<LibraryManager> manager(static_cast<LibraryManager*>(target));
            // Read while the undo or redo is still in progress; by the time the timer fires, the
            // current origin may be another.
            const UndoManager::Origin replayed = manager->undoManager()->currentOrigin();
            // The handler only starts the inverse; it runs after undo()/redo() has returned.
            QTimer::singleShot(0, manager, [manager, inverse, replayed] {
                if (manager)
                    inverse(*manager, replayed);
            });
        },
        origin);
}
