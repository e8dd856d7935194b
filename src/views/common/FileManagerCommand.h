#pragma once

#include <QString>

// What the menus and sheets call opening the desktop's file manager at a location: the name
// Linux desktops use for it.
inline const QString showInFileManagerTitle = QStringLiteral("Show in File Manager");
