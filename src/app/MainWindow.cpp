#include "app/MainWindow.h"

#include "library/manager/LibraryManager.h"

#include <QMenuBar>

MainWindow::MainWindow(LibraryManager& libraryManager, Updater& updater,
                       const AppCommands::Actions& actions, QWidget* parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Cratewright"));
    resize(1000, 700);
    // The main window's content view takes this place.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentPlaceholder"));
    setCentralWidget(content);
    commands_ = new AppCommands(menuBar(), libraryManager, updater, actions);
}
