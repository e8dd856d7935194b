#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// Asks the user for one folder: `message` tells what the folder is for, `prompt` is the
// confirm button's title. None when the user cancels. Injected so tests can answer it.
using FolderChooser = std::function<std::optional<QString>(const QString& message, const QString& prompt)>;

// The standard chooser: a modal directory dialog over `parent`'s window.
FolderChooser systemFolderChooser(QWidget* parent);

// Every file chooser of the program opens in the folder last chosen in one of them, or in the
// user's home folder, never in the folder the program happened to be started from.
void openAtChooserFolder(QFileDialog& dialog);
// Remembers where the user went: the chosen folder, or the folder that holds a chosen file.
void rememberChosenFolder(const QString& folder);
