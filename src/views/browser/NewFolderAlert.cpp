/*
 * The dialog is a view of the browser model, which holds the name, message and error. Typing and
 * button clicks go to the model, and follow() copies its state back whenever it signals a change.
 * The model is held by reference and must outlive the dialog.
 */
#include "views/browser/NewFolderAlert.h"

#include "views/browser/BrowserStyle.h"
#include "views/browser/SampleBrowserModel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewFolderAlert::NewFolderAlert(SampleBrowserModel& browser, QWidget* parent) : QDialog(parent), browser_(browser)
{
    setObjectName(QStringLiteral("newFolderAlert"));
    setWindowTitle(QStringLiteral("New Folder"));
    setMinimumWidth(320);
    auto* title = new QLabel(QStringLiteral("New Folder"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Folder name"));
    error_ = new QLabel(this);
    error_->setFont(BrowserStyle::captionFont(font()));
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, BrowserStyle::named("red"));
    error_->setPalette(red);
    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    create_ = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    // Return in the field presses Create, and does nothing while follow() has it disabled.
    create_->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(message_);
    column->addWidget(field_);
    column->addWidget(error_);
    column->addWidget(buttons);

    // textEdited reports only the user's typing, not setText(), so what follow() puts in the field
    // is not sent back to the model.
    connect(field_, &QLineEdit::textEdited, &browser_, &SampleBrowserModel::setNewFolderName);
    // The button box's own accepted and rejected signals stay unconnected: a click calls the model
    // and does not close the dialog by itself.
    connect(cancel_, &QPushButton::clicked, &browser_, &SampleBrowserModel::cancelNewFolder);
    connect(create_, &QPushButton::clicked, &browser_, [this] { browser_.createNewFolder(); });
    // Escape and the window's close button cancel.
    connect(this, &QDialog::rejected, &browser_, &SampleBrowserModel::cancelNewFolder);
    connect(&browser_, &SampleBrowserModel::newFolderAlertChanged, this, &NewFolderAlert::follow);
    // Fills the dialog at once, without waiting for the model's first change.
    follow();
}

void NewFolderAlert::follow()
{
    message_->setText(browser_.newFolderMessage());
    // Setting equal text would still move the cursor to the end, disturbing someone typing in the
    // middle of the name.
    if (field_->text() != browser_.newFolderName())
        field_->setText(browser_.newFolderName());
    const std::optional<QString> error = browser_.newFolderNameError();
    // An empty field is only not ready yet: Create stays off without a reproach.
    error_->setText(browser_.newFolderName().isEmpty() ? QString() : error.value_or(QString()));
    error_->setVisible(!error_->text().isEmpty());
    // Tests the error itself, not the label: with an empty name the label is blank even when there
    // is an error.
    create_->setEnabled(!error);
}
