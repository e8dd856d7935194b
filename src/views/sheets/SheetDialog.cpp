#include "views/sheets/SheetDialog.h"

#include <QCloseEvent>
#include <QPointer>

SheetDialog::SheetDialog(QWidget* parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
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
