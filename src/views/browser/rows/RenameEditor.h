#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class BrowserRename;

// The field that takes a row's name while it is being renamed: the name without extension,
// a confirm and a cancel button, and the reason a typed name cannot be used below it. It only
// reports to the rename, which decides what commit, cancel and focus changes do.
class RenameEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int fieldHeight = 24;

    explicit RenameEditor(BrowserRename& rename, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QToolButton* confirmButton() const { return confirm_; }
    QToolButton* cancelButton() const { return cancel_; }
    QLabel* messageLabel() const { return message_; }
    // The height it needs: the field, and the message line when there is one.
    int preferredHeight() const;

    // Takes the model's text and message.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BrowserRename& rename_;
    QLineEdit* field_;
    QToolButton* confirm_;
    QToolButton* cancel_;
    QLabel* message_;
};
