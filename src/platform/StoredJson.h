#pragma once

#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

class UserDefaults;

// JSON values kept as data in the user defaults (UTF-8 text of the value): the process's own,
// or the given ones.
namespace StoredJson {

// Absent when the key is missing or its bytes are not JSON.
std::optional<nlohmann::json> load(const QString& key);
std::optional<nlohmann::json> load(UserDefaults& defaults, const QString& key);
// The user's own records (the library list, say) as far as they can be read: a stored object's
// members, or an array's elements, that parse and that `accept` takes. When the stored text is
// damaged (cut, overwritten in places, of another form) or holds entries that `accept` refuses,
// the defaults keep a copy of the file as it is (UserDefaults::keepDamaged; `what` names the
// records for the user) and what was read is stored in its place. Absent when the key is.
using Accept = std::function<bool(const nlohmann::json&)>;
std::optional<nlohmann::json> loadObject(UserDefaults& defaults, const QString& key, const QString& what,
                                         const Accept& accept);
std::optional<nlohmann::json> loadArray(UserDefaults& defaults, const QString& key, const QString& what,
                                        const Accept& accept);

// A value that cannot be encoded (invalid UTF-8) writes nothing.
void store(const QString& key, const nlohmann::json& value);
void store(UserDefaults& defaults, const QString& key, const nlohmann::json& value);

// A stored array of strings; absent when missing, not JSON, or any element is not a string.
std::optional<QSet<QString>> stringSet(const QString& key);
std::optional<QSet<QString>> stringSet(UserDefaults& defaults, const QString& key);
// Each element once, in no defined order.
void storeStringSet(const QString& key, const QSet<QString>& set);
void storeStringSet(UserDefaults& defaults, const QString& key, const QSet<QString>& set);
// The same in the process's defaults, the text made only when the value is next needed (the
// key read, the file written): a set of thousands of paths changed at each click then costs
// the main thread nothing.
void storeStringSetDeferred(const QString& key, const QSet<QString>& set);

} // namespace StoredJson
