/*
 * Fills the menu bar and keeps its changing items in step with the library manager and the
 * updater. The constructor creates the actions, connects them and sets their first state by hand.
 * From then on, change signals lead back to the same refresh code, which reads the current state
 * afresh instead of tracking it. Undo and redo share one path that runs the step and then has the
 * library manager update its undo state.
 */
#include "app/AppCommands.h"

#include "app/CheckForUpdatesViewModel.h"
#include "library/manager/LibraryManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Updater.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

QString AppCommands::undoTitle(const QString& actionName)
{
    // Without a name the title is the bare verb, with no trailing space; "Rename" gives "Undo
    // Rename".
    return actionName.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + actionName;
}

QString AppCommands::redoTitle(const QString& actionName)
{
    return actionName.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + actionName;
}

// The menu bar is the parent and so deletes this object. The library manager is held by reference
// and must outlive it.
AppCommands::AppCommands(QMenuBar* menuBar, LibraryManager& libraryManager, Updater& updater,
                         const Actions& platformActions)
    : QObject(menuBar), libraryManager_(libraryManager)
{
    QMenu* appMenu = menuBar->addMenu(QStringLiteral("Cratewright"));
    appMenu->setObjectName(QStringLiteral("applicationMenu"));
    checkForUpdates_ = appMenu->addAction(QStringLiteral("Check for Updates…"));
    checkForUpdates_->setObjectName(QStringLiteral("checkForUpdates"));
    appMenu->addSeparator();
    // Adding an existing action does not hand it to the menu, so its owner has to keep it alive;
    // the actions made from a text here belong to their menu.
    appMenu->addAction(platformActions.openSettings);
    appMenu->addSeparator();
    appMenu->addAction(platformActions.quit);

    QMenu* fileMenu = menuBar->addMenu(QStringLiteral("File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(platformActions.newWindow);
    fileMenu->addSeparator();
    addSampleFolder_ = fileMenu->addAction(QStringLiteral("Add Sample Folder..."));
    addSampleFolder_->setObjectName(QStringLiteral("addSampleFolder"));
    addSampleFolder_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(addSampleFolder_, &QAction::triggered, this,
            [] { NotificationCenter::shared().postAddLibrary(); });

    QMenu* editMenu = menuBar->addMenu(QStringLiteral("Edit"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    // Created without text, since the title depends on the undo state; refreshUndoItems fills it
    // in before the constructor ends. The object name stays the same whatever the title says.
    undo_ = editMenu->addAction(QString());
    undo_->setObjectName(QStringLiteral("undo"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = editMenu->addAction(QString());
    redo_->setObjectName(QStringLiteral("redo"));
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(undo_, &QAction::triggered, this, [this] { perform(true); });
    connect(redo_, &QAction::triggered, this, [this] { perform(false); });
    // Any of the four signals refreshes both items in full, so the order in which they arrive does
    // not matter. The loop needs all four to have the same signature.
    for (auto signal : {&LibraryManager::canUndoChanged, &LibraryManager::canRedoChanged,
                        &LibraryManager::undoActionNameChanged, &LibraryManager::redoActionNameChanged})
        connect(&libraryManager_, signal, this, &AppCommands::refreshUndoItems);
    // Connecting reports nothing about the present state, so the first titles and enabled flags
    // are set here.
    refreshUndoItems();

    checkForUpdatesViewModel_ = new CheckForUpdatesViewModel(updater, this);
    // Used twice: as the slot for later changes and called once below for the initial state.
    const auto follow = [this] { checkForUpdates_->setEnabled(checkForUpdatesViewModel_->canCheckForUpdates()); };
    connect(checkForUpdatesViewModel_, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this, follow);
    follow();
    connect(checkForUpdates_, &QAction::triggered, &updater, &Updater::checkForUpdates);
}

void AppCommands::refreshUndoItems()
{
    undo_->setText(undoTitle(libraryManager_.undoActionName()));
    undo_->setEnabled(libraryManager_.canUndo());
    redo_->setText(redoTitle(libraryManager_.redoActionName()));
    redo_->setEnabled(libraryManager_.canRedo());
}

void AppCommands::perform(bool undo)
{
    UndoManager* manager = libraryManager_.undoManager();
    if (undo)
        manager->undo();
    else
        manager->redo();
    // Comes after the step, so that the state it updates already reflects the undo or redo just
    // done.
    libraryManager_.updateUndoState();
}
