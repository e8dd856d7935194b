#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace filemanagertest {

// A session bus of the test's own, on which nothing is started on demand.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    // Empty when no bus could be started.
    QString address() const { return address_; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

// Stands in for the desktop's file manager on a bus: records each call and answers it.
class FakeFileManager : public QDBusVirtualObject {
public:
    struct Call {
        QString method;
        QStringList uris;
        QString startupId;
    };
    QList<Call> calls;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return QString(); }
};

// What QDesktopServices was asked to open, once installed as the handler of file URLs.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace filemanagertest
