/*
 * Answers questions about a collection's kind by testing which alternative its variant holds. A
 * built-in module answers from its rules object; a preset id is looked up in the shared
 * PresetManager for name, icon and color. detect() chooses a module from a folder's contents. The
 * JSON functions carry the kind and the identifier as two strings, with fromJsonText() parsing the
 * text and fromJson() checking the fields.
 */
#include "model/rules/CollectionType.h"

#include "model/rules/CollectionRules.h"
#include "model/rules/CustomPresetRules.h"
#include "model/templates/PresetManager.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <array>

CollectionType CollectionType::custom(const QString& presetId)
{
    return CollectionType(Custom{presetId});
}

CollectionType::TypeIdentifier CollectionType::typeIdentifier() const
{
    return std::holds_alternative<BuiltInModule>(value_) ? TypeIdentifier::builtIn
                                                         : TypeIdentifier::custom;
}

std::optional<BuiltInModule> CollectionType::builtInModule() const
{
    if (const auto* module = std::get_if<BuiltInModule>(&value_))
        return *module;
    return std::nullopt;
}

std::optional<QString> CollectionType::presetId() const
{
    if (const auto* custom = std::get_if<Custom>(&value_))
        return custom->presetId;
    return std::nullopt;
}

QString CollectionType::identifier() const
{
    if (const auto* module = std::get_if<BuiltInModule>(&value_))
        return module->rawValue();
    // The variant has two alternatives, so a value that is not a module is a Custom.
    return std::get<Custom>(value_).presetId;
}

QString CollectionType::displayName() const
{
    if (const auto* module = std::get_if<BuiltInModule>(&value_))
        return module->spec().displayName();
    const QString& id = std::get<Custom>(value_).presetId;
    const auto preset = PresetManager::shared().preset(id);
    // Without a matching preset the id itself is shown, so the collection still has a label.
    return preset ? preset->name : id;
}

QString CollectionType::iconName() const
{
    if (const auto* module = std::get_if<BuiltInModule>(&value_))
        return module->spec().iconName();
    const auto preset = PresetManager::shared().preset(std::get<Custom>(value_).presetId);
    return preset ? preset->icon : QStringLiteral("folder.fill");
}

QString CollectionType::colorName() const
{
    if (const auto* module = std::get_if<BuiltInModule>(&value_))
        return module->spec().colorName();
    const auto preset = PresetManager::shared().preset(std::get<Custom>(value_).presetId);
    // This fallback is separate from the blue that CustomPresetSpec states, which is not read
    // here.
    return preset ? preset->color : QStringLiteral("gray");
}

const CollectionSpec& CollectionType::spec() const
{
    if (const auto* module = std::get_if<BuiltInModule>(&value_))
        return module->spec();
    return CustomPresetSpec::instance();
}

CollectionType CollectionType::detect(const QString& folderPath, const QList<FileSystemItemPtr>& rootItems)
{
    // Fixed order, not allCases(): folders that pass several tests go to the earliest module.
    static constexpr std::array<BuiltInModule::Value, 8> order = {
        BuiltInModule::morphagene, BuiltInModule::squidSalmple, BuiltInModule::rample,
        BuiltInModule::multigrain, BuiltInModule::ericaSampleDrum, BuiltInModule::radioMusic,
        BuiltInModule::blackbox,   BuiltInModule::octatrack,
    };
    // The first match ends the search: a folder with mg1.wav at its root is Morphagene even if it
    // also has Presets and Samples folders that Blackbox would accept. Digitakt is not in the
    // list, so detection never returns it.
    for (BuiltInModule module : order) {
        if (module.spec().matchesFolder(folderPath, rootItems))
            return module;
    }
    return BuiltInModule(BuiltInModule::generic);
}

QString toString(CollectionType::TypeIdentifier identifier)
{
    return identifier == CollectionType::TypeIdentifier::builtIn ? QStringLiteral("builtIn")
                                                                 : QStringLiteral("custom");
}

QByteArray CollectionType::toJsonText() const
{
    // ordered_json keeps the order of insertion, so the two assignments below fix the order of the
    // keys.
    nlohmann::ordered_json object;
    object["type"] = toString(typeIdentifier()).toStdString();
    object["value"] = identifier().toStdString();
    return QByteArray::fromStdString(object.dump());
}

std::optional<CollectionType> CollectionType::fromJson(const nlohmann::json& json, QString* error)
{
    // Stores the message if the caller gave a place for it, and returns the empty result so that
    // each check can report and leave in one statement.
    const auto fail = [error](const QString& message) -> std::optional<CollectionType> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const auto readString = [&json](const char* key) -> std::optional<QString> {
        // An array or a bare number has no keys, so it ends up reported as a missing "type".
        if (!json.is_object())
            return std::nullopt;
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };

    const auto type = readString("type");
    if (!type)
        return fail(QStringLiteral("Missing or non-string \"type\""));
    // Checked before "value" is read, so an object with both an unknown type and no value reports
    // the type.
    if (*type != QLatin1String("builtIn") && *type != QLatin1String("custom"))
        return fail(QStringLiteral("Unknown collection type \"%1\"").arg(*type));
    const auto value = readString("value");
    if (!value)
        return fail(QStringLiteral("Missing or non-string \"value\""));
    // Every string is taken as a preset id, even an empty one; the template store is not asked
    // until the name, icon or color is needed.
    if (*type == QLatin1String("custom"))
        return custom(*value);
    // An unknown name leaves error untouched, and writing the result back stores "generic" rather
    // than the name that was read.
    return CollectionType(BuiltInModule::fromRawValue(*value).value_or(BuiltInModule::generic));
}

std::optional<CollectionType> CollectionType::fromJsonText(const QByteArray& text, QString* error)
{
    // The last argument turns exceptions off: malformed text yields a discarded value, which has
    // to be tested before use.
    const auto json = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (json.is_discarded()) {
        if (error)
            *error = QStringLiteral("The data is not valid JSON");
        return std::nullopt;
    }
    return fromJson(json, error);
}

size_t qHash(const CollectionType& type, size_t seed)
{
    // Including the kind separates a preset whose id is "blackbox" from the module of that name,
    // as operator== does.
    return qHashMulti(seed, int(type.typeIdentifier()), type.identifier());
}
