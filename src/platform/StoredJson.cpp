#include "platform/StoredJson.h"

#include "platform/UserDefaults.h"
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

std::optional<QByteArray> textOf(const json& value)
{
    try {
        return QByteArray::fromStdString(value.dump());
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

json arrayOf(const QSet<QString>& set)
{
    json array = json::array();
    for (const QString& element : set)
        array.push_back(element.toStdString());
    return array;
}

} // namespace

namespace StoredJson {

std::optional<json> load(const QString& key)
{
    return load(UserDefaults::standard(), key);
}

std::optional<json> load(UserDefaults& defaults, const QString& key)
{
    const std::optional<QByteArray> bytes = defaults.data(key);
    if (!bytes)
        return std::nullopt;
    json value = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

void store(const QString& key, const json& value)
{
    store(UserDefaults::standard(), key, value);
}

void store(UserDefaults& defaults, const QString& key, const json& value)
{
    if (const std::optional<QByteArray> text = textOf(value))
        defaults.setData(key, *text);
}

std::optional<QSet<QString>> stringSet(const QString& key)
{
    return stringSet(UserDefaults::standard(), key);
}

std::optional<QSet<QString>> stringSet(UserDefaults& defaults, const QString& key)
{
    const std::optional<json> value = load(defaults, key);
    if (!value || !value->is_array())
        return std::nullopt;
    QSet<QString> set;
    for (const json& element : *value) {
        if (!element.is_string())
            return std::nullopt;
        set.insert(QString::fromStdString(element.get<std::string>()));
    }
    return set;
}

void storeStringSet(const QString& key, const QSet<QString>& set)
{
    storeStringSet(UserDefaults::standard(), key, set);
}

void storeStringSet(UserDefaults& defaults, const QString& key, const QSet<QString>& set)
{
    store(defaults, key, arrayOf(set));
}

void storeStringSetDeferred(const QString& key, const QSet<QString>& set)
{
    // The copy shares the caller's set, which is only ever replaced, never changed in place.
    UserDefaults::standard().setDataDeferred(key, [set] { return textOf(arrayOf(set)); });
}

} // namespace StoredJson
