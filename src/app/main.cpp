#include "app/DisplayCheck.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    if (const QString problem = displayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cratewright"));
    QApplication::setOrganizationDomain(QStringLiteral("cratewright.com"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Cratewright"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
