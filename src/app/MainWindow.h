#pragma once

#include "app/AppCommands.h"
#include "app/RunningWorkAlert.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class ContentView;
class LibraryManager;
class Updater;

// One window of the main-window group: the content for the application's library manager and
// the menu commands. Its File > "Add Sample Folder..." opens this window's folder chooser.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(LibraryManager& libraryManager, Updater& updater, const AppCommands::Actions& actions,
               QWidget* parent = nullptr);

    static constexpr int minimumHeight = 600;

    AppCommands* commands() const { return commands_; }
    ContentView* contentView() const { return content_; }

    // Takes the size, place and column widths the last main window closed with, onto a screen
    // that is there now; a first start keeps the window's first size.
    void restorePlacement();
    // True when nothing keeps the window open. While one of its sheets copies or exports: false,
    // and an alert over the sheet offers to `proceed` (quit or close) once the work has ended.
    bool mayClose(RunningWorkAlert::Request request, std::function<void()> proceed);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ContentView* content_;
    AppCommands* commands_;
    QPointer<RunningWorkAlert> alert_;
};
