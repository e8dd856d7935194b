/*
 * Builds the callbacks through which the sheets ask for a folder or a save location, warn the user
 * or show a folder. Both choosers go through one helper, which blocks in a nested event loop until
 * the user answers and gives a path or none. Each passes its own settings as configure, which runs
 * after the shared ones and can override them.
 */
#include "views/sheets/SheetDialogs.h"

#include "views/common/FileManager.h"
#include "views/common/FolderChooser.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Qt's own file dialog has no message line; it is embedded under one so that the user reads
// what the chooser is for (which card, which library). Native dialogs could not be embedded.
std::optional<QString> runFileDialog(QWidget* parent, const QString& message, QFileDialog::FileMode mode,
                                     const std::function<void(QFileDialog&)>& configure)
{
    QDialog frame(parent);
    frame.setWindowTitle(message);
    if (parent)
        frame.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&frame);
    auto* messageLabel = new QLabel(message, &frame);
    messageLabel->setObjectName(QStringLiteral("chooserMessage"));
    messageLabel->setWordWrap(true);
    layout->addWidget(messageLabel);

    auto* chooser = new QFileDialog(&frame);
    // A QFileDialog is a window by default; as a plain widget it can sit in the layout under the
    // message.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(mode);
    openAtChooserFolder(*chooser);
    configure(*chooser);
    layout->addWidget(chooser);
    // Accepting or cancelling the embedded chooser ends the frame with the same result, which
    // exec() then returns.
    QObject::connect(chooser, &QFileDialog::finished, &frame, &QDialog::done);
    frame.resize(720, 480);

    if (frame.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = chooser->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    // In directory mode the choice is itself the folder; otherwise its parent is, so /a/b/New
    // gives /a/b. A cancelled chooser returns earlier and leaves the remembered folder alone.
    rememberChosenFolder(mode == QFileDialog::Directory ? chosen.first() : QFileInfo(chosen.first()).path());
    return chosen.first();
}

} // namespace

SheetDialogs SheetDialogs::standard(QWidget* parent)
{
    // The callbacks may be called after the parent is gone; the guarded pointer then gives null
    // and the folder chooser opens without a parent.
    QPointer<QWidget> owner(parent);
    SheetDialogs dialogs;
    dialogs.chooseFolder = [owner](const QString& message, const QString& prompt) {
        return runFileDialog(owner.data(), message, QFileDialog::Directory, [&](QFileDialog& chooser) {
            chooser.setOption(QFileDialog::ShowDirsOnly);
            chooser.setLabelText(QFileDialog::Accept, prompt);
        });
    };
    dialogs.chooseSaveLocation = [](const SaveRequest& request) {
        return runFileDialog(nullptr, request.message, QFileDialog::AnyFile, [&](QFileDialog& chooser) {
            chooser.setAcceptMode(QFileDialog::AcceptSave);
            chooser.setLabelText(QFileDialog::Accept, request.prompt);
            chooser.setLabelText(QFileDialog::FileName, request.nameLabel);
            chooser.selectFile(request.proposedName);
        });
    };
    dialogs.warn = [](const QString& message, const QString& informativeText) {
        QMessageBox alert(QMessageBox::Warning, message, message, QMessageBox::Ok);
        alert.setInformativeText(informativeText);
        alert.exec();
    };
    dialogs.revealFolder = [](const QString& folder) { FileManager().showFolder(folder); };
    return dialogs;
}
