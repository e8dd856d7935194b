#include "views/common/FileManager.h"

#include "platform/PathNames.h"
#include "platform/UserMessages.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

namespace {

// A file manager started on demand may take a few seconds to answer; one that has not answered
// by then is taken as absent, and the folder is opened instead.
constexpr int fileManagerAnswerMs = 10'000;

void openFolder(const QString& folder, const QString& shown)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return;
    UserMessages::shared().post({QStringLiteral("Cannot show \"%1\" in a file manager").arg(PathNames::cleanName(shown)),
                                 QStringLiteral("No file manager could be started to show:\n%1").arg(shown)});
}

} // namespace

FileManager::FileManager(QDBusConnection bus) : bus_(std::move(bus)) {}

void FileManager::showItem(const QString& location) const
{
    ask(QStringLiteral("ShowItems"), location, PathNames::cleanParent(location));
}

void FileManager::showFolder(const QString& folder) const
{
    ask(QStringLiteral("ShowFolders"), folder, folder);
}

void FileManager::ask(const QString& method, const QString& location, const QString& fallbackFolder) const
{
    if (!bus_.isConnected()) {
        openFolder(fallbackFolder, location);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    // URIs, not paths: spaces and '#' in names must reach the file manager encoded.
    call << QStringList{QString::fromLatin1(QUrl::fromLocalFile(location).toEncoded())} << QString();
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call, fileManagerAnswerMs));
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, [location, fallbackFolder](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError())
            openFolder(fallbackFolder, location);
    });
}
