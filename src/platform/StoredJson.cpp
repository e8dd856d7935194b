/*
 * Keeps JSON values as text in the user defaults, with two ways of reading. load and stringSet are
 * strict: unreadable text gives nothing and the stored data stays untouched. loadObject and
 * loadArray share loadRecords, which saves the entries it can, has the damaged original set aside
 * and stores the cleaned records. Writes that are not deferred go through store, and the overloads
 * without a UserDefaults use the standard one.
 */
#include "platform/StoredJson.h"

#include "platform/JsonSalvage.h"
#include "platform/UserDefaults.h"
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

// dump() throws on a string that is not valid UTF-8; store then skips the write, so the earlier
// value stays.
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

// Returns nothing only for an absent key; text with no usable entry gives an empty object or
// array. With an accept that takes only objects, the array [1, {"a":2}] comes back, and is stored
// again, as [{"a":2}].
std::optional<json> loadRecords(UserDefaults& defaults, const QString& key, const QString& what, bool object,
                                const StoredJson::Accept& accept)
{
    const std::optional<UserDefaults::ReadableData> stored = defaults.readableData(key);
    if (!stored)
        return std::nullopt;
    json records = object ? json::object() : json::array();
    bool damaged = !stored->whole;
    // Data not read whole is not parsed at all: the discarded value sends it to the salvage
    // branch, as a parse error does.
    json whole = damaged ? json(json::value_t::discarded)
                         : json::parse(stored->bytes.begin(), stored->bytes.end(), nullptr, false);
    if (!whole.is_discarded() && (object ? whole.is_object() : whole.is_array())) {
        // For an array, items() gives the index as name, which is not used.
        for (auto& [name, entry] : whole.items()) {
            if (!accept(entry))
                damaged = true;
            else if (object)
                records[name] = std::move(entry);
            else
                records.push_back(std::move(entry));
        }
    } else {
        // Also reached by valid JSON of the other form, such as an array where an object is
        // expected.
        damaged = true;
        if (object) {
            for (auto& [name, entry] : JsonSalvage::objectMembers(stored->bytes))
                if (accept(entry))
                    records[name] = std::move(entry);
        } else {
            for (auto& entry : JsonSalvage::arrayElements(stored->bytes))
                if (accept(entry))
                    records.push_back(std::move(entry));
        }
    }
    if (damaged) {
        // Must come before the store, which replaces the very data that the copy is to preserve.
        defaults.keepDamaged(what);
        StoredJson::store(defaults, key, records);
    }
    return records;
}

} // namespace

namespace StoredJson {

std::optional<json> loadObject(UserDefaults& defaults, const QString& key, const QString& what, const Accept& accept)
{
    return loadRecords(defaults, key, what, true, accept);
}

std::optional<json> loadArray(UserDefaults& defaults, const QString& key, const QString& what, const Accept& accept)
{
    return loadRecords(defaults, key, what, false, accept);
}

std::optional<json> load(const QString& key)
{
    return load(UserDefaults::standard(), key);
}

std::optional<json> load(UserDefaults& defaults, const QString& key)
{
    const std::optional<QByteArray> bytes = defaults.data(key);
    if (!bytes)
        return std::nullopt;
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value. A
    // stored null is valid JSON and is returned as a value.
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
        // One wrong element rejects the whole set, unlike loadRecords, which drops just that
        // entry.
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

// The lambda owns its copy of the set, so the text can still be made after the caller's is gone.
void storeStringSetDeferred(const QString& key, const QSet<QString>& set)
{
    // The copy shares the caller's set, which is only ever replaced, never changed in place.
    UserDefaults::standard().setDataDeferred(key, [set] { return textOf(arrayOf(set)); });
}

} // namespace StoredJson
