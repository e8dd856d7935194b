/*
 * Builds the new-folder dialog and keeps it a mirror of BrowserAlerts, which owns the name and its
 * rules. Typing and the buttons call into the alerts, whose change signal comes back to follow(),
 * and that refreshes the widgets. The buttons change only that state; they do not close the dialog
 * themselves.
 */
#include "views/browser/alerts/NewFolderAlert.h"

#include "views/browser/BrowserStyle.h"
#include "views/browser/alerts/BrowserAlerts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewFolderAlert::NewFolderAlert(BrowserAlerts& alerts, QWidget* parent) : QDialog(parent), alerts_(alerts)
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
    // As the default button, Create also answers Enter in the name field.
    create_->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(message_);
    column->addWidget(field_);
    column->addWidget(error_);
    column->addWidget(buttons);

    // textEdited reports the user's typing but not setText(), so what follow() writes does not
    // come back as input.
    connect(field_, &QLineEdit::textEdited, &alerts_, &BrowserAlerts::setNewFolderName);
    connect(cancel_, &QPushButton::clicked, &alerts_, &BrowserAlerts::cancelNewFolder);
    connect(create_, &QPushButton::clicked, &alerts_, [this] { alerts_.createNewFolder(); });
    // Escape and the window's close button cancel.
    connect(this, &QDialog::rejected, &alerts_, &BrowserAlerts::cancelNewFolder);
    connect(&alerts_, &BrowserAlerts::newFolderAlertChanged, this, &NewFolderAlert::follow);
    // The signal reports later changes only, so the first fill is done by hand.
    follow();
}

void NewFolderAlert::follow()
{
    message_->setText(alerts_.newFolderMessage());
    // Setting the text moves the cursor to the end and drops the undo history, which would disturb
    // typing in the middle of a name.
    if (field_->text() != alerts_.newFolderName())
        field_->setText(alerts_.newFolderName());
    const std::optional<QString> error = alerts_.newFolderNameError();
    // An empty field is only not ready yet: Create stays off without a reproach.
    error_->setText(alerts_.newFolderName().isEmpty() ? QString() : error.value_or(QString()));
    // Hidden when empty, so the label takes no room in the column.
    error_->setVisible(!error_->text().isEmpty());
    create_->setEnabled(!error);
}
