#include "app/CratewrightApp.h"

#include "app/BlockedWindowClose.h"
#include "app/MainWindow.h"
#include "app/UnsavedSettingsAlert.h"
#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/manager/LibraryManager.h"
#include "model/templates/PresetManager.h"
#include "platform/BackgroundPool.h"
#include "platform/SingleInstanceLock.h"
#include "platform/TemporaryFiles.h"
#include "platform/UsageReports.h"
#include "platform/UserDefaults.h"
#include "views/main/ContentView.h"
#include "views/settings/SettingsView.h"
#include "views/templates/CollectionTypesSettingsView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Centred over the window the user works in, and kept on that window's screen. Left to itself
// the window manager may put a new window anywhere, often in a corner of the screen.
void placeOver(QWidget* window, const QWidget* anchor)
{
    // A window not yet shown has no frame; the anchor's frame is the one it will get.
    const QRect anchorFrame = anchor->frameGeometry();
    const QRect anchorInside = anchor->geometry();
    const QMargins frameMargins(anchorInside.left() - anchorFrame.left(), anchorInside.top() - anchorFrame.top(),
                                anchorFrame.right() - anchorInside.right(),
                                anchorFrame.bottom() - anchorInside.bottom());
    QRect frame = window->geometry().marginsAdded(frameMargins);
    frame.moveCenter(anchorFrame.center());
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
        frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    }
    window->move(frame.topLeft());
}

// With the single-instance lock held no other instance of this data folder runs, so the
// temporary files in the folders the lock covers are what one left that ended mid-write (a save
// killed half-way leaves a whole copy of the file). The system's temporary folder is every
// instance's, so there only old ones go. The libraries' folders are cleared by the walk of their
// first scan.
void removeLeftoversInBackground()
{
    using TemporaryFiles::Sharing;
    const QList<std::pair<QString, Sharing>> folders{
        {AudioAnalyzer::shared().cache().cacheDirectory(), Sharing::coveredByLock},
        {WaveformGenerator::shared().waveformCache().cacheDirectory(), Sharing::coveredByLock},
        {PresetManager::shared().presetsDirectory(), Sharing::coveredByLock},
        {SingleInstanceLock::temporaryFolder(), Sharing::coveredByLock},
        {QDir::tempPath(), Sharing::shared}};
    BackgroundPools::fileWork().start([folders] {
        for (const auto& [folder, sharing] : folders) {
            if (!folder.isEmpty())
                TemporaryFiles::removeLeftovers(folder, sharing);
        }
    });
}

} // namespace

CratewrightApp::CratewrightApp(std::function<void(StartupStep)> onStep)
{
    const auto step = [&onStep](StartupStep s) {
        if (onStep)
            onStep(s);
    };
    BackgroundPools::setUpQtFillPool();
    libraryManager_ = std::make_unique<LibraryManager>();
    if (SingleInstanceLock::isHeld())
        removeLeftoversInBackground();
    step(StartupStep::libraryManager);
    const UsageReports::Configuration configuration{QLatin1String(kAppIdentifier)};
    step(StartupStep::usageConfiguration);
    UsageReports::shared().initialize(configuration);
    step(StartupStep::usageInitialized);
    updaterController_ = std::make_unique<UpdaterController>(true);
    step(StartupStep::updaterController);

    connect(&updaterController_->updater(), &Updater::checkFinished, this, &CratewrightApp::showCheckResult);

    newWindowAction_ = new QAction(QStringLiteral("New Window"), this);
    newWindowAction_->setShortcut(QKeySequence::New);
    connect(newWindowAction_, &QAction::triggered, this, [this] { openMainWindow()->show(); });
    settingsAction_ = new QAction(QStringLiteral("Settings..."), this);
    settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settingsAction_->setMenuRole(QAction::PreferencesRole);
    connect(settingsAction_, &QAction::triggered, this, [this] { showSettings(); });
    quitAction_ = new QAction(QStringLiteral("Quit Cratewright"), this);
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setMenuRole(QAction::QuitRole);
    connect(quitAction_, &QAction::triggered, this, &CratewrightApp::requestQuit);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CratewrightApp::finishBeforeQuit);
    blockedWindowClose_.reset(BlockedWindowClose::installOnX11([this] { return mainWindows(); }));
    // Posted from any thread (the settings' flush thread among them).
    connect(&UserMessages::shared(), &UserMessages::posted, this, &CratewrightApp::showUserMessages,
            Qt::QueuedConnection);
}

void CratewrightApp::finishBeforeQuit()
{
    // Results of a long analysis and the last edits are written now rather than lost, and
    // nothing is left running while the process tears itself down.
    libraryManager_->finishForQuit();
    UserDefaults::closeStandard();
}

void CratewrightApp::requestQuit()
{
    for (MainWindow* window : mainWindows()) {
        if (!window->mayClose(RunningWorkAlert::Request::quit, [this] { requestQuit(); }))
            return;
    }
    QWidget* over = frontWindow();
    if (!over && settings_ && settings_->isVisible())
        over = settings_;
    if (!settingsAllowQuit(over, [this] { requestQuit(); }))
        return;
    QApplication::closeAllWindows();
}

bool CratewrightApp::settingsAllowQuit(QWidget* window, std::function<void()> quit)
{
    if (quitWithoutSettings_)
        return true;
    if (unsavedSettingsAlert_) {
        unsavedSettingsAlert_->raise();
        return false;
    }
    const UserDefaults::Unwritten unwritten = UserDefaults::standard().writeHeld();
    if (!window || UnsavedSettingsAlert::lostValues(unwritten).isEmpty())
        return true;
    unsavedSettingsAlert_ = UnsavedSettingsAlert::open(window, unwritten, [this, quit = std::move(quit)] {
        quitWithoutSettings_ = true;
        quit();
    });
    return false;
}

bool CratewrightApp::closesLastWindow(const QWidget* window) const
{
    const auto stays = [window](const QWidget* other) { return other && other != window && other->isVisible(); };
    const QList<MainWindow*> open = mainWindows();
    return !stays(settings_) && std::none_of(open.begin(), open.end(), stays);
}

CratewrightApp::~CratewrightApp()
{
    for (const QPointer<MainWindow>& window : std::as_const(windows_))
        delete window.data();
    delete settings_.data();
    delete checkResult_.data();
}

MainWindow* CratewrightApp::openMainWindow()
{
    auto* window = new MainWindow(*libraryManager_, updaterController_->updater(),
                                  {newWindowAction_, settingsAction_, quitAction_});
    // A window opened beside others is placed by the window manager, not over the last one.
    const QList<MainWindow*> open = mainWindows();
    if (std::none_of(open.begin(), open.end(), [](const MainWindow* other) { return other->isVisible(); }))
        window->restorePlacement();
    windows_.append(window);
    // What start-up found (a damaged store) is shown once the window is on screen.
    window->installEventFilter(this);
    return window;
}

bool CratewrightApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && qobject_cast<MainWindow*>(watched))
        QTimer::singleShot(0, this, &CratewrightApp::showUserMessages);
    if (event->type() == QEvent::Close) {
        // The last window to close quits: a window held open by its work says so itself.
        auto* window = qobject_cast<QWidget*>(watched);
        auto* main = qobject_cast<MainWindow*>(window);
        QPointer<QWidget> closing(window);
        if (window && closesLastWindow(window) && !(main && main->contentView()->busySheet())
            && !settingsAllowQuit(window, [closing] {
                   if (closing)
                       closing->close();
               })) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

MainWindow* CratewrightApp::frontWindow() const
{
    MainWindow* window = qobject_cast<MainWindow*>(QApplication::activeWindow());
    for (MainWindow* open : mainWindows()) {
        if (!window && open->isVisible())
            window = open;
    }
    return window;
}

void CratewrightApp::showUserMessages()
{
    QWidget* window = frontWindow();
    if (!window)
        return;
    for (const UserMessages::Message& message : UserMessages::grouped(UserMessages::shared().take()))
        messageAlert_(window, message);
}

void CratewrightApp::showMessageAlert(QWidget* window, const UserMessages::Message& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Cratewright"), message.text, QMessageBox::Ok,
                                window);
    box->setInformativeText(message.details);
    box->setObjectName(QStringLiteral("userMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QList<MainWindow*> CratewrightApp::mainWindows() const
{
    QList<MainWindow*> open;
    for (const QPointer<MainWindow>& window : windows_) {
        if (window)
            open.append(window);
    }
    return open;
}

SettingsView* CratewrightApp::showSettings()
{
    if (!settings_) {
        settings_ = new SettingsView(updaterController_->updater(), [] { return new CollectionTypesSettingsView; });
        settings_->setAttribute(Qt::WA_DeleteOnClose);
        settings_->installEventFilter(this);
    }
    if (!settings_->isVisible()) {
        QWidget* anchor = qobject_cast<MainWindow*>(QApplication::activeWindow());
        for (MainWindow* window : mainWindows()) {
            if (!anchor && window->isVisible())
                anchor = window;
        }
        if (anchor)
            placeOver(settings_, anchor);
    }
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
    return settings_;
}

void CratewrightApp::showCheckResult(const QString& message, bool userInitiated)
{
    if (!userInitiated)
        return;
    delete checkResult_.data();
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"), message,
                                QMessageBox::Ok);
    box->setObjectName(QStringLiteral("updateCheckResult"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    checkResult_ = box;
    box->open();
}
