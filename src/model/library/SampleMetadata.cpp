/*
 * Turns a sample's metadata record into JSON and back, and keeps its tag list trimmed, lower-cased
 * and ordered as tags are added. Both fromJson overloads go through one decoding template, because
 * json and ordered_json are distinct types. Decoding is all or nothing: small readers fetch one
 * key each, and a failure in any of them discards the whole record. Tag order and tag equality
 * both rest on codePointKey, so the sort and the duplicate test agree on what counts as the same
 * text.
 */
#include "model/library/SampleMetadata.h"

#include "platform/ReferenceDate.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

bool isHorizontalSpace(QChar c)
{
    // Tab is a control character in Unicode, not a space separator, so it needs its own test.
    // No-break spaces match the category; line feeds do not.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// UTF-8 bytes sort in code-point order, which UTF-16 units do not.
QByteArray codePointKey(const QString& text)
{
    // Composing first gives "é" one key whether it was stored as one code point or as e plus an
    // accent. For the order, U+FF01 (bytes EF BC 81) comes before U+1F600 (F0 9F 98 80), though
    // the latter's first UTF-16 unit, D83D, is the smaller.
    return text.normalized(QString::NormalizationForm_C).toUtf8();
}

template <typename Json>
std::optional<QList<QString>> stringList(const Json& json, const char* key)
{
    auto it = json.find(key);
    // Unlike the optional readers below, a missing or null key is a failure here.
    if (it == json.end() || !it->is_array())
        return std::nullopt;
    QList<QString> list;
    list.reserve(static_cast<qsizetype>(it->size()));
    for (const auto& element : *it) {
        if (!element.is_string())
            return std::nullopt;
        list.append(QString::fromStdString(element.template get<std::string>()));
    }
    return list;
}

// Outer optional: decoding failed; inner: the key was missing or null.
template <typename Json>
std::optional<std::optional<QString>> optionalString(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::optional<QString>{};
    if (!it->is_string())
        return std::nullopt;
    return std::optional<QString>{QString::fromStdString(it->template get<std::string>())};
}

template <typename Json>
std::optional<std::optional<qint64>> optionalInteger(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::optional<qint64>{};
    // Must come before the is_number_integer test, which is also true for unsigned values: one
    // above the qint64 maximum would then be converted out of range instead of refused.
    if (it->is_number_unsigned()) {
        auto value = it->template get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return std::optional<qint64>{static_cast<qint64>(value)};
    }
    if (it->is_number_integer())
        return std::optional<qint64>{it->template get<std::int64_t>()};
    if (it->is_number_float()) {
        // A whole number written with a fraction part ("3.0") is still an integer.
        double value = it->template get<double>();
        // NaN fails the first comparison, as it equals nothing. The bounds lie just inside the
        // qint64 range of about ±9.22e18, so the cast below is always defined.
        if (std::trunc(value) != value || value < -9.2e18 || value > 9.2e18)
            return std::nullopt;
        return std::optional<qint64>{static_cast<qint64>(value)};
    }
    return std::nullopt;
}

template <typename Json>
std::optional<std::optional<double>> optionalNumber(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::optional<double>{};
    // Integers pass too: 120 is read as 120.0.
    if (!it->is_number())
        return std::nullopt;
    return std::optional<double>{it->template get<double>()};
}

template <typename Json>
std::optional<SampleMetadata> decodeMetadata(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    SampleMetadata record;

    auto tags = stringList(json, "tags");
    auto derived = stringList(json, "derivedURLs");
    auto date = json.find("modifiedDate");
    if (!tags || !derived || date == json.end() || !date->is_number())
        return std::nullopt;
    auto modified = dateFromReferenceSeconds(date->template get<double>());
    if (!modified)
        return std::nullopt;
    record.tags = *tags;
    record.derivedURLs = *derived;
    record.modifiedDate = *modified;

    auto source = optionalString(json, "source");
    auto notes = optionalString(json, "notes");
    auto musicalKey = optionalString(json, "musicalKey");
    auto sourceURL = optionalString(json, "sourceURL");
    auto rating = optionalInteger(json, "rating");
    auto bpm = optionalNumber(json, "bpm");
    // These test the outer optionals only: a missing "bpm" passes and leaves the field unset,
    // while "bpm": "fast" fails the record.
    if (!source || !notes || !musicalKey || !sourceURL || !rating || !bpm)
        return std::nullopt;
    record.source = *source;
    record.notes = *notes;
    record.musicalKey = *musicalKey;
    record.sourceURL = *sourceURL;
    record.rating = *rating;
    record.bpm = *bpm;
    return record;
}

nlohmann::ordered_json stringArray(const QList<QString>& list)
{
    // Starts as an array, not as a default null value, so an empty list is written as [] and
    // stringList can read it back.
    auto array = nlohmann::ordered_json::array();
    for (const auto& text : list)
        array.push_back(text.toStdString());
    return array;
}

} // namespace

QString trimHorizontalSpace(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    // For blank text the first loop stops at the end, begin equals end, and the result is empty.
    return text.mid(begin, end - begin);
}

QList<QString> sortedInCodePointOrder(QList<QString> texts)
{
    QList<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(texts.size());
    // The braces evaluate left to right, so the key is made before the text is moved from.
    for (QString& text : texts)
        keyed.append({codePointKey(text), std::move(text)});
    // Texts with equal keys fall back to comparing the QStrings themselves.
    std::sort(keyed.begin(), keyed.end());
    QList<QString> out;
    out.reserve(keyed.size());
    for (auto& [key, text] : keyed)
        out.append(std::move(text));
    return out;
}

// The modification date counts, and so does the order of both lists: the same tags in another
// order make the records unequal.
bool SampleMetadata::operator==(const SampleMetadata& other) const
{
    return tags == other.tags && source == other.source && notes == other.notes
        && rating == other.rating && bpm == other.bpm && musicalKey == other.musicalKey
        && modifiedDate == other.modifiedDate && sourceURL == other.sourceURL
        && derivedURLs == other.derivedURLs;
}

bool SampleMetadata::isEmpty() const
{
    // An optional holding an empty string still counts as content.
    return tags.isEmpty() && derivedURLs.isEmpty() && !source && !notes && !rating && !bpm
        && !musicalKey && !sourceURL;
}

void SampleMetadata::addTag(const QString& tag)
{
    const QString cleaned = trimHorizontalSpace(tag).toLower();
    if (cleaned.isEmpty())
        return;
    const QByteArray key = codePointKey(cleaned);
    // Compares keys, not strings, so a tag differing only in composition is a duplicate.
    if (std::any_of(tags.cbegin(), tags.cend(),
                    [&](const QString& existing) { return codePointKey(existing) == key; }))
        return;
    tags.append(cleaned);
    // Sorts the whole list instead of inserting at a position, since decoded tags keep the order
    // they had in the JSON and may not be sorted yet.
    std::stable_sort(tags.begin(), tags.end(), [](const QString& a, const QString& b) {
        return codePointKey(a) < codePointKey(b);
    });
    modifiedDate = QDateTime::currentDateTimeUtc();
}

// Unset optionals get no key at all, while the three keys decoding requires are written even when
// their lists are empty. ordered_json keeps insertion order, so the order of these statements is
// the order of the output.
nlohmann::ordered_json SampleMetadata::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["tags"] = stringArray(tags);
    if (source)
        json["source"] = source->toStdString();
    if (notes)
        json["notes"] = notes->toStdString();
    if (rating)
        json["rating"] = *rating;
    if (bpm)
        json["bpm"] = *bpm;
    if (musicalKey)
        json["musicalKey"] = musicalKey->toStdString();
    json["modifiedDate"] = secondsSinceReferenceDate(modifiedDate);
    if (sourceURL)
        json["sourceURL"] = sourceURL->toStdString();
    json["derivedURLs"] = stringArray(derivedURLs);
    return json;
}

std::optional<SampleMetadata> SampleMetadata::fromJson(const nlohmann::json& json)
{
    return decodeMetadata(json);
}

std::optional<SampleMetadata> SampleMetadata::fromJson(const nlohmann::ordered_json& json)
{
    return decodeMetadata(json);
}
