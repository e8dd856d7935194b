/*
 * Runs checks, asked for or timed, that only store the time and report a fixed message. canCheck_
 * admits one check at a time: beginCheck() closes it, and the queued end of the check stores the
 * date, opens it again and arms the timer for the next one. The timer is single-shot, so the
 * automatic checks go on only because each end, start() or a changed switch schedules anew.
 */
#include "platform/Updater.h"

#include "platform/Preferences.h"
#include "platform/ReferenceDate.h"
#include "platform/UserDefaults.h"

#include <algorithm>

Updater::Updater(QObject* parent) : QObject(parent)
{
    automaticTimer_.setSingleShot(true);
    // The timer can fire while a check the user asked for runs. Scheduling then arms nothing, as
    // checking_ is set; the end of that check does it.
    connect(&automaticTimer_, &QTimer::timeout, this, [this] {
        if (canCheck_)
            beginCheck(false);
        else
            scheduleAutomaticCheck();
    });
}

void Updater::start()
{
    if (started_)
        return;
    // Set before scheduling, which does nothing until started_ is true.
    started_ = true;
    setCanCheck(true);
    scheduleAutomaticCheck();
}

void Updater::checkForUpdates()
{
    if (!canCheck_)
        return;
    beginCheck(true);
}

// Callers have tested canCheck_; it is not tested again here.
void Updater::beginCheck(bool userInitiated)
{
    checking_ = true;
    setCanCheck(false);
    // Finishes from the event loop, as a real check would, so the menu sees it running.
    QTimer::singleShot(0, this, [this, userInitiated] {
        UserDefaults::standard().setNumber(Preferences::updaterLastCheckDate,
                                           secondsSinceReferenceDate(QDateTime::currentDateTimeUtc()));
        emit lastUpdateCheckDateChanged();
        // Cleared before scheduling, which would otherwise return without arming the timer. The
        // date stored above is what the next wait is counted from.
        checking_ = false;
        setCanCheck(true);
        scheduleAutomaticCheck();
        emit checkFinished(checkResultMessage(), userInitiated);
    });
}

void Updater::setCanCheck(bool value)
{
    if (canCheck_ == value)
        return;
    canCheck_ = value;
    emit canCheckForUpdatesChanged();
}

void Updater::scheduleAutomaticCheck()
{
    automaticTimer_.stop();
    if (!started_ || checking_ || !automaticallyChecksForUpdates())
        return;
    qint64 waitMs = 0;
    if (const auto last = lastUpdateCheckDate()) {
        const qint64 intervalMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(kAutomaticCheckInterval).count();
        // A check 5 hours ago leaves 19 hours to wait, and one 30 hours ago none. A date in the
        // future, after the clock was set back, waits 24 hours at most. Without a date the check
        // is due at once.
        waitMs = std::clamp<qint64>(intervalMs - last->msecsTo(QDateTime::currentDateTimeUtc()), 0,
                                    intervalMs);
    }
    automaticTimer_.start(std::chrono::milliseconds(waitMs));
}

bool Updater::automaticallyChecksForUpdates() const
{
    return Preferences::value(Preferences::updaterAutomaticallyChecks);
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    // Compared before the write, which would hide the difference. The value is stored even when
    // equal.
    const bool changed = automaticallyChecksForUpdates() != on;
    Preferences::setValue(Preferences::updaterAutomaticallyChecks, on);
    if (!changed)
        return;
    scheduleAutomaticCheck();
    emit automaticallyChecksForUpdatesChanged();
}

bool Updater::automaticallyDownloadsUpdates() const
{
    return Preferences::value(Preferences::updaterAutomaticallyDownloads);
}

void Updater::setAutomaticallyDownloadsUpdates(bool on)
{
    const bool changed = automaticallyDownloadsUpdates() != on;
    Preferences::setValue(Preferences::updaterAutomaticallyDownloads, on);
    if (changed)
        emit automaticallyDownloadsUpdatesChanged();
}

std::optional<QDateTime> Updater::lastUpdateCheckDate() const
{
    const auto seconds = UserDefaults::standard().number(Preferences::updaterLastCheckDate);
    if (!seconds)
        return std::nullopt;
    return dateFromReferenceSeconds(*seconds);
}

QString Updater::checkResultMessage()
{
    return QStringLiteral("Cratewright has no update service to ask, so this check made no network "
                          "request and looked up nothing. New versions come as new releases of the "
                          "program.");
}

UpdaterController::UpdaterController(bool startingUpdater)
{
    // Otherwise no check can begin until the owner of the controller calls start() on the updater.
    if (startingUpdater)
        updater_.start();
}
