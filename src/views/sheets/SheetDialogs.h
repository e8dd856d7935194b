#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The choosers, alerts and the file browser that the sheets call. Tests answer them with their
// own functions; standard() shows the real ones.
struct SheetDialogs {
    struct SaveRequest {
        QString message;
        QString prompt;
        QString nameLabel;
        QString proposedName;
    };

    // One existing folder, or none when the user cancelled.
    std::function<std::optional<QString>(const QString& message, const QString& prompt)> chooseFolder;
    // The location of a new item (folder and name), or none when the user cancelled.
    std::function<std::optional<QString>(const SaveRequest& request)> chooseSaveLocation;
    // A modal warning with one default button.
    std::function<void(const QString& message, const QString& informativeText)> warn;
    // Opens a file-browser window on the folder, with nothing selected.
    std::function<void(const QString& folder)> revealFolder;

    // The folder chooser is modal to parent; the save panel and the warning stand alone, as they
    // may outlive the sheet that asked for them.
    static SheetDialogs standard(QWidget* parent);
};
