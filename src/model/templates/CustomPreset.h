#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// A collection template the user defines for an instrument that has no built-in rules.
// Plain value; the store keeps one JSON file per template, named by its id.
struct CustomPreset {
    struct AudioRequirements {
        std::optional<double> sampleRate;
        std::optional<int> bitDepth;
        std::optional<bool> isFloat;
        std::optional<int> channels;
        std::optional<double> maxDuration;
        std::optional<bool> durationIsHardLimit;
        std::optional<QStringList> formats;

        bool operator==(const AudioRequirements&) const = default;
    };

    struct FolderStructure {
        enum class StructureType { flat, singleFolder, numberedFolders, namedFolders, any };

        StructureType type = StructureType::any;
        std::optional<QString> parent;
        std::optional<QString> folderPrefix;
        std::optional<int> maxFolders;
        std::optional<int> filesPerFolder;
        std::optional<int> maxFiles;
        std::optional<QStringList> specialFolders;

        bool operator==(const FolderStructure&) const = default;
    };

    struct FilenameRules {
        enum class PatternType { any, prefixed, suffixed, numbered, maxLength };

        PatternType type = PatternType::any;
        std::optional<QString> prefix;
        std::optional<QString> suffix;
        std::optional<QString> fileExtension;
        std::optional<int> maxLength;

        bool operator==(const FilenameRules&) const = default;
    };

    QString id;
    QString name;
    QString icon;
    QString color;
    AudioRequirements audio;
    std::optional<FolderStructure> structure;
    std::optional<FilenameRules> filename;

    bool operator==(const CustomPreset&) const = default;

    // One line describing the folder rule, as the new-collection sheet shows it.
    QString structureSummary() const;

    // Absent fields are left out. Fails (returns nothing, error set) only for a number JSON
    // cannot hold (NaN, infinity), which would otherwise be written as an unreadable null.
    std::optional<nlohmann::json> toJson(QString* error = nullptr) const;
    // Strict: a missing required key, a wrong JSON type or an unknown enumeration string
    // rejects the whole template. Unknown keys are ignored.
    static std::optional<CustomPreset> fromJson(const nlohmann::json& json, QString* error = nullptr);
    static std::optional<CustomPreset> fromJsonData(const QByteArray& data, QString* error = nullptr);
};

QString toString(CustomPreset::FolderStructure::StructureType type);
std::optional<CustomPreset::FolderStructure::StructureType> structureTypeFromString(const QString& raw);
QString toString(CustomPreset::FilenameRules::PatternType type);
std::optional<CustomPreset::FilenameRules::PatternType> patternTypeFromString(const QString& raw);

size_t qHash(const CustomPreset& preset, size_t seed = 0);
