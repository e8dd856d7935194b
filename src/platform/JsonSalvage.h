#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

// What can still be read from the text of a JSON object or array that is damaged: cut short,
// or overwritten in places. Each member (or element) that parses on its own is kept, in order;
// past damage, reading picks up again at the next member. The caller decides whether a kept
// value has the form it wants.
namespace JsonSalvage {

std::vector<std::pair<std::string, nlohmann::json>> objectMembers(QByteArrayView text);
std::vector<nlohmann::json> arrayElements(QByteArrayView text);

} // namespace JsonSalvage
