#include "app/MainWindow.h"

#include "library/manager/LibraryManager.h"
#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "views/main/ContentView.h"
#include "views/main/ContentViewState.h"
#include "views/sheets/SheetDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QHideEvent>
#include <QMenuBar>
#include <QSplitter>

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
    content_->setSheetActions({actions.quit});
    // As narrow as the three columns at their least widths allow, and tall enough for a few of
    // the browser's rows under the player's open editor.
    setMinimumSize(content_->leastWidth(), minimumHeight);
    // The command is this window's (its shortcut works while the window is active); the
    // notification it also posts is for any other listener.
    connect(commands_->addSampleFolder(), &QAction::triggered, content_,
            [this] { content_->model().libraryRequests().showAddCollectionPanel(); });
}

bool MainWindow::mayClose(RunningWorkAlert::Request request, std::function<void()> proceed)
{
    SheetDialog* busy = content_->busySheet();
    if (!busy)
        return true;
    delete alert_.data();
    alert_ = new RunningWorkAlert(busy, request, std::move(proceed));
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QPointer<MainWindow> self(this);
    if (!mayClose(RunningWorkAlert::Request::closeWindow, [self] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::restorePlacement()
{
    const UserDefaults& defaults = UserDefaults::standard();
    if (const std::optional<QByteArray> geometry = defaults.data(Preferences::mainWindowGeometry))
        restoreGeometry(*geometry);
    if (const std::optional<QByteArray> columns = defaults.data(Preferences::mainWindowColumns))
        content_->splitter()->restoreState(*columns);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Closed, not minimised: what the next start opens with.
    if (event->spontaneous())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setData(Preferences::mainWindowGeometry, saveGeometry());
    defaults.setData(Preferences::mainWindowColumns, content_->splitter()->saveState());
}
