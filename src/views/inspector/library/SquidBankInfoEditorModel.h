#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The name of a Squid Salmple bank, kept in "info.txt" in the bank folder: the field's text
// (never more than 8 characters), the name last loaded or saved, and the last save failure.
// Reading and writing are bounded and synchronous: the file holds one short line, the reader
// takes regular files only and no more than a few kilobytes. Main thread only.
class SquidBankInfoEditorModel : public QObject {
    Q_OBJECT
public:
    static constexpr int maxCharacters = 8;
    static inline const QString fileName = QStringLiteral("info.txt");

    SquidBankInfoEditorModel(QString folderURL, std::optional<QString> libraryURL, QObject* parent = nullptr);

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

    void loadBankName();
    void saveBankName();
    void revertBankName();
    // Return in the field: saves only a changed name.
    void submit();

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
    std::optional<QString> errorMessage_;
};
