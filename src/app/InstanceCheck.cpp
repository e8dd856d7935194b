/*
 * Tries the lock and turns the outcome into a start-up decision: only a missing lock with no error
 * text stops the start.
 */
#include "app/InstanceCheck.h"

#include "platform/FailureReport.h"

#include <QMessageBox>

InstanceCheck InstanceCheck::run(const QString& lockFile, const std::function<void(const QString&)>& alert)
{
    InstanceCheck check;
    QString error;
    check.lock = SingleInstanceLock::acquire(lockFile, &error);
    if (check.lock || !error.isEmpty())
        return check;
    check.mayStart = false;
    reportLine(alreadyRunningMessage);
    if (alert)
        alert(alreadyRunningMessage);
    return check;
}

void InstanceCheck::showAlert(const QString& message)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Cratewright"), message, QMessageBox::Ok);
    // Blocks in its own event loop until dismissed, so a QApplication must exist.
    box.exec();
}
