/*
 * Supplies the callbacks that act on the real desktop; they capture nothing, so copies of the
 * struct work independently.
 */
#include "views/browser/DesktopServices.h"

#include "platform/PathNames.h"
#include "platform/UserMessages.h"
#include "views/common/FileManager.h"

#include <QDesktopServices>
#include <QUrl>

DesktopServices DesktopServices::system()
{
    DesktopServices services;
    services.reveal = [](const QString& location) { FileManager().showItem(location); };
    services.open = [](const QString& location) {
        // fromLocalFile() keeps a # or % in a name as part of the path, where URL parsing would
        // treat it as syntax.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(location)))
            return;
        UserMessages::shared().post({QStringLiteral("Cannot open \"%1\"").arg(PathNames::cleanName(location)),
                                     QStringLiteral("No application could be started to open it.")});
    };
    return services;
}
