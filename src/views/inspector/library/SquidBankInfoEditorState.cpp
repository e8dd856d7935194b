/*
 * Holds the edited and the stored bank name and moves them to and from disk with coroutines that
 * resume after each file operation. Because the folder, the text or the object itself can change
 * during such a wait, each coroutine takes copies first and compares them with the members
 * afterwards. A load counter sorts out overlapping loads, and a flag pair lines up overlapping
 * saves. Every visible step ends in changed.
 */
#include "views/inspector/library/SquidBankInfoEditorState.h"

#include "library/services/SquidBankFile.h"
#include "model/rules/RuleHelpers.h"

#include <QPointer>

SquidBankInfoEditorState::SquidBankInfoEditorState(QString folderURL, std::optional<QString> libraryURL,
                                                   QObject* parent)
    : QObject(parent), folderURL_(std::move(folderURL)), libraryURL_(std::move(libraryURL))
{
}

void SquidBankInfoEditorState::setFolder(const QString& folderURL, const std::optional<QString>& libraryURL)
{
    libraryURL_ = libraryURL;
    if (folderURL_ == folderURL)
        return;
    folderURL_ = folderURL;
    // The other folder's name is not this one's: the field starts empty until it is read.
    bankName_.clear();
    originalBankName_.clear();
    QCoro::Task<> loading = loadBankName();
    Q_UNUSED(loading); // a dropped task runs on to its end
}

QByteArray SquidBankInfoEditorState::fileContent(const QString& name)
{
    return rules::leadingCharacters(name, maxCharacters).toUtf8();
}

void SquidBankInfoEditorState::setBankName(const QString& text)
{
    const QString cut = rules::leadingCharacters(text, maxCharacters);
    if (cut == bankName_)
        return;
    bankName_ = cut;
    emit changed();
}

QCoro::Task<> SquidBankInfoEditorState::loadBankName()
{
    QPointer<SquidBankInfoEditorState> self(this);
    // If load 4 is still reading when load 5 starts, loads_ is 5 when the first result arrives,
    // and that result is dropped.
    const quint64 load = ++loads_;
    const QString folder = folderURL_;
    bankName_ = originalBankName_;
    errorMessage_.reset();
    emit changed();
    QCoro::Task<std::optional<QString>> reading = SquidBankFile::readName(folder, libraryURL_);
    const std::optional<QString> read = co_await reading;
    const QString name = read.value_or(QString());
    if (!self || loads_ != load || folderURL_ != folder)
        co_return;
    // Equal names mean nothing was typed during the read. With "" stored and "Kick" typed
    // meanwhile, reading "Bass" keeps "Kick" in the field and makes "Bass" the stored name, so the
    // editor counts as modified.
    if (bankName_ == originalBankName_)
        bankName_ = name;
    originalBankName_ = name;
    emit changed();
}

QCoro::Task<> SquidBankInfoEditorState::saveBankName()
{
    if (isSaving_) {
        // This caller returns at once, without waiting for the write. The running loop picks up
        // the flag and writes the name current at that time.
        saveAgain_ = true;
        co_return;
    }
    QPointer<SquidBankInfoEditorState> self(this);
    isSaving_ = true;
    errorMessage_.reset();
    emit changed();
    do {
        saveAgain_ = false;
        const QString folder = folderURL_;
        // A copy, because typing may go on during the write. Only the name actually written
        // becomes the stored one, so later typing still counts as modified.
        const QString name = bankName_;
        QCoro::Task<FileResult> writing = SquidBankFile::writeName(folder, libraryURL_, fileContent(name));
        const FileResult failure = co_await writing;
        if (!self)
            co_return;
        // The outcome belongs to the folder left behind. In a do-while loop, continue goes to the
        // condition, so a save requested for the new folder still runs.
        if (folderURL_ != folder)
            continue;
        if (failure) {
            errorMessage_ = QStringLiteral("Failed to save: ") + failure->text();
        } else {
            // Removes a failure left by an earlier round of this loop.
            errorMessage_.reset();
            originalBankName_ = name;
        }
    } while (saveAgain_);
    isSaving_ = false;
    emit changed();
}

void SquidBankInfoEditorState::revertBankName()
{
    if (bankName_ == originalBankName_)
        return;
    bankName_ = originalBankName_;
    emit changed();
}

QCoro::Task<> SquidBankInfoEditorState::submit()
{
    if (isModified()) {
        QCoro::Task<> saving = saveBankName();
        co_await saving;
    }
}
