/*
 * Walks the JSON text forward once and turns the index, an object of entries by key, into analysis
 * records. Each entry goes through readRecord, which looks its fields up in a compile-time table
 * and lets readValue convert them by form; lists and nested objects lead back into readRecord with
 * their own table. A false or empty result at any depth travels up and ends the whole read, so no
 * partial records are returned. The parser, the current key and the interned texts are shared
 * state, so one reader handles one text at a time.
 */
#pragma once

// The analysis index read with simdjson's on-demand API, by the same field table as the
// program's own reader, so that the two can be measured against each other on the same text.
// It takes only what it can read whole: any error of simdjson's, an entry in another form (a
// missing required field, a value of another type, a key repeated within an entry) makes it
// decline the text, which the program's reader would then decide.

#include "model/analysis/CachedAnalysisFields.h"
#include "platform/JsonRecord.h"
#include "platform/ReferenceDate.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace bench {

class SimdjsonIndexReader {
public:
    std::optional<AnalysisRecords> read(const QByteArray& bytes)
    {
        // The parser reads up to SIMDJSON_PADDING bytes past the text: a copy unless the caller
        // already holds the text with that much room after it.
        text_ = simdjson::padded_string(bytes.constData(), size_t(bytes.size()));
        return readPadded(text_);
    }

    // The text with SIMDJSON_PADDING readable bytes after it.
    std::optional<AnalysisRecords> readPadded(simdjson::padded_string_view text)
    {
        using namespace simdjson;
        // get() returns simdjson's error code, which is non-zero on failure; throughout the class
        // a true condition around it means the text is declined.
        ondemand::document document;
        if (parser_.iterate(text).get(document))
            return std::nullopt;
        ondemand::object index;
        if (document.get_object().get(index))
            return std::nullopt;
        AnalysisRecords records;
        // An estimate of 400 bytes an entry, to save regrowth: 4,000,000 bytes reserve 10,000
        // records. A wrong guess costs only memory or a reallocation.
        records.reserve(qsizetype(text.size() / 400));
        for (auto member : index) {
            ondemand::field field;
            std::string_view key;
            ondemand::object object;
            // The order matters: on-demand parsing only moves forward, so the key is taken before
            // the value, and the short circuit stops at the first error.
            if (std::move(member).get(field) || field.unescaped_key().get(key) || field.value().get_object().get(object))
                return std::nullopt;
            // Both forms of the key must be set before readRecord runs, since a KeyText field
            // inside the entry is compared with key_ and may take keyString_.
            key_ = key;
            keyString_ = QString::fromUtf8(key.data(), qsizetype(key.size()));
            CachedAnalysis entry;
            if (!readRecord<kCachedAnalysisFields>(object, entry))
                return std::nullopt;
            // Moves the key string out, which is fine because the next entry assigns it anew.
            records.append(std::move(keyString_), std::move(entry));
        }
        // Nothing but whitespace may follow the index.
        if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
            return std::nullopt;
        return records;
    }

private:
    // Reads one object by its table. A field's index in the table is also its bit in the two
    // masks, so index 3 is bit 8 and a table can hold at most 32 fields.
    template <const auto& Fields, typename Record>
    bool readRecord(simdjson::ondemand::object& object, Record& record)
    {
        using RecordFields::Presence;
        constexpr auto& names = RecordFields::namesByName<Fields>;
        std::uint32_t seen = 0;
        std::uint32_t derive = 0;
        for (auto member : object) {
            simdjson::ondemand::field field;
            std::string_view name;
            if (std::move(member).get(field) || field.unescaped_key().get(name))
                return false;
            const auto found = std::find(names.begin(), names.end(), name);
            // An unknown key is passed over, but its value must still be well formed. It has no
            // bit in `seen`, so a repeat of it is not noticed.
            if (found == names.end()) {
                if (!validate(field.value()))
                    return false;
                continue;
            }
            // The position found in the name list is not the table's index; orderByName translates
            // it.
            const std::size_t index = RecordFields::orderByName<Fields>[std::size_t(found - names.begin())];
            const std::uint32_t bit = std::uint32_t(1) << index;
            if (seen & bit)
                return false;
            seen |= bit;
            // Stays false if the visitor returns early on an error from is_null(), which declines
            // the entry.
            bool ok = false;
            simdjson::ondemand::value& value = field.value();
            RecordFields::visitAt<Fields>(index, [&](const auto& each) {
                bool null = false;
                if (value.is_null().get(null))
                    return;
                // A null fails a Required field and leaves other members as the record was
                // initialised. The field's bit in `seen` is already set, so it counts as present
                // in the check below; a RequiredOrDerived one is also marked for filling in.
                if (null) {
                    if (each.presence == Presence::RequiredOrDerived)
                        derive |= bit;
                    ok = each.presence != Presence::Required;
                } else {
                    ok = readValue(each.form, value, record.*each.member);
                }
            });
            if (!ok)
                return false;
        }
        constexpr std::uint32_t required = RecordFields::requiredMask<Fields>;
        // Compares the whole mask: with required 0101 and seen 0110 the overlap is 0100, so a
        // field is missing.
        if ((seen & required) != required)
            return false;
        // Waits until the object has been read to its end, because JSON fields may come in any
        // order and a derived value may depend on later ones.
        RecordFields::fillDerived<Fields>(record, derive);
        return true;
    }

    // An integer token as the general parser reads it: within the bounds, never a fraction.
    static std::optional<std::int64_t> integerIn(simdjson::ondemand::number number, std::int64_t minimum,
                                                 std::int64_t maximum)
    {
        using simdjson::ondemand::number_type;
        // The number's type decides, not its value: with bounds 0 to 255, 255 is accepted, while
        // 256 and 3.0 both fall through to the empty result.
        if (number.get_number_type() == number_type::signed_integer) {
            const std::int64_t value = number.get_int64();
            if (value >= minimum && value <= maximum)
                return value;
        } else if (number.get_number_type() == number_type::unsigned_integer) {
            const std::uint64_t value = number.get_uint64();
            // The sign test comes before the cast, which would turn a maximum of -1 into the
            // largest unsigned value.
            if (maximum >= 0 && value <= std::uint64_t(maximum))
                return std::int64_t(value);
        }
        return std::nullopt;
    }

    // A number, or with names the name of one JSON cannot hold.
    static std::optional<double> real(simdjson::ondemand::value& value, bool names)
    {
        simdjson::ondemand::number number;
        // Integers are accepted too, converted to double. When this fails, the same value is tried
        // as a string below.
        if (!value.get_number().get(number))
            return number.as_double();
        std::string_view text;
        if (!names || value.get_string().get(text))
            return std::nullopt;
        // Compares names rather than numbers, as NaN is unequal even to itself.
        for (const double candidate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity()})
            if (text == JsonRecord::nameOfNumber(candidate))
                return candidate;
        return std::nullopt;
    }

    // Chooses the conversion at compile time from the field's form. The interned case must stand
    // before the plain Text case, which would otherwise match it too.
    template <typename Form, typename Member>
    bool readValue(const Form& form, simdjson::ondemand::value& value, Member& out)
    {
        using RecordFields::assign;
        if constexpr (std::is_same_v<Form, RecordFields::KeyText>) {
            std::string_view text;
            if (value.get_string().get(text))
                return false;
            // When the field repeats the entry's key, the string already decoded is shared instead
            // of being converted and allocated again.
            out = text == key_ ? keyString_ : QString::fromUtf8(text.data(), qsizetype(text.size()));
            return true;
        } else if constexpr (std::is_same_v<Form, RecordFields::Text> && std::is_same_v<Member, InternedText>) {
            std::string_view text;
            if (value.get_string().get(text))
                return false;
            // Each distinct text is converted once and kept for the reader's lifetime, so later
            // entries, and later reads, reuse the same string.
            auto known = texts_.find(std::string(text));
            if (known == texts_.end())
                known = texts_.emplace(std::string(text), QString::fromUtf8(text.data(), qsizetype(text.size()))).first;
            out = known->second;
            return true;
        } else if constexpr (std::is_same_v<Form, RecordFields::Text>) {
            std::string_view text;
            if (value.get_string().get(text))
                return false;
            assign(out, QString::fromUtf8(text.data(), qsizetype(text.size())));
            return true;
        } else if constexpr (std::is_same_v<Form, RecordFields::Integer>) {
            simdjson::ondemand::number number;
            if (value.get_number().get(number))
                return false;
            const std::optional<std::int64_t> integer = integerIn(number, form.minimum, form.maximum);
            if (!integer)
                return false;
            assign(out, *integer);
            return true;
        } else if constexpr (std::is_same_v<Form, RecordFields::Number> || std::is_same_v<Form, RecordFields::NamedNumber>) {
            const std::optional<double> number = real(value, std::is_same_v<Form, RecordFields::NamedNumber>);
            if (!number)
                return false;
            assign(out, *number);
            return true;
        } else if constexpr (std::is_same_v<Form, RecordFields::Date>) {
            // Named numbers are let through here; dateFromReferenceSeconds then decides whether
            // the seconds make a date.
            const std::optional<double> seconds = real(value, true);
            const std::optional<QDateTime> date = seconds ? dateFromReferenceSeconds(*seconds) : std::nullopt;
            if (!date)
                return false;
            out = *date;
            return true;
        } else {
            // The remaining forms are ListOf and ObjectOf; overload resolution on `form` picks the
            // matching function below.
            return readNested(form, value, out);
        }
    }

    template <const auto& Sub, typename Item>
    bool readNested(RecordFields::ListOf<Sub>, simdjson::ondemand::value& value, QList<Item>& out)
    {
        simdjson::ondemand::array array;
        if (value.get_array().get(array))
            return false;
        for (auto element : array) {
            simdjson::ondemand::object object;
            Item item;
            if (element.get_object().get(object) || !readRecord<Sub>(object, item))
                return false;
            // Items gathered before a bad element stay in `out`, but the failure discards the
            // record that holds them.
            out.append(std::move(item));
        }
        return true;
    }

    template <const auto& Sub, typename Member>
    bool readNested(RecordFields::ObjectOf<Sub>, simdjson::ondemand::value& value, Member& out)
    {
        simdjson::ondemand::object object;
        // Built apart and assigned only once complete. The member's type may differ from the
        // record's, which assign bridges.
        RecordFields::RecordOf<Sub> nested;
        if (value.get_object().get(object) || !readRecord<Sub>(object, nested))
            return false;
        RecordFields::assign(out, std::move(nested));
        return true;
    }

    // A value of a key no table knows: walked whole, since on-demand parsing checks only what
    // it is asked for.
    bool validate(simdjson::ondemand::value value)
    {
        using simdjson::ondemand::json_type;
        json_type type;
        if (value.type().get(type))
            return false;
        switch (type) {
        case json_type::object: {
            simdjson::ondemand::object object;
            if (value.get_object().get(object))
                return false;
            for (auto member : object) {
                simdjson::ondemand::field field;
                std::string_view name;
                // The key is unescaped only to have its escapes checked; the recursion does the
                // same for whatever is nested in the value.
                if (std::move(member).get(field) || field.unescaped_key().get(name) || !validate(field.value()))
                    return false;
            }
            return true;
        }
        case json_type::array: {
            simdjson::ondemand::array array;
            if (value.get_array().get(array))
                return false;
            for (auto element : array) {
                simdjson::ondemand::value item;
                if (std::move(element).get(item) || !validate(item))
                    return false;
            }
            return true;
        }
        case json_type::string: {
            std::string_view text;
            return !value.get_string().get(text);
        }
        case json_type::number: {
            simdjson::ondemand::number number;
            return !value.get_number().get(number);
        }
        case json_type::boolean: {
            bool flag;
            return !value.get_bool().get(flag);
        }
        case json_type::null: {
            bool null = false;
            // Needs both a successful read and a true answer, so a token that merely starts like
            // null is refused.
            return !value.is_null().get(null) && null;
        }
        }
        return false;
    }

    // Holds the buffer that unescaped strings point into; the next iterate() reuses it, so views
    // from one read must not be kept for another.
    simdjson::ondemand::parser parser_;
    // Owns the copy made by read(), which must outlive the parsing done over it.
    simdjson::padded_string text_;
    // A view into the parser's buffer, meaningful only while its entry is being read.
    std::string_view key_;
    QString keyString_;
    std::unordered_map<std::string, QString> texts_;
};

} // namespace bench
