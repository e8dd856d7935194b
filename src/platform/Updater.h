#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// The application's updater. There is no update service to ask: a check sends no request
// anywhere, records when it ran and reports plainly that nothing was looked up. The two
// switches and the date of the last check live in the user defaults. Main thread only.
class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kAutomaticCheckInterval{24};

    explicit Updater(QObject* parent = nullptr);

    // Until started no check can begin.
    void start();
    bool isStarted() const { return started_; }

    // False before start() and while a check runs.
    bool canCheckForUpdates() const { return canCheck_; }
    // Asked by the user; ignored while a check cannot start.
    void checkForUpdates();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool on);

    std::optional<QDateTime> lastUpdateCheckDate() const;

    // What a check found, in the words shown to the user.
    static QString checkResultMessage();

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
    void lastUpdateCheckDateChanged();
    // userInitiated: false for the periodic background check, which has nothing to show.
    void checkFinished(const QString& message, bool userInitiated);

private:
    void beginCheck(bool userInitiated);
    void setCanCheck(bool value);
    void scheduleAutomaticCheck();

    bool started_ = false;
    bool canCheck_ = false;
    bool checking_ = false;
    QTimer automaticTimer_;
};

// The standard controller that owns the updater, created once by the application.
class UpdaterController {
public:
    explicit UpdaterController(bool startingUpdater);
    UpdaterController(const UpdaterController&) = delete;
    UpdaterController& operator=(const UpdaterController&) = delete;

    Updater& updater() { return updater_; }

private:
    Updater updater_;
};
