#pragma once

#include <QString>

#include <optional>

// The kind of module metadata file a folder-tree node stands for. One byte: every node keeps one.
enum class MetadataFileType : quint8 {
    squidBankInfo,
};

inline QString toString(MetadataFileType type)
{
    switch (type) {
    case MetadataFileType::squidBankInfo:
        break;
    }
    return QStringLiteral("info.txt");
}

// Exact match only, letter case included.
inline std::optional<MetadataFileType> metadataFileTypeFromString(const QString& raw)
{
    if (raw == QLatin1String("info.txt"))
        return MetadataFileType::squidBankInfo;
    return std::nullopt;
}
