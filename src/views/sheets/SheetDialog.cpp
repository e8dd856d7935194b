#include "views/sheets/SheetDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

SheetDialog::SheetDialog(QWidget* parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    if (parent)
        parent->window()->installEventFilter(this);
}

PresentedBinding SheetDialog::closingBinding(PresentedBinding isPresented)
{
    QPointer<SheetDialog> self(this);
    return [self, isPresented = std::move(isPresented)](bool value) {
        if (isPresented)
            isPresented(value);
        // The presenter may already have taken the sheet down.
        if (!value && self && self->isVisible())
            self->QDialog::done(QDialog::Rejected);
    };
}

void SheetDialog::reject()
{
    if (!refusesClosing())
        cancelRequested();
}

void SheetDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (refusesClosing())
        return;
    cancelRequested();
    // Accepted once Cancel has taken the sheet down, so that closing every window (quitting)
    // goes on past it.
    event->setAccepted(!isVisible());
}

bool SheetDialog::event(QEvent* event)
{
    // Once an alert over the sheet has gone, the keys come back to the sheet.
    if (event->type() == QEvent::WindowUnblocked && isVisible())
        takeKeys();
    return QDialog::event(event);
}

bool SheetDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The window under the sheet, handed the keyboard (by the window manager, or a click on it),
    // drops every key while the sheet blocks it: Ctrl+Q and typing reached nothing.
    if (event->type() == QEvent::WindowActivate && isVisible())
        QTimer::singleShot(0, this, &SheetDialog::takeKeys);
    return QDialog::eventFilter(watched, event);
}

void SheetDialog::takeKeys()
{
    if (!isVisible())
        return;
    // The topmost modal window has them when it is an alert over this sheet or a dialog of its
    // own (a file chooser); another window's sheet never takes them from here.
    QWidget* modal = QApplication::activeModalWidget();
    bool overThis = modal && !modal->parentWidget();
    for (QWidget* each = modal; each && !overThis; each = each->parentWidget())
        overThis = each == this;
    (overThis ? modal : this)->activateWindow();
}
