#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// A record's fields declared once, as an inline constexpr tuple of RecordFields::Field, which
// every reader and writer of the record walks: a field added to the tuple is written, read and
// stored by all of them, and none can list the fields in an order or a form of its own.
namespace RecordFields {

enum class Presence {
    // Missing or null reads as absent; an absent value is left out when writing (a list is
    // always written, empty or not).
    Optional,
    // Must be present and not null.
    Required,
    // Must be present; null, written for a value JSON cannot hold, is worked out from the other
    // fields once the record is read.
    RequiredOrDerived,
};

// The forms a value takes in JSON, each written and read alike by every reader and writer.
struct Text {};
// A text that is nearly always the key its record is filed under.
struct KeyText : Text {};
struct Integer {
    std::int64_t minimum;
    std::int64_t maximum;
};
// A number; one that is not finite is written as null.
struct Number {};
// A number; NaN and the infinities, which JSON numbers cannot hold, are written as the strings
// "NaN", "Infinity" and "-Infinity".
struct NamedNumber {};
// A date: a NamedNumber of seconds since the reference date.
struct Date {};
// A list of records, or one record, of the fields given.
template <const auto& Fields>
struct ListOf {};
template <const auto& Fields>
struct ObjectOf {};

// Where a compact form of the record keeps a field: not at all (the value is held apart).
struct KeptApart {};

template <typename Record, typename Member, typename Form, typename Stored = KeptApart>
struct Field {
    using RecordType = Record;
    using MemberType = Member;

    std::string_view name;
    Member Record::*member;
    Form form;
    Presence presence = Presence::Optional;
    // RequiredOrDerived: the value that null stands for.
    Member (*derived)(const Record&) = nullptr;
    // Where the record's compact form keeps it, read by that form's own code.
    Stored stored{};
};

template <typename Record, typename Member, typename Form, typename Stored = KeptApart>
constexpr Field<Record, Member, Form, Stored> field(std::string_view name, Member Record::*member, Form form,
                                                    Presence presence = Presence::Optional, Stored stored = {})
{
    return {name, member, form, presence, nullptr, stored};
}

template <typename Record, typename Member, typename Form, typename Stored = KeptApart>
constexpr Field<Record, Member, Form, Stored> derivedField(std::string_view name, Member Record::*member, Form form,
                                                           Member (*derived)(const Record&), Stored stored = {})
{
    return {name, member, form, Presence::RequiredOrDerived, derived, stored};
}

template <const auto& Fields>
inline constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(Fields)>>;

template <const auto& Fields>
using RecordOf = typename std::tuple_element_t<0, std::remove_cvref_t<decltype(Fields)>>::RecordType;

template <const auto& Fields, typename Visit>
constexpr void forEach(Visit&& visit)
{
    std::apply([&](const auto&... each) { (visit(each), ...); }, Fields);
}

// In the table's order.
template <const auto& Fields>
inline constexpr std::array<std::string_view, count<Fields>> names = [] {
    std::array<std::string_view, count<Fields>> names{};
    std::size_t i = 0;
    forEach<Fields>([&](const auto& each) { names[i++] = each.name; });
    return names;
}();

// The fields' positions in the order of their names' bytes, the order a JSON object of the
// library's sorted kind lists its members in.
template <const auto& Fields>
inline constexpr std::array<std::size_t, count<Fields>> orderByName = [] {
    constexpr auto& names = RecordFields::names<Fields>;
    std::array<std::size_t, count<Fields>> order{};
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    for (std::size_t k = 1; k < order.size(); ++k)
        for (std::size_t j = k; j > 0 && names[order[j]] < names[order[j - 1]]; --j)
            std::swap(order[j], order[j - 1]);
    return order;
}();

template <const auto& Fields>
inline constexpr std::array<std::string_view, count<Fields>> namesByName = [] {
    std::array<std::string_view, count<Fields>> sorted{};
    for (std::size_t k = 0; k < sorted.size(); ++k)
        sorted[k] = names<Fields>[orderByName<Fields>[k]];
    return sorted;
}();

template <const auto& Fields, typename Visit>
constexpr void forEachByName(Visit&& visit)
{
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (visit(std::get<orderByName<Fields>[K]>(Fields), std::integral_constant<std::size_t, orderByName<Fields>[K]>()),
         ...);
    }(std::make_index_sequence<count<Fields>>());
}

// The text that puts field I into an object after another member: `,"name":`.
template <const auto& Fields, std::size_t I>
inline constexpr auto laterMember = [] {
    constexpr std::string_view name = std::get<I>(Fields).name;
    std::array<char, name.size() + 4> text{};
    text[0] = ',';
    text[1] = '"';
    for (std::size_t k = 0; k < name.size(); ++k)
        text[k + 2] = name[k];
    text[name.size() + 2] = '"';
    text[name.size() + 3] = ':';
    return text;
}();

// Calls visit with the field at index; false when there is none.
template <const auto& Fields, typename Visit>
constexpr bool visitAt(std::size_t index, Visit&& visit)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((index == I ? (visit(std::get<I>(Fields)), true) : false) || ...);
    }(std::make_index_sequence<count<Fields>>());
}

// Bit i set for each field i that must be present.
template <const auto& Fields>
inline constexpr std::uint32_t requiredMask = [] {
    static_assert(count<Fields> <= 32);
    std::uint32_t mask = 0;
    std::size_t i = 0;
    forEach<Fields>([&](const auto& each) {
        if (each.presence != Presence::Optional)
            mask |= std::uint32_t(1) << i;
        ++i;
    });
    return mask;
}();

// Whether no field that must not be null can be written as null: a Number that is not finite is
// written so, and one such field would leave its whole record unreadable. Nested records count.
template <const auto& Fields>
constexpr bool neverNullWhereRequired();
template <typename Form>
constexpr bool neverNullWhereRequiredIn(Form)
{
    return true;
}
template <const auto& Sub>
constexpr bool neverNullWhereRequiredIn(ListOf<Sub>)
{
    return neverNullWhereRequired<Sub>();
}
template <const auto& Sub>
constexpr bool neverNullWhereRequiredIn(ObjectOf<Sub>)
{
    return neverNullWhereRequired<Sub>();
}
template <const auto& Fields>
constexpr bool neverNullWhereRequired()
{
    bool never = true;
    forEach<Fields>([&](const auto& each) {
        const bool mayBeNull = std::is_same_v<std::remove_cvref_t<decltype(each.form)>, Number>;
        never = never && !(mayBeNull && each.presence == Presence::Required) && neverNullWhereRequiredIn(each.form);
    });
    return never;
}

// Sets each field of mask (bit i for field i) that was read as null to the value null stands for.
template <const auto& Fields, typename Record>
void fillDerived(Record& record, std::uint32_t mask)
{
    std::size_t i = 0;
    forEach<Fields>([&](const auto& each) {
        if ((mask & (std::uint32_t(1) << i++)) && each.derived)
            record.*each.member = each.derived(record);
    });
}

// Members that may hold no value (std::optional and the compact optionals) are left out of the
// text when absent; any other member is always written.
template <typename Member>
concept MayBeAbsent = requires(Member& member) {
    { member.has_value() } -> std::convertible_to<bool>;
    member.reset();
};

template <typename Member>
bool isPresent(const Member& member)
{
    if constexpr (MayBeAbsent<Member>)
        return member.has_value();
    else
        return true;
}

// What an optional member holds (its value), or the member itself.
template <typename Member>
decltype(auto) valueOf(const Member& member)
{
    if constexpr (MayBeAbsent<Member>)
        return *member;
    else
        return (member);
}

template <typename Member, typename Value>
void assign(Member& member, Value&& value)
{
    if constexpr (MayBeAbsent<Member> && requires { typename Member::value_type; })
        member = static_cast<typename Member::value_type>(std::forward<Value>(value));
    else if constexpr (std::is_arithmetic_v<Member>)
        member = static_cast<Member>(value);
    else
        member = std::forward<Value>(value);
}

} // namespace RecordFields
