#include "support/TestSandbox.h"

#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Work that a test left on a pool may still read the settings and folders the sandbox swaps;
// where the tests of a suite share a process, it must end before they are swapped.
void awaitPooledWork()
{
    if (!QThreadPool::globalInstance()->waitForDone(60000))
        ADD_FAILURE() << "work on Qt's global thread pool did not end within a minute";
    for (BackgroundPool* pool : BackgroundPool::all())
        if (!pool->waitForDone(60000))
            ADD_FAILURE() << "work on one of the project's thread pools did not end within a minute";
}

} // namespace

TestSandbox::TestSandbox()
{
    awaitPooledWork();
    QDir(dir_.path()).mkpath(QStringLiteral("appsupport"));
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/data")));
    UserDefaults::setStoragePath(settingsFile());
    AppPaths::setApplicationSupportOverride(applicationSupport());
}

TestSandbox::~TestSandbox()
{
    awaitPooledWork();
    UserDefaults::setStoragePath(QString());
    AppPaths::setApplicationSupportOverride(QString());
}

QString TestSandbox::root() const { return dir_.path(); }

QString TestSandbox::settingsFile() const { return dir_.path() + QStringLiteral("/settings.ini"); }

QString TestSandbox::applicationSupport() const { return dir_.path() + QStringLiteral("/appsupport"); }

QString TestSandbox::path(const QString& relative) const
{
    const QString full = dir_.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

void installProcessSandbox()
{
    static QTemporaryDir home;
    home.setAutoRemove(true);
    const QByteArray base = QFile::encodeName(home.path());
    qputenv("XDG_CONFIG_HOME", base + "/config");
    qputenv("XDG_DATA_HOME", base + "/data");
    qputenv("XDG_CACHE_HOME", base + "/cache");
    // No session bus: the user's file manager would otherwise open windows while tests run.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + base + "/no-session-bus");
}
