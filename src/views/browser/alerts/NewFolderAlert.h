#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class BrowserAlerts;

// "New Folder": a name field, the folder it will be made in, and Cancel / Create. A name that
// cannot be used shows why under the field and keeps Create off.
class NewFolderAlert : public QDialog {
    Q_OBJECT
public:
    explicit NewFolderAlert(BrowserAlerts& alerts, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return message_; }
    QLineEdit* nameField() const { return field_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }

    void follow();

private:
    BrowserAlerts& alerts_;
    QLabel* message_;
    QLineEdit* field_;
    QLabel* error_;
    QPushButton* cancel_;
    QPushButton* create_;
};
