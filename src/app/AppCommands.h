#pragma once

#include <QObject>

class CheckForUpdatesViewModel;
class LibraryManager;
class QAction;
class QMenuBar;
class Updater;

// The menu commands of a main window: "Add Sample Folder...", Undo and Redo on the library
// manager's history, and "Check for Updates…"; plus the window-group and settings items the
// platform would provide. Titles and enabled states follow the observed properties.
class AppCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction* newWindow;
        QAction* openSettings;
        QAction* quit;
    };

    AppCommands(QMenuBar* menuBar, LibraryManager& libraryManager, Updater& updater,
                const Actions& platformActions);

    QAction* addSampleFolder() const { return addSampleFolder_; }
    QAction* undo() const { return undo_; }
    QAction* redo() const { return redo_; }
    QAction* checkForUpdates() const { return checkForUpdates_; }

    static QString undoTitle(const QString& actionName);
    static QString redoTitle(const QString& actionName);

private:
    void refreshUndoItems();
    // Undo or redo, then copy the undo manager's state into the library manager.
    void perform(bool undo);

    LibraryManager& libraryManager_;
    CheckForUpdatesViewModel* checkForUpdatesViewModel_;
    QAction* addSampleFolder_;
    QAction* undo_;
    QAction* redo_;
    QAction* checkForUpdates_;
};
