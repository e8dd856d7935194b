#pragma once

#include <QObject>

class Updater;

// Mirrors whether the updater can start a check now, for the "Check for Updates…" item.
class CheckForUpdatesViewModel : public QObject {
    Q_OBJECT
public:
    explicit CheckForUpdatesViewModel(Updater& updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }

signals:
    // On every delivered value, changed or not.
    void canCheckForUpdatesChanged();

private:
    void assign(bool value);

    bool canCheckForUpdates_ = false;
};
