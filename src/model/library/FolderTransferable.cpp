/*
 * Turns a dragged folder's path and its folder flag into a JSON object and back, and names the
 * drag format; decoding returns nothing instead of a partly filled payload.
 */
#include "model/library/FolderTransferable.h"

#include <nlohmann/json.hpp>

QByteArray FolderTransferable::toJson() const
{
    // The ordered variant keeps keys as inserted, so folderPath is written before isFolder.
    nlohmann::ordered_json json;
    json["folderPath"] = folderPath.toStdString();
    json["isFolder"] = isFolder;
    return QByteArray::fromStdString(json.dump());
}

std::optional<FolderTransferable> FolderTransferable::fromJson(const QByteArray& data)
{
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the next check.
    const auto json = nlohmann::json::parse(data.cbegin(), data.cend(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto path = json.find("folderPath");
    const auto isFolder = json.find("isFolder");
    if (path == json.end() || !path->is_string() || isFolder == json.end() || !isFolder->is_boolean())
        return std::nullopt;
    return FolderTransferable{QString::fromStdString(path->get<std::string>()), isFolder->get<bool>()};
}

const QString& folderTransferType()
{
    static const QString type = QStringLiteral("com.cratewright.folder-transfer");
    return type;
}
