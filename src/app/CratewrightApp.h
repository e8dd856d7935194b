#pragma once

#include "app/MainWindow.h"
#include "platform/Updater.h"
#include "platform/UserMessages.h"
#include "views/settings/SettingsView.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class BlockedWindowClose;
class LibraryManager;
class QAction;

// The root of the process: owns the one library manager and the updater controller for the
// life of the process, starts usage reports, and opens the main windows and the settings
// window. When the application quits it has pending results and settings written. What the
// layers below have to tell the user (UserMessages) it shows over a main window. Main thread.
class CratewrightApp : public QObject {
    Q_OBJECT
public:
    // The application's identifier towards the usage-reports client.
    static constexpr const char* kAppIdentifier = "5B0E3C9A-7D41-4F2E-9A86-C3D1E07F4B52";

    enum class StartupStep { libraryManager, usageConfiguration, usageInitialized, updaterController };

    // onStep hears each start-up step as it completes (tests).
    explicit CratewrightApp(std::function<void(StartupStep)> onStep = {});
    ~CratewrightApp() override;

    LibraryManager& libraryManager() { return *libraryManager_; }
    UpdaterController& updaterController() { return *updaterController_; }

    // A new window of the main-window group.
    MainWindow* openMainWindow();
    QList<MainWindow*> mainWindows() const;
    // The one settings window, created on first use.
    SettingsView* showSettings();
    SettingsView* settingsWindow() const { return settings_; }

    // Shows one message over the window: by default a warning alert, modal to the window.
    // Tests answer it with their own.
    using MessageAlert = std::function<void(QWidget* window, const UserMessages::Message& message)>;
    void setMessageAlert(MessageAlert alert) { messageAlert_ = std::move(alert); }
    static void showMessageAlert(QWidget* window, const UserMessages::Message& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menu's Quit: every window closes, unless one of them has work that keeps it open or
    // settings held in memory would be lost.
    void requestQuit();
    // Whether quitting now loses no settings: what is held in memory is written first. When it
    // still cannot be, an alert over `window` says what would be lost and runs `quit` if the
    // user quits all the same; false then.
    bool settingsAllowQuit(QWidget* window, std::function<void()> quit);
    // Whether closing `window` ends the application: no other window is open.
    bool closesLastWindow(const QWidget* window) const;
    // The main window the user works in, or one on screen; none while none is.
    MainWindow* frontWindow() const;
    void finishBeforeQuit();
    void showCheckResult(const QString& message, bool userInitiated);
    // The waiting messages, each once, over the main window on screen; with none on screen yet
    // they wait for one.
    void showUserMessages();

    std::unique_ptr<LibraryManager> libraryManager_;
    std::unique_ptr<UpdaterController> updaterController_;
    QAction* newWindowAction_;
    QAction* settingsAction_;
    QAction* quitAction_;
    QList<QPointer<MainWindow>> windows_;
    QPointer<SettingsView> settings_;
    QPointer<QMessageBox> checkResult_;
    std::unique_ptr<BlockedWindowClose> blockedWindowClose_;
    QPointer<QMessageBox> unsavedSettingsAlert_;
    // The user chose to quit without the settings that could not be written.
    bool quitWithoutSettings_ = false;
    MessageAlert messageAlert_ = &CratewrightApp::showMessageAlert;
};
