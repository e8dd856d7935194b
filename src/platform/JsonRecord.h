/*
 * Turns records into JSON objects and back by walking a compile-time field table. For each field,
 * the type of its form picks an encode or decode overload, and the list and object forms call
 * toJson or fromJson again with their own table, so nested records follow the same rules. A
 * decoder answers nullopt for a value it refuses, and that passes up through each enclosing record
 * until the whole read gives nothing.
 */
#pragma once

#include "platform/RecordFields.h"
#include "platform/ReferenceDate.h"

#include <QList>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

// A record's JSON object, written and read by its field table (RecordFields), in either flavour
// of the library's JSON. Reading is all or nothing: a required field missing, or any value of
// another form, and there is no record. Unknown keys are ignored.
namespace JsonRecord {

namespace detail {

using namespace RecordFields;

// Written and read through the same constants, and matched exactly: "infinity" or "+Infinity" is
// refused.
inline constexpr const char* kMinusInfinity = "-Infinity";
inline constexpr const char* kPlusInfinity = "Infinity";
inline constexpr const char* kNotANumber = "NaN";

// The name a number JSON cannot hold is written as; absent for any other.
inline const char* nameOfNumber(double value)
{
    if (std::isnan(value))
        return kNotANumber;
    if (std::isinf(value))
        return value < 0 ? kMinusInfinity : kPlusInfinity;
    return nullptr;
}

template <typename Json>
Json namedNumber(double value)
{
    if (const char* name = nameOfNumber(value))
        return name;
    return value;
}

// Takes any JSON number, integers included, or one of the three names; other strings, null and the
// rest give nullopt.
template <typename Json>
std::optional<double> fromNamedNumber(const Json& value)
{
    if (value.is_number())
        return value.template get<double>();
    if (value.is_string()) {
        const auto& text = value.template get_ref<const std::string&>();
        if (text == kMinusInfinity)
            return -std::numeric_limits<double>::infinity();
        if (text == kPlusInfinity)
            return std::numeric_limits<double>::infinity();
        if (text == kNotANumber)
            return std::numeric_limits<double>::quiet_NaN();
    }
    return std::nullopt;
}

// Reads a whole number within minimum..maximum, both included. A number held as floating point is
// refused even when it is whole, so 3.0 does not read as 3.
template <typename Json>
std::optional<std::int64_t> integerIn(const Json& value, std::int64_t minimum, std::int64_t maximum)
{
    // Tested first because the library counts unsigned numbers as integers too:
    // 18446744073709551615 read as a signed value would turn into -1 and could pass the range
    // check.
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        // A negative maximum must be ruled out before the cast, which would turn -1 into the
        // largest unsigned value and let everything through. Once the number is known not to
        // exceed maximum, casting it to signed for the minimum check cannot overflow.
        if (maximum < 0 || number > static_cast<std::uint64_t>(maximum) || static_cast<std::int64_t>(number) < minimum)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.template get<std::int64_t>();
        if (number < minimum || number > maximum)
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// Declared ahead because the list and object overloads below call these two, which in turn call
// the overloads.
template <const auto& Fields, typename Json, typename Record>
Json toJson(const Record& record);
template <const auto& Fields, typename Json>
std::optional<RecordOf<Fields>> fromJson(const Json& json);

template <typename Json, typename Value>
Json encode(Text, const Value& text)
{
    return QString(text).toStdString();
}
template <typename Json, typename Value>
Json encode(Integer, const Value& value)
{
    return value;
}
template <typename Json, typename Value>
Json encode(Number, const Value& value)
{
    // The library writes null for it either way; the tree says so too.
    if (!std::isfinite(double(value)))
        return nullptr;
    return double(value);
}
template <typename Json, typename Value>
Json encode(NamedNumber, const Value& value)
{
    return namedNumber<Json>(double(value));
}
// A date is stored as its seconds from the reference date, so a count that is not finite is
// written by name like any other such number.
template <typename Json>
Json encode(Date, const QDateTime& date)
{
    return namedNumber<Json>(secondsSinceReferenceDate(date));
}
template <typename Json, const auto& Sub, typename Item>
Json encode(ListOf<Sub>, const QList<Item>& items)
{
    Json array = Json::array();
    for (const Item& item : items)
        array.push_back(toJson<Sub, Json>(item));
    return array;
}
template <typename Json, const auto& Sub, typename Value>
Json encode(ObjectOf<Sub>, const Value& value)
{
    return toJson<Sub, Json>(value);
}

template <typename Json>
std::optional<QString> decode(Text, const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.template get_ref<const std::string&>());
}
// The form object carries the field's own limits, so here its value matters and not just its type.
template <typename Json>
std::optional<std::int64_t> decode(Integer form, const Json& value)
{
    return integerIn(value, form.minimum, form.maximum);
}
template <typename Json>
std::optional<double> decode(Number, const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    return value.template get<double>();
}
template <typename Json>
std::optional<double> decode(NamedNumber, const Json& value)
{
    return fromNamedNumber(value);
}
template <typename Json>
std::optional<QDateTime> decode(Date, const Json& value)
{
    const std::optional<double> seconds = fromNamedNumber(value);
    if (!seconds)
        return std::nullopt;
    return dateFromReferenceSeconds(*seconds);
}
// One element that does not read refuses the whole list; no shortened list is returned. An empty
// array gives an empty list.
template <const auto& Sub, typename Json>
std::optional<QList<RecordOf<Sub>>> decode(ListOf<Sub>, const Json& value)
{
    if (!value.is_array())
        return std::nullopt;
    QList<RecordOf<Sub>> items;
    for (const Json& element : value) {
        auto item = fromJson<Sub>(element);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}
template <const auto& Sub, typename Json>
auto decode(ObjectOf<Sub>, const Json& value)
{
    return fromJson<Sub>(value);
}

// A member that is not present leaves no key at all, rather than a null.
template <const auto& Fields, typename Json, typename Record>
Json toJson(const Record& record)
{
    Json object = Json::object();
    forEach<Fields>([&](const auto& field) {
        const auto& member = record.*field.member;
        if (isPresent(member))
            object[std::string(field.name)] = encode<Json>(field.form, valueOf(member));
    });
    return object;
}

// Fields are read in table order into a default-made record, so a field that is skipped keeps its
// default.
template <const auto& Fields, typename Json>
std::optional<RecordOf<Fields>> fromJson(const Json& json)
{
    using Record = RecordOf<Fields>;
    if (!json.is_object())
        return std::nullopt;
    Record record;
    bool ok = true;
    std::uint32_t derive = 0;
    std::size_t index = 0;
    forEach<Fields>([&](const auto& field) {
        // Each field's bit is its position in the table: the third field has bit 4. The index must
        // advance for every field, skipped or not, to stay in step with the table, and the 32-bit
        // mask limits a table to 32 fields.
        const std::uint32_t bit = std::uint32_t(1) << index++;
        // The walk over the table is not cut short, so after a failure the remaining fields are
        // passed over here.
        if (!ok)
            return;
        const auto found = json.find(std::string(field.name));
        if (found == json.end()) {
            // Only an optional field may lack its key; one that can be derived must still have the
            // key, though its value may be null.
            ok = field.presence == Presence::Optional;
            return;
        }
        // A null leaves an optional field at its default and marks a derivable one for later. For
        // a required field it goes on to decode, where no form accepts null, so the read fails.
        if (found->is_null() && field.presence != Presence::Required) {
            if (field.presence == Presence::RequiredOrDerived)
                derive |= bit;
            return;
        }
        auto value = decode(field.form, *found);
        if (!value) {
            ok = false;
            return;
        }
        assign(record.*field.member, std::move(*value));
    });
    if (!ok)
        return std::nullopt;
    // Runs once every field has been read, so that a derived value can draw on fields that come
    // later in the table. The mask tells which fields were null: if only the first and third were,
    // it is 1 + 4 = 5.
    fillDerived<Fields>(record, derive);
    return record;
}

} // namespace detail

// The table is named by the caller and the record type deduced; the JSON flavour is the library's
// default unless given.
template <const auto& Fields, typename Json = nlohmann::json, typename Record>
Json toJson(const Record& record)
{
    return detail::toJson<Fields, Json>(record);
}

template <const auto& Fields, typename Json>
auto fromJson(const Json& json)
{
    return detail::fromJson<Fields>(json);
}

using detail::integerIn;
using detail::nameOfNumber;

} // namespace JsonRecord
