#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Asks the user for one folder: `message` tells what the folder is for, `prompt` is the
// confirm button's title. None when the user cancels. Injected so tests can answer it.
using FolderChooser = std::function<std::optional<QString>(const QString& message, const QString& prompt)>;

// The standard chooser: a modal directory dialog over `parent`'s window.
FolderChooser systemFolderChooser(QWidget* parent);
