/*
 * Converts a collection template to JSON and back, and puts its folder rule into words. Reading
 * runs from raw bytes through the parser to ObjectReader instances, one for the top level and one
 * per nested section. The first bad value throws DecodeError, which fromJson turns into an empty
 * result and a message. Writing goes through the put overloads, which leave absent values out, and
 * toJson handles NonFiniteNumber in the same way. Both directions take their enumeration strings
 * from the toString functions, so what one writes the other accepts. The hash reuses the encoder.
 */
#include "model/templates/CustomPreset.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

using json = nlohmann::json;
using StructureType = CustomPreset::FolderStructure::StructureType;
using PatternType = CustomPreset::FilenameRules::PatternType;

namespace {

// Thrown through fail() while reading and caught in fromJson. It is a separate type from
// NonFiniteNumber so that each conversion catches only its own kind of failure and lets other
// exceptions through.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct NonFiniteNumber : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The attribute matters to optionalInt, whose last statement is a call to this and which has no
// return after it.
[[noreturn]] void fail(const QString& message)
{
    throw DecodeError(message.toStdString());
}

// Names a key as error messages show it: scope "audio" and key "bitDepth" give "audio.bitDepth",
// while the empty scope of the top level gives just "id".
QString keyPath(const QString& scope, const char* key)
{
    return scope.isEmpty() ? QString::fromLatin1(key) : scope + u'.' + QLatin1String(key);
}

// Reads the fields of one JSON object; every failure names the key it concerns.
class ObjectReader {
public:
    // The value is held by reference, so the JSON document must outlive the reader. The type check
    // here means that the other methods can rely on having an object.
    ObjectReader(const json& value, QString scope) : object_(value), scope_(std::move(scope))
    {
        if (!object_.is_object())
            fail(scope_.isEmpty() ? QStringLiteral("Expected a JSON object")
                                  : QStringLiteral("Expected a JSON object for \"%1\"").arg(scope_));
    }

    // An explicit null counts as absent, so "parent": null reads the same as no "parent" at all.
    // The pointer leads into the document and is valid only as long as that is.
    const json* find(const char* key) const
    {
        const auto it = object_.find(key);
        if (it == object_.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    // Since find() hides nulls, a required key that holds null is reported as missing, not as
    // having the wrong type.
    const json& require(const char* key) const
    {
        const json* value = find(key);
        if (!value)
            fail(QStringLiteral("Missing key \"%1\"").arg(keyPath(scope_, key)));
        return *value;
    }

    QString string(const char* key) const { return toString(require(key), key); }

    std::optional<QString> optionalString(const char* key) const
    {
        const json* value = find(key);
        return value ? std::optional(toString(*value, key)) : std::nullopt;
    }

    // Accepts a whole number in any of the three forms the JSON library stores, provided it fits
    // an int. 16, -3 and 16.0 are taken; 16.5 and 3000000000 match a branch but fail its inner
    // test and fall through to the error at the end.
    std::optional<int> optionalInt(const char* key) const
    {
        const json* value = find(key);
        if (!value)
            return std::nullopt;
        // The library's integer test is also true for unsigned values, so these are excluded here
        // and compared in their own type below. Read as signed, a huge unsigned value could turn
        // negative and pass the range check.
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            const auto v = value->get<std::int64_t>();
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return int(v);
        } else if (value->is_number_unsigned()) {
            const auto v = value->get<std::uint64_t>();
            if (v <= std::uint64_t(std::numeric_limits<int>::max()))
                return int(v);
        } else if (value->is_number_float()) {
            // The range is tested before the cast because converting a double that does not fit an
            // int is undefined behaviour.
            const double v = value->get<double>();
            if (v == std::trunc(v) && v >= std::numeric_limits<int>::min()
                && v <= std::numeric_limits<int>::max())
                return int(v);
        }
        fail(QStringLiteral("Value for \"%1\" is not an integer in range").arg(keyPath(scope_, key)));
    }

    // Integers are accepted too: 44100 in the file becomes 44100.0.
    std::optional<double> optionalDouble(const char* key) const
    {
        const json* value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_number())
            fail(QStringLiteral("Value for \"%1\" is not a number").arg(keyPath(scope_, key)));
        return value->get<double>();
    }

    // Only true and false pass; 0 and 1 are rejected rather than converted.
    std::optional<bool> optionalBool(const char* key) const
    {
        const json* value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_boolean())
            fail(QStringLiteral("Value for \"%1\" is not a boolean").arg(keyPath(scope_, key)));
        return value->get<bool>();
    }

    // An empty array gives a present but empty list, which differs from an absent key. One element
    // that is not a string rejects the whole list, and the message names the list's key, not the
    // element.
    std::optional<QStringList> optionalStringList(const char* key) const
    {
        const json* value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_array())
            fail(QStringLiteral("Value for \"%1\" is not a list").arg(keyPath(scope_, key)));
        QStringList list;
        for (const json& element : *value)
            list.append(toString(element, key));
        return list;
    }

    QString path(const char* key) const { return keyPath(scope_, key); }

private:
    QString toString(const json& value, const char* key) const
    {
        if (!value.is_string())
            fail(QStringLiteral("Value for \"%1\" is not a string").arg(keyPath(scope_, key)));
        // Asking for a reference to the stored string throws a library exception on any other
        // type, and fromJson does not catch that one, so the check above has to come first.
        return QString::fromStdString(value.get_ref<const std::string&>());
    }

    const json& object_;
    QString scope_;
};

// Plain strings are written even when empty, because fromJson requires the keys stored this way.
void put(json& object, const char* key, const QString& value) { object[key] = value.toStdString(); }

void put(json& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        put(object, key, *value);
}

void put(json& object, const char* key, const std::optional<int>& value)
{
    if (value)
        object[key] = *value;
}

void put(json& object, const char* key, const std::optional<bool>& value)
{
    if (value)
        object[key] = *value;
}

// A null written in place of NaN or infinity would later be read as an absent value, so the limit
// would vanish without an error. Throwing here stops the whole encoding instead.
void put(json& object, const char* key, const std::optional<double>& value)
{
    if (!value)
        return;
    if (!std::isfinite(*value))
        throw NonFiniteNumber(QStringLiteral("Value for \"%1\" is not a finite number")
                                  .arg(QLatin1String(key))
                                  .toStdString());
    object[key] = *value;
}

void put(json& object, const char* key, const std::optional<QStringList>& value)
{
    if (!value)
        return;
    // Starting from an explicit array makes an empty list come out as []. A default value would
    // stay null if nothing were appended, and the reader would take that as absent.
    json list = json::array();
    for (const QString& element : *value)
        list.push_back(element.toStdString());
    object[key] = std::move(list);
}

} // namespace

// These strings are the stored form. Changing one makes fromJson reject templates already saved
// with the old spelling.
QString toString(StructureType type)
{
    switch (type) {
    case StructureType::flat: return QStringLiteral("flat");
    case StructureType::singleFolder: return QStringLiteral("singleFolder");
    case StructureType::numberedFolders: return QStringLiteral("numberedFolders");
    case StructureType::namedFolders: return QStringLiteral("namedFolders");
    case StructureType::any: return QStringLiteral("any");
    }
    return {};
}

// Searches by comparing with toString, so the spelling lives in one place and the match is
// case-sensitive. A new enumerator must be added to this list as well, or it can be written but
// not read back.
std::optional<StructureType> structureTypeFromString(const QString& raw)
{
    for (auto type : {StructureType::flat, StructureType::singleFolder, StructureType::numberedFolders,
                      StructureType::namedFolders, StructureType::any}) {
        if (toString(type) == raw)
            return type;
    }
    return std::nullopt;
}

QString toString(PatternType type)
{
    switch (type) {
    case PatternType::any: return QStringLiteral("any");
    case PatternType::prefixed: return QStringLiteral("prefixed");
    case PatternType::suffixed: return QStringLiteral("suffixed");
    case PatternType::numbered: return QStringLiteral("numbered");
    case PatternType::maxLength: return QStringLiteral("maxLength");
    }
    return {};
}

// Works like structureTypeFromString, and its list has to be kept complete for the same reason.
std::optional<PatternType> patternTypeFromString(const QString& raw)
{
    for (auto type : {PatternType::any, PatternType::prefixed, PatternType::suffixed,
                      PatternType::numbered, PatternType::maxLength}) {
        if (toString(type) == raw)
            return type;
    }
    return std::nullopt;
}

// A template with no structure and one whose type is any give the same text. Limits are tested for
// presence, not value, so a maxFiles of 0 still yields "Up to 0 files at root level".
QString CustomPreset::structureSummary() const
{
    if (!structure)
        return QStringLiteral("Any folder structure");
    const FolderStructure& s = *structure;
    switch (s.type) {
    case StructureType::any:
        return QStringLiteral("Any folder structure");
    case StructureType::flat:
        return s.maxFiles ? QStringLiteral("Up to %1 files at root level").arg(*s.maxFiles)
                          : QStringLiteral("Files at root level");
    case StructureType::singleFolder:
        return s.parent ? QStringLiteral("All files in /") + *s.parent + u'/'
                        : QStringLiteral("All files in one folder");
    // With maxFolders 8 and filesPerFolder 16 this gives "Numbered folders (up to 8), 16 files
    // each". Either part drops out when its field is absent.
    case StructureType::numberedFolders: {
        QString text = QStringLiteral("Numbered folders");
        if (s.maxFolders)
            text += QStringLiteral(" (up to %1)").arg(*s.maxFolders);
        if (s.filesPerFolder)
            text += QStringLiteral(", %1 files each").arg(*s.filesPerFolder);
        return text;
    }
    // Parent "Kits", prefix "K" and maxFolders 10 give "/Kits/K## (up to 10)", where ## stands for
    // the folder's number.
    case StructureType::namedFolders: {
        QString text;
        if (s.parent)
            text += u'/' + *s.parent + u'/';
        if (s.folderPrefix)
            text += *s.folderPrefix + QStringLiteral("##");
        if (s.maxFolders)
            text += QStringLiteral(" (up to %1)").arg(*s.maxFolders);
        return text;
    }
    }
    return {};
}

std::optional<json> CustomPreset::toJson(QString* error) const
{
    try {
        json a = json::object();
        put(a, "sampleRate", audio.sampleRate);
        put(a, "bitDepth", audio.bitDepth);
        put(a, "isFloat", audio.isFloat);
        put(a, "channels", audio.channels);
        put(a, "maxDuration", audio.maxDuration);
        put(a, "durationIsHardLimit", audio.durationIsHardLimit);
        put(a, "formats", audio.formats);

        json object = json::object();
        put(object, "id", id);
        put(object, "name", name);
        put(object, "icon", icon);
        put(object, "color", color);
        // The audio object is written even when all its fields are absent and it is empty, because
        // fromJson requires the key.
        object["audio"] = std::move(a);
        if (structure) {
            json s = json::object();
            put(s, "type", ::toString(structure->type));
            put(s, "parent", structure->parent);
            put(s, "folderPrefix", structure->folderPrefix);
            put(s, "maxFolders", structure->maxFolders);
            put(s, "filesPerFolder", structure->filesPerFolder);
            put(s, "maxFiles", structure->maxFiles);
            put(s, "specialFolders", structure->specialFolders);
            object["structure"] = std::move(s);
        }
        if (filename) {
            json f = json::object();
            put(f, "type", ::toString(filename->type));
            put(f, "prefix", filename->prefix);
            put(f, "suffix", filename->suffix);
            put(f, "fileExtension", filename->fileExtension);
            put(f, "maxLength", filename->maxLength);
            object["filename"] = std::move(f);
        }
        return object;
    } catch (const NonFiniteNumber& e) {
        // The error pointer is optional and is written only on failure; a successful call leaves
        // the caller's string as it was.
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

// Fields are filled into a local template that is returned only once everything has been read, so
// a caller never receives a half-read one.
std::optional<CustomPreset> CustomPreset::fromJson(const json& value, QString* error)
{
    try {
        const ObjectReader top(value, {});
        CustomPreset preset;
        preset.id = top.string("id");
        preset.name = top.string("name");
        preset.icon = top.string("icon");
        preset.color = top.string("color");

        const ObjectReader a(top.require("audio"), QStringLiteral("audio"));
        preset.audio.sampleRate = a.optionalDouble("sampleRate");
        preset.audio.bitDepth = a.optionalInt("bitDepth");
        preset.audio.isFloat = a.optionalBool("isFloat");
        preset.audio.channels = a.optionalInt("channels");
        preset.audio.maxDuration = a.optionalDouble("maxDuration");
        preset.audio.durationIsHardLimit = a.optionalBool("durationIsHardLimit");
        preset.audio.formats = a.optionalStringList("formats");

        // An absent section leaves the optional empty, but a section that is present must have a
        // valid type. The same holds for "filename" below.
        if (const json* s = top.find("structure")) {
            const ObjectReader r(*s, QStringLiteral("structure"));
            FolderStructure structure;
            const QString type = r.string("type");
            const auto parsed = structureTypeFromString(type);
            // An unknown type such as "tree" gives: Unknown value "tree" for "structure.type".
            // Passing both arguments in one arg() call keeps a "%2" inside the file's text from
            // being replaced.
            if (!parsed)
                fail(QStringLiteral("Unknown value \"%1\" for \"%2\"").arg(type, r.path("type")));
            structure.type = *parsed;
            structure.parent = r.optionalString("parent");
            structure.folderPrefix = r.optionalString("folderPrefix");
            structure.maxFolders = r.optionalInt("maxFolders");
            structure.filesPerFolder = r.optionalInt("filesPerFolder");
            structure.maxFiles = r.optionalInt("maxFiles");
            structure.specialFolders = r.optionalStringList("specialFolders");
            preset.structure = std::move(structure);
        }
        if (const json* f = top.find("filename")) {
            const ObjectReader r(*f, QStringLiteral("filename"));
            FilenameRules rules;
            const QString type = r.string("type");
            const auto parsed = patternTypeFromString(type);
            if (!parsed)
                fail(QStringLiteral("Unknown value \"%1\" for \"%2\"").arg(type, r.path("type")));
            rules.type = *parsed;
            rules.prefix = r.optionalString("prefix");
            rules.suffix = r.optionalString("suffix");
            rules.fileExtension = r.optionalString("fileExtension");
            rules.maxLength = r.optionalInt("maxLength");
            preset.filename = std::move(rules);
        }
        return preset;
    } catch (const DecodeError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

std::optional<CustomPreset> CustomPreset::fromJsonData(const QByteArray& data, QString* error)
{
    // With exceptions off, the parser marks bad input, including empty data, as discarded instead
    // of throwing. That has to be checked before fromJson, which would otherwise report a missing
    // object rather than invalid JSON.
    const json value = json::parse(data.cbegin(), data.cend(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        if (error)
            *error = QStringLiteral("The data is not valid JSON");
        return std::nullopt;
    }
    return fromJson(value, error);
}

size_t qHash(const CustomPreset& preset, size_t seed)
{
    // Equal templates encode to the same text, so the canonical JSON covers every field.
    const auto encoded = preset.toJson();
    // Equal templates have equal ids and both fail to encode, so falling back to the id still
    // gives them equal hashes.
    if (!encoded)
        return qHash(preset.id, seed);
    return qHash(QByteArray::fromStdString(encoded->dump()), seed);
}
