#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The drag-and-drop payload of a folder. Decoded data is outside input: it only says which
// path was dragged; whoever acts on it checks that the path lies in a known library.
struct FolderTransferable {
    QString folderPath;
    bool isFolder = true;

    QByteArray toJson() const;
    // Absent unless the data is a JSON object with a string "folderPath" and a Boolean
    // "isFolder"; other keys are ignored.
    static std::optional<FolderTransferable> fromJson(const QByteArray& data);
};

// The drag format that carries the payload.
const QString& folderTransferType();
