#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class Updater;

// The Updates pane: the updater's two switches, a check at once with the time of the last
// one, and the program's version.
class UpdatesSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesSettingsView(Updater& updater, QWidget* parent = nullptr);

    bool automaticallyChecksForUpdates() const;
    bool automaticallyDownloadsUpdates() const;

    // "5 minutes"; whole units, the largest that fits, plural by an appended "s".
    static QString elapsedText(qint64 seconds);
    // "Last checked: 5 minutes ago".
    static QString lastCheckedText(const QDateTime& date, const QDateTime& now);

private:
    void refreshLastChecked();

    Updater& updater_;
    QCheckBox* checksToggle_;
    QCheckBox* downloadsToggle_;
    QLabel* lastChecked_;
    QTimer refreshTimer_;
};
