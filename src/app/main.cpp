#include "app/CratewrightApp.h"
#include "app/DisplayCheck.h"
#include "app/InstanceCheck.h"
#include "app/MainWindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (const QString problem = displayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return 1;
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cratewright"));
    QApplication::setOrganizationDomain(QStringLiteral("cratewright.com"));
    const InstanceCheck instance = InstanceCheck::run(SingleInstanceLock::defaultLockFile(), InstanceCheck::showAlert);
    if (!instance.mayStart)
        return 0;
    CratewrightApp app;
    app.openMainWindow()->show();
    return qtApp.exec();
}
