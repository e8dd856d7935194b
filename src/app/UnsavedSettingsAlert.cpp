/*
 * Warns, in a box that blocks one window, that quitting now would lose settings still held in
 * memory. The unwritten keys are turned into names the user knows, the names are joined into one
 * sentence with the reason, and the callback to quit is reached only through the destructive
 * button.
 */
#include "app/UnsavedSettingsAlert.h"

#include "platform/Preferences.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

QStringList UnsavedSettingsAlert::lostValues(const UserDefaults::Unwritten& unwritten)
{
    QStringList lost;
    for (const QString& key : unwritten.keys) {
        // A key without a name for the user is skipped, and keys that share a name are listed
        // once, in the place of the first.
        const QString name = Preferences::nameForUser(key);
        if (!name.isEmpty() && !lost.contains(name))
            lost.append(name);
    }
    return lost;
}

QString UnsavedSettingsAlert::informativeText(const QString& reason, const QStringList& lost)
{
    // An empty list gives an empty string here. Three names A, B and C come out as "A, B and C",
    // since only the last takes " and ".
    QString listed = lost.value(0);
    for (qsizetype i = 1; i < lost.size(); ++i)
        listed += (i + 1 < lost.size() ? QStringLiteral(", ") : QStringLiteral(" and ")) + lost.at(i);
    return reason + QStringLiteral(".\nIf Cratewright quits now, these changes are lost: ") + listed
        + QStringLiteral(".");
}

QMessageBox* UnsavedSettingsAlert::open(QWidget* window, const UserDefaults::Unwritten& unwritten,
                                        std::function<void()> quitAnyway)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Cratewright"),
                                QStringLiteral("Cratewright could not save some changes."), QMessageBox::NoButton,
                                window);
    box->setObjectName(QStringLiteral("unsavedSettingsAlert"));
    box->setInformativeText(informativeText(unwritten.reason, lostValues(unwritten)));
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed, so the returned pointer must not be used after the
    // answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* quit = box->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    QPushButton* keepWorking = box->addButton(QStringLiteral("Keep Working"), QMessageBox::RejectRole);
    box->setDefaultButton(keepWorking);
    box->setEscapeButton(keepWorking);
    // The timer is tied to the window, not the box: the box may be deleted before it fires, and if
    // the window goes first the callback is dropped.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [window, quit, quitAnyway](QAbstractButton* button) {
        // After the box has gone: the quit closes the window it stands over.
        if (button == quit)
            QTimer::singleShot(0, window, quitAnyway);
    });
    box->open();
    return box;
}
