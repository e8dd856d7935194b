/*
 * Runs the startup steps in order: a display problem ends the process with 1 and a message on
 * stderr, a refused instance check ends it with 0, and otherwise the main window opens and the
 * event loop takes over.
 */
#include "app/ApplicationIdentity.h"
#include "app/CratewrightApp.h"
#include "app/DisplayCheck.h"
#include "app/FontConfigurationAhead.h"
#include "app/InstanceCheck.h"
#include "app/MainWindow.h"
#include "platform/HeapSetup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    HeapSetup::prepareWorkerArenas();
    if (const QString problem = displayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return 1;
    }
    FontConfigurationAhead::start();
    QApplication qtApp(argc, argv);
    ApplicationIdentity::apply();
    const InstanceCheck instance = InstanceCheck::run(SingleInstanceLock::defaultLockFile(), InstanceCheck::showAlert);
    if (!instance.mayStart)
        return 0;
    // Declared after qtApp, so it is destroyed while the QApplication still exists.
    CratewrightApp app;
    app.openMainWindow()->show();
    return qtApp.exec();
}
