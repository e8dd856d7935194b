#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// The usage-reports client. There is no reporting service, so an event goes nowhere: it is only
// announced through eventSent, which is how tests see what the program reports.
class UsageReports : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        QString appId;
    };

    static UsageReports& shared();

    // Once, at start-up; later calls are ignored.
    void initialize(const Configuration& configuration);
    bool isInitialized() const { return initialized_; }
    const QString& appId() const { return configuration_.appId; }

    // Returns at once; the outcome is not reported back.
    void send(const QString& event, const QMap<QString, QString>& parameters = {});

signals:
    void eventSent(const QString& event, const QMap<QString, QString>& parameters);

private:
    UsageReports() = default;

    Configuration configuration_;
    bool initialized_ = false;
};
