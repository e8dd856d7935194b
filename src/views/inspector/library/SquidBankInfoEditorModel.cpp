/*
 * Loads, edits and saves a bank's name synchronously, so each call has finished its file work when
 * it returns. Two names are kept, the edited one and the stored one, and their difference decides
 * whether there is anything to save or revert. Changes are announced through changed, which
 * carries no data, so listeners read the getters again.
 */
#include "views/inspector/library/SquidBankInfoEditorModel.h"

#include "platform/LibraryAccess.h"
#include "model/rules/RuleHelpers.h"
#include "model/rules/SquidSalmpleRules.h"
#include "platform/FileOperations.h"

SquidBankInfoEditorModel::SquidBankInfoEditorModel(QString folderURL, std::optional<QString> libraryURL,
                                                   QObject* parent)
    : QObject(parent), folderURL_(std::move(folderURL)), libraryURL_(std::move(libraryURL))
{
}

void SquidBankInfoEditorModel::setFolder(const QString& folderURL, const std::optional<QString>& libraryURL)
{
    // Stored before the early return, so a new library location for the same folder applies to the
    // next load or save without dropping typed text.
    libraryURL_ = libraryURL;
    if (folderURL_ == folderURL)
        return;
    folderURL_ = folderURL;
    loadBankName();
}

QByteArray SquidBankInfoEditorModel::fileContent(const QString& name)
{
    return rules::leadingCharacters(name, maxCharacters).toUtf8();
}

void SquidBankInfoEditorModel::setBankName(const QString& text)
{
    const QString cut = rules::leadingCharacters(text, maxCharacters);
    if (cut == bankName_)
        return;
    bankName_ = cut;
    emit changed();
}

void SquidBankInfoEditorModel::loadBankName()
{
    // Declared at function scope so that the access object lives until after the read below.
    std::optional<LibraryAccess> access;
    if (libraryURL_)
        access.emplace(*libraryURL_);
    // A name that cannot be read counts as empty. Both copies receive it, so the editor is
    // unmodified after a load.
    const QString name = SquidSalmpleSpec::readBankName(folderURL_).value_or(QString());
    bankName_ = name;
    originalBankName_ = name;
    errorMessage_.reset();
    emit changed();
}

void SquidBankInfoEditorModel::saveBankName()
{
    // Announced before the write, so listeners can see isSaving() while the call is still
    // blocking.
    isSaving_ = true;
    errorMessage_.reset();
    emit changed();
    {
        // Access is taken on the library's location, never on the folder's.
        std::optional<LibraryAccess> access;
        if (libraryURL_)
            access.emplace(*libraryURL_);
        const FileResult failure =
            FileOperations::writeFileReplacing(folderURL_ + QLatin1Char('/') + fileName, fileContent(bankName_));
        // A set result means failure. The stored name is then left alone, so isModified() still
        // holds and the save can be repeated.
        if (failure)
            errorMessage_ = QStringLiteral("Failed to save: ") + failure->text();
        else
            originalBankName_ = bankName_;
    }
    isSaving_ = false;
    emit changed();
}

void SquidBankInfoEditorModel::revertBankName()
{
    if (bankName_ == originalBankName_)
        return;
    bankName_ = originalBankName_;
    emit changed();
}

void SquidBankInfoEditorModel::submit()
{
    if (isModified())
        saveBankName();
}
