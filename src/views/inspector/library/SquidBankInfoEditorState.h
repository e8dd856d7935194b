#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The name of a Squid Salmple bank, kept in "info.txt" in the bank folder: the field's text
// (never more than 8 characters), the name last loaded or saved, and the last save failure.
// The file is read and written off the main thread; a result that arrives for a folder no
// longer shown, or after a newer load, is dropped. Main thread only.
class SquidBankInfoEditorState : public QObject {
    Q_OBJECT
public:
    static constexpr int maxCharacters = 8;
    static inline const QString fileName = QStringLiteral("info.txt");

    SquidBankInfoEditorState(QString folderURL, std::optional<QString> libraryURL, QObject* parent = nullptr);

    const QString& folderURL() const { return folderURL_; }
    // Another bank folder in the same editor: its name loads, unsaved typing is dropped.
    void setFolder(const QString& folderURL, const std::optional<QString>& libraryURL);

    const QString& bankName() const { return bankName_; }
    // Cut to the first 8 user-perceived characters, not trimmed.
    void setBankName(const QString& text);
    const QString& originalBankName() const { return originalBankName_; }
    // Save and revert are offered exactly while this holds.
    bool isModified() const { return bankName_ != originalBankName_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    // Drops unsaved typing and reads the stored name; typing while it is read is kept.
    QCoro::Task<> loadBankName();
    // Saves run one at a time: one asked for meanwhile follows the running one.
    QCoro::Task<> saveBankName();
    void revertBankName();
    // Return in the field: saves only a changed name.
    QCoro::Task<> submit();

    // The bytes written for a name: its first 8 characters in UTF-8, nothing else.
    static QByteArray fileContent(const QString& name);

signals:
    void changed();

private:
    QString folderURL_;
    std::optional<QString> libraryURL_;
    QString bankName_;
    QString originalBankName_;
    bool isSaving_ = false;
    bool saveAgain_ = false;
    quint64 loads_ = 0; // the latest load's number: only its result is taken
    std::optional<QString> errorMessage_;
};
