#pragma once

#include "app/AppCommands.h"

#include <QMainWindow>

class LibraryManager;
class Updater;

// One window of the main-window group: the content for the application's library manager and
// the menu commands.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(LibraryManager& libraryManager, Updater& updater, const AppCommands::Actions& actions,
               QWidget* parent = nullptr);

    AppCommands* commands() const { return commands_; }

private:
    AppCommands* commands_;
};
