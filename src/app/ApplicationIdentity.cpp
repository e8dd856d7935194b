#include "app/ApplicationIdentity.h"

#include "views/common/icons/SymbolIcons.h"

#include <QApplication>
#include <QIcon>

namespace ApplicationIdentity {

void apply()
{
    QApplication::setApplicationName(QStringLiteral("Cratewright"));
    QApplication::setOrganizationDomain(QStringLiteral("cratewright.com"));
    // The name of the installed desktop entry and icon: the desktop shows the window under them.
    QApplication::setDesktopFileName(QStringLiteral("com.cratewright.Cratewright"));
    // The icon is looked up again whenever the theme changes: the views' theme comes first.
    SymbolIcons::useIconTheme();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.cratewright.Cratewright")));
}

} // namespace ApplicationIdentity
