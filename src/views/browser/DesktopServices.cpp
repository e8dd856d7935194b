#include "views/browser/DesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

DesktopServices DesktopServices::system()
{
    DesktopServices services;
    // The desktop's file managers have no common way to select one file: the folder holding it
    // is opened instead. The answers (whether anything opened) are not looked at.
    services.reveal = [](const QString& location) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(location).absolutePath()));
    };
    services.open = [](const QString& location) { QDesktopServices::openUrl(QUrl::fromLocalFile(location)); };
    return services;
}
