#include "app/ApplicationIdentity.h"

#include <QApplication>
#include <QIcon>

namespace ApplicationIdentity {

void apply()
{
    QApplication::setApplicationName(QStringLiteral("Cratewright"));
    QApplication::setOrganizationDomain(QStringLiteral("cratewright.com"));
    // The name of the installed desktop entry and icon: the desktop shows the window under them.
    QApplication::setDesktopFileName(QStringLiteral("com.cratewright.Cratewright"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.cratewright.Cratewright")));
}

} // namespace ApplicationIdentity
