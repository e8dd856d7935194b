#include "platform/StoredJson.h"

#include "platform/UserDefaults.h"

using json = nlohmann::json;

namespace StoredJson {

std::optional<json> load(const QString& key)
{
    const std::optional<QByteArray> bytes = UserDefaults::standard().data(key);
    if (!bytes)
        return std::nullopt;
    json value = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

void store(const QString& key, const json& value)
{
    std::string text;
    try {
        text = value.dump();
    } catch (const json::exception&) {
        return;
    }
    UserDefaults::standard().setData(key, QByteArray::fromStdString(text));
}

std::optional<QSet<QString>> stringSet(const QString& key)
{
    const std::optional<json> value = load(key);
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
    json array = json::array();
    for (const QString& element : set)
        array.push_back(element.toStdString());
    store(key, array);
}

} // namespace StoredJson
