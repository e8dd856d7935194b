/*
 * Makes a function that blocks in a modal directory dialog and returns the chosen path, or none on
 * cancel or an empty choice. It may be kept longer than the parent widget, which it holds through
 * a QPointer.
 */
#include "views/main/FolderChooser.h"

#include <QFileDialog>
#include <QPointer>

FolderChooser systemFolderChooser(QWidget* parent)
{
    return [parent = QPointer<QWidget>(parent)](const QString& message, const QString& prompt)
               -> std::optional<QString> {
        // Once the parent is destroyed the QPointer reads null, and the dialog opens without an
        // owner window.
        QFileDialog dialog(parent ? parent->window() : nullptr, message);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // Qt's own dialog: the platform's may ignore the confirm button's title.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return std::nullopt;
        return chosen.first();
    };
}
