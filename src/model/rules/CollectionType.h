#pragma once

#include "model/rules/BuiltInModule.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <variant>

class CollectionSpec;
class FileSystemItem;
using FileSystemItemPtr = std::shared_ptr<FileSystemItem>;

// The kind of a collection: a built-in module, or a user template named by its preset id
// (the template itself lives in the PresetManager and may be missing).
class CollectionType {
public:
    enum class TypeIdentifier { builtIn, custom };

    CollectionType(BuiltInModule module) : value_(module) {}
    CollectionType(BuiltInModule::Value module) : value_(BuiltInModule(module)) {}
    static CollectionType builtIn(BuiltInModule module) { return CollectionType(module); }
    static CollectionType custom(const QString& presetId);

    TypeIdentifier typeIdentifier() const;
    bool isBuiltIn() const { return typeIdentifier() == TypeIdentifier::builtIn; }
    bool isCustom() const { return typeIdentifier() == TypeIdentifier::custom; }
    std::optional<BuiltInModule> builtInModule() const;
    std::optional<QString> presetId() const;

    // The module's raw value or the preset id.
    QString identifier() const;
    // For custom types these read the shared template store: main thread only.
    QString displayName() const;
    QString iconName() const;
    QString colorName() const;
    // Every custom type shares the custom rules, whatever its preset id.
    const CollectionSpec& spec() const;

    // Asks the folder tests of a fixed list of modules in order; Generic when none matches.
    static CollectionType detect(const QString& folderPath, const QList<FileSystemItemPtr>& rootItems);

    // {"type":…,"value":…}, keys in that order.
    QByteArray toJsonText() const;
    // Fails on a missing or non-string "type"/"value" or an unknown "type"; an unknown module
    // name decodes to Generic.
    static std::optional<CollectionType> fromJson(const nlohmann::json& json, QString* error = nullptr);
    static std::optional<CollectionType> fromJsonText(const QByteArray& text, QString* error = nullptr);

    bool operator==(const CollectionType&) const = default;

private:
    struct Custom {
        QString presetId;
        bool operator==(const Custom&) const = default;
    };
    explicit CollectionType(Custom custom) : value_(std::move(custom)) {}

    std::variant<BuiltInModule, Custom> value_;
};

QString toString(CollectionType::TypeIdentifier identifier);

size_t qHash(const CollectionType& type, size_t seed = 0);
