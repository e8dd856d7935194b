#include "app/MainWindow.h"

#include "library/manager/LibraryManager.h"
#include "views/main/ContentView.h"
#include "views/main/ContentViewModel.h"

#include <QAction>
#include <QMenuBar>

MainWindow::MainWindow(LibraryManager& libraryManager, Updater& updater,
                       const AppCommands::Actions& actions, QWidget* parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Cratewright"));
    resize(1000, 700);
    content_ = new ContentView(libraryManager, {}, this);
    setCentralWidget(content_);
    commands_ = new AppCommands(menuBar(), libraryManager, updater, actions);
    // The command is this window's (its shortcut works while the window is active); the
    // notification it also posts is for any other listener.
    connect(commands_->addSampleFolder(), &QAction::triggered, content_,
            [this] { content_->model().showAddCollectionPanel(); });
}
