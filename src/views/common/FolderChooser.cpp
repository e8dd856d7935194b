#include "views/common/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace {

// For this run only: a folder chosen last time the program ran may be long gone.
QString& lastChosenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void openAtChooserFolder(QFileDialog& dialog)
{
    const QString last = lastChosenFolder();
    dialog.setDirectory(!last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath());
}

void rememberChosenFolder(const QString& folder)
{
    lastChosenFolder() = folder;
}

FolderChooser systemFolderChooser(QWidget* parent)
{
    return [parent = QPointer<QWidget>(parent)](const QString& message, const QString& prompt)
               -> std::optional<QString> {
        QFileDialog dialog(parent ? parent->window() : nullptr, message);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // Qt's own dialog: the platform's may ignore the confirm button's title.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        openAtChooserFolder(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return std::nullopt;
        rememberChosenFolder(chosen.first());
        return chosen.first();
    };
}
