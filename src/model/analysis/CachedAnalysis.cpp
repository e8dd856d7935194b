#include "model/analysis/CachedAnalysis.h"

#include "platform/ReferenceDate.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

// JSON numbers cannot hold infinities or NaN, and null already means absent here: such values
// are written as these strings so that one odd measurement cannot make the index unwritable.
constexpr const char* kMinusInfinity = "-Infinity";
constexpr const char* kPlusInfinity = "Infinity";
constexpr const char* kNotANumber = "NaN";

json encodeNumber(double value)
{
    if (std::isnan(value))
        return kNotANumber;
    if (std::isinf(value))
        return value < 0 ? kMinusInfinity : kPlusInfinity;
    return value;
}

std::optional<double> decodeNumber(const json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == kMinusInfinity)
            return -std::numeric_limits<double>::infinity();
        if (text == kPlusInfinity)
            return std::numeric_limits<double>::infinity();
        if (text == kNotANumber)
            return std::numeric_limits<double>::quiet_NaN();
    }
    return std::nullopt;
}

bool presentAndNotNull(const json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

// An optional field: missing or null reads as absent, anything unreadable fails the entry.
template <typename T, typename Read>
bool readOptional(const json& object, const char* key, std::optional<T>& out, Read read)
{
    if (!presentAndNotNull(object, key))
        return true;
    auto value = read(object.at(key));
    if (!value)
        return false;
    out = static_cast<T>(*value);
    return true;
}

std::optional<qint64> readInteger(const json& value, qint64 minimum, qint64 maximum)
{
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(maximum))
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < minimum || number > maximum)
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

std::optional<QString> readString(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

auto intRead = [](const json& value) {
    return readInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
};

std::optional<CachedAnalysis::CachedCuePoint> decodeCue(const json& object)
{
    if (!object.is_object())
        return std::nullopt;
    CachedAnalysis::CachedCuePoint cue;
    auto readU32 = [&](const char* key) -> std::optional<quint32> {
        auto it = object.find(key);
        if (it == object.end())
            return std::nullopt;
        auto value = readInteger(*it, 0, std::numeric_limits<quint32>::max());
        if (!value)
            return std::nullopt;
        return static_cast<quint32>(*value);
    };
    auto id = readU32("id");
    auto offset = readU32("sampleOffset");
    if (!id || !offset)
        return std::nullopt;
    cue.id = *id;
    cue.sampleOffset = *offset;
    if (!readOptional(object, "normalizedPosition", cue.normalizedPosition, decodeNumber)
        || !readOptional(object, "timePosition", cue.timePosition, decodeNumber)
        || !readOptional(object, "label", cue.label, readString))
        return std::nullopt;
    return cue;
}

// The index is parsed as a plain json (an ordered one would cost quadratic time on a large
// index), so the record's own JSON is copied across member by member: converting the two
// flavours wholesale does not keep the object's shape.
json encodePitch(const PitchAnalysis& pitch)
{
    const nlohmann::ordered_json source = pitch.toJson();
    json object = json::object();
    for (const auto& item : source.items()) {
        const auto& value = item.value();
        if (value.is_number_float())
            object[item.key()] = value.get<double>();
        else if (value.is_number_unsigned())
            object[item.key()] = value.get<std::uint64_t>();
        else if (value.is_number_integer())
            object[item.key()] = value.get<std::int64_t>();
        else if (value.is_string())
            object[item.key()] = value.get<std::string>();
        else if (value.is_boolean())
            object[item.key()] = value.get<bool>();
        else if (value.is_null())
            object[item.key()] = nullptr;
        else
            object[item.key()] = json::parse(value.dump());
    }
    return object;
}

std::optional<PitchAnalysis> decodePitch(const json& value)
{
    return PitchAnalysis::fromJson(value);
}

} // namespace

CachedAnalysis::CachedCuePoint CachedAnalysis::CachedCuePoint::from(const CuePoint& cue)
{
    return {cue.id, cue.sampleOffset, cue.normalizedPosition, cue.timePosition, cue.label};
}

CuePoint CachedAnalysis::CachedCuePoint::toCuePoint() const
{
    CuePoint cue;
    cue.id = id;
    cue.sampleOffset = sampleOffset;
    cue.label = label;
    cue.normalizedPosition = normalizedPosition;
    cue.timePosition = timePosition;
    return cue;
}

json CachedAnalysis::toJson() const
{
    json object = json::object();
    object["filePath"] = filePath.toStdString();
    object["modificationDate"] = encodeNumber(secondsSinceReferenceDate(modificationDate));
    if (sampleRate)
        object["sampleRate"] = encodeNumber(*sampleRate);
    if (bitDepth)
        object["bitDepth"] = *bitDepth;
    if (channelCount)
        object["channelCount"] = *channelCount;
    if (duration)
        object["duration"] = encodeNumber(*duration);
    json cues = json::array();
    for (const auto& cue : cuePoints) {
        json item = json::object();
        item["id"] = cue.id;
        item["sampleOffset"] = cue.sampleOffset;
        if (cue.normalizedPosition)
            item["normalizedPosition"] = encodeNumber(*cue.normalizedPosition);
        if (cue.timePosition)
            item["timePosition"] = encodeNumber(*cue.timePosition);
        if (cue.label)
            item["label"] = cue.label->toStdString();
        cues.push_back(std::move(item));
    }
    object["cuePoints"] = std::move(cues);
    if (startAmplitude)
        object["startAmplitude"] = encodeNumber(*startAmplitude);
    if (endAmplitude)
        object["endAmplitude"] = encodeNumber(*endAmplitude);
    if (pitchAnalysis)
        object["pitchAnalysis"] = encodePitch(*pitchAnalysis);
    return object;
}

std::optional<CachedAnalysis> CachedAnalysis::fromJson(const json& object)
{
    if (!object.is_object())
        return std::nullopt;
    CachedAnalysis entry;
    auto path = object.find("filePath");
    auto date = object.find("modificationDate");
    if (path == object.end() || date == object.end() || !path->is_string())
        return std::nullopt;
    auto seconds = decodeNumber(*date);
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    auto modified = dateFromReferenceSeconds(*seconds);
    if (!modified)
        return std::nullopt;
    entry.filePath = QString::fromStdString(path->get<std::string>());
    entry.modificationDate = *modified;

    if (!readOptional(object, "sampleRate", entry.sampleRate, decodeNumber)
        || !readOptional(object, "bitDepth", entry.bitDepth, intRead)
        || !readOptional(object, "channelCount", entry.channelCount, intRead)
        || !readOptional(object, "duration", entry.duration, decodeNumber)
        || !readOptional(object, "startAmplitude", entry.startAmplitude, decodeNumber)
        || !readOptional(object, "endAmplitude", entry.endAmplitude, decodeNumber)
        || !readOptional(object, "pitchAnalysis", entry.pitchAnalysis, decodePitch))
        return std::nullopt;

    if (presentAndNotNull(object, "cuePoints")) {
        const json& cues = object.at("cuePoints");
        if (!cues.is_array())
            return std::nullopt;
        for (const json& item : cues) {
            auto cue = decodeCue(item);
            if (!cue)
                return std::nullopt;
            entry.cuePoints.append(*cue);
        }
    }
    return entry;
}

QByteArray encodeAnalysisIndex(const AnalysisMap& entries)
{
    json index = json::object();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        index[it.key().toStdString()] = it.value().toJson();
    const std::string text = index.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<AnalysisMap> decodeAnalysisIndex(const QByteArray& bytes)
{
    json index = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (index.is_discarded() || !index.is_object())
        return std::nullopt;
    AnalysisMap entries;
    entries.reserve(static_cast<qsizetype>(index.size()));
    for (auto it = index.begin(); it != index.end(); ++it) {
        auto entry = CachedAnalysis::fromJson(it.value());
        if (!entry)
            return std::nullopt;
        entries.insert(QString::fromStdString(it.key()), std::move(*entry));
    }
    return entries;
}
