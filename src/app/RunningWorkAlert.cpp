/*
 * Shows a window-modal box over a sheet with running work, keeps its text current, and runs a
 * callback after the work ends if the user asked for that. The object is a child of the sheet and
 * deletes itself, either on Keep Working or when follow() finds no work left. The proceed button
 * only sets a flag: the box closes, but the object stays to listen.
 */
#include "app/RunningWorkAlert.h"

#include "views/sheets/SheetDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

RunningWorkAlert::RunningWorkAlert(SheetDialog* sheet, Request request, std::function<void()> proceed)
    : QObject(sheet), sheet_(sheet), proceed_(std::move(proceed))
{
    const RunningWork work = sheet->runningWork().value_or(RunningWork{});
    box_ = new QMessageBox(QMessageBox::Information, QStringLiteral("Cratewright"), work.title, QMessageBox::NoButton,
                           sheet);
    box_->setObjectName(QStringLiteral("runningWorkAlert"));
    box_->setInformativeText(informativeText(work));
    box_->setWindowModality(Qt::WindowModal);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    proceedButton_ = box_->addButton(request == Request::quit ? QStringLiteral("Quit When Done")
                                                              : QStringLiteral("Close When Done"),
                                     QMessageBox::AcceptRole);
    QPushButton* keepWorking = box_->addButton(QStringLiteral("Keep Working"), QMessageBox::RejectRole);
    // Enter and Escape both mean Keep Working, so neither key agrees to the quit or close unless
    // the other button is focused.
    box_->setDefaultButton(keepWorking);
    box_->setEscapeButton(keepWorking);
    connect(box_, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        if (button == proceedButton_)
            proceedWhenDone_ = true;
        else
            deleteLater();
    });
    connect(sheet, &SheetDialog::runningWorkChanged, this, &RunningWorkAlert::follow);
    box_->open();
}

RunningWorkAlert::~RunningWorkAlert()
{
    if (box_)
        box_->close();
}

QString RunningWorkAlert::informativeText(const RunningWork& work)
{
    return work.progress + QStringLiteral(".\nThe window stays open until it has finished.");
}

void RunningWorkAlert::follow()
{
    if (const auto work = sheet_ ? sheet_->runningWork() : std::nullopt) {
        // Once the proceed button has closed the box, the work is still followed without it.
        if (box_) {
            box_->setText(work->title);
            box_->setInformativeText(informativeText(*work));
        }
        return;
    }
    // The work has ended: what kept the window open is gone.
    disconnect(sheet_, nullptr, this, nullptr);
    // The timer holds its own copy of the callback with the application as context, so it still
    // runs after this object is deleted, and only once the sheet's signal has returned.
    if (proceedWhenDone_)
        QTimer::singleShot(0, QCoreApplication::instance(), proceed_);
    deleteLater();
}
