#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class SquidBankInfoEditorState;

// The "Bank Name" section of a Squid Salmple bank folder: a field of at most 8 characters,
// save and revert while it differs from the stored name, the hint, and a failure in red.
class SquidBankInfoEditor : public QWidget {
    Q_OBJECT
public:
    SquidBankInfoEditor(const QString& folderURL, const std::optional<QString>& libraryURL,
                        QWidget* parent = nullptr);

    SquidBankInfoEditorState* model() const { return model_; }
    void setFolder(const QString& folderURL, const std::optional<QString>& libraryURL);

    QLineEdit* field() const { return field_; }
    QToolButton* saveButton() const { return save_; }
    QToolButton* revertButton() const { return revert_; }
    QLabel* hint() const { return hint_; }
    QLabel* errorLabel() const { return error_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    SquidBankInfoEditorState* model_;
    QLineEdit* field_;
    QToolButton* save_;
    QToolButton* revert_;
    QLabel* hint_;
    QLabel* error_;
};
