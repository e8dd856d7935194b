#include "app/ApplicationIdentity.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The window icon is looked up under the theme the views draw from, which the identity sets
// first. Installed as the desktop's icon themes hold it, it must still be found there: through
// the themes that theme inherits, as it was found before the views' theme came first.
TEST(ApplicationIdentity, TheWindowIconIsFoundUnderTheViewsTheme)
{
    // The other tests of this process run under the names they had.
    const QString name = QApplication::applicationName();
    const QString domain = QApplication::organizationDomain();
    const QString desktopFile = QApplication::desktopFileName();
    const QIcon windowIcon = QApplication::windowIcon();
    QTemporaryDir data;
    const auto restore = qScopeGuard([&] {
        QApplication::setApplicationName(name);
        QApplication::setOrganizationDomain(domain);
        QApplication::setDesktopFileName(desktopFile);
        QApplication::setWindowIcon(windowIcon);
        QStringList paths = QIcon::themeSearchPaths();
        paths.removeAll(data.path() + QStringLiteral("/icons"));
        QIcon::setThemeSearchPaths(paths);
    });
    const QString apps = data.path() + QStringLiteral("/icons/hicolor/scalable/apps");
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile icon(apps + QStringLiteral("/com.cratewright.Cratewright.svg"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
               R"(<rect width="16" height="16" fill="#ff0000"/></svg>)");
    icon.close();
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << data.path() + QStringLiteral("/icons"));

    ApplicationIdentity::apply();

    EXPECT_EQ(QIcon::themeName().toStdString(), "Adwaita");
    const QIcon window = QApplication::windowIcon();
    EXPECT_EQ(window.name().toStdString(), "com.cratewright.Cratewright");
    const QImage drawn = window.pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.pixelColor(16, 16), QColor(255, 0, 0));
    // The views' own icons come from that theme.
    EXPECT_FALSE(QIcon::fromTheme(QStringLiteral("folder-symbolic")).availableSizes().isEmpty());
}
