#include "model/analysis/CachedAnalysis.h"

#include "model/analysis/AnalysisIndexReader.h"

#include "platform/ReferenceDate.h"
#include "platform/TextPlaces.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <nlohmann/json.hpp>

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
template <typename Optional, typename Read>
bool readOptional(const json& object, const char* key, Optional& out, Read read)
{
    if (!presentAndNotNull(object, key))
        return true;
    auto value = read(object.at(key));
    if (!value)
        return false;
    out = static_cast<typename Optional::value_type>(*value);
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

std::optional<PitchAnalysis> decodeCachedPitch(const json& value)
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

bool CachedAnalysis::describes(qint64 modifiedMs, qint64 size) const
{
    if (std::abs(modifiedMs - modificationDate.toMSecsSinceEpoch()) >= 1000)
        return false;
    return !fileSize || *fileSize == size;
}

json CachedAnalysis::toJson() const
{
    json object = json::object();
    object["filePath"] = filePath.toStdString();
    object["modificationDate"] = encodeNumber(secondsSinceReferenceDate(modificationDate));
    if (fileSize)
        object["fileSize"] = *fileSize;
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

    if (!readOptional(object, "fileSize", entry.fileSize,
                      [](const json& value) { return readInteger(value, 0, std::numeric_limits<qint64>::max()); })
        || !readOptional(object, "sampleRate", entry.sampleRate, decodeNumber)
        || !readOptional(object, "bitDepth", entry.bitDepth, intRead)
        || !readOptional(object, "channelCount", entry.channelCount, intRead)
        || !readOptional(object, "duration", entry.duration, decodeNumber)
        || !readOptional(object, "startAmplitude", entry.startAmplitude, decodeNumber)
        || !readOptional(object, "endAmplitude", entry.endAmplitude, decodeNumber)
        || !readOptional(object, "pitchAnalysis", entry.pitchAnalysis, decodeCachedPitch))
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
    return encodeAnalysisIndex([&](const AnalysisEntryVisitor& add) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            add(it.key(), it.value());
    });
}

QByteArray encodeAnalysisIndex(const std::function<void(const AnalysisEntryVisitor& add)>& forEach)
{
    std::vector<std::pair<QString, CachedAnalysis>> entries;
    forEach([&](const QString& key, const CachedAnalysis& entry) { entries.emplace_back(key, entry); });
    QByteArray bytes;
    writeAnalysisIndex(
        qsizetype(entries.size()), [&](qsizetype i) -> const QString& { return entries[size_t(i)].first; },
        [&](qsizetype i) { return entries[size_t(i)].second; },
        [&](const char* data, qsizetype size) {
            bytes.append(data, size);
            return true;
        });
    return bytes;
}

namespace {

// Opens an object at its first member's name, and puts a comma before each later one's.
template <typename Sink>
struct ObjectMembers {
    Sink& sink;
    bool first = true;

    void operator()(std::string_view name)
    {
        sink.raw(first ? "{\"" : ",\"");
        sink.raw(name);
        sink.raw("\":");
        first = false;
    }
};

// An entry's JSON text, written here as the library dumps the entry's tree (toJson), without
// building that tree: its nodes cost most of a large index's save. Numbers are still formatted
// by the library (its shortest form of a double is its own), all of a batch in one dump.
// The walk visits the members in the tree's order (a std::map's: by name) and hands each value
// to a sink: one that only gathers the numbers, then one that writes.
template <typename Sink>
void walkEntry(const CachedAnalysis& entry, Sink& sink)
{
    // encodeNumber's forms: a number, or a name for what JSON numbers cannot hold.
    const auto encoded = [&sink](double value) {
        if (std::isnan(value))
            sink.raw("\"NaN\"");
        else if (std::isinf(value))
            sink.raw(value < 0 ? "\"-Infinity\"" : "\"Infinity\"");
        else
            sink.number(value);
    };
    ObjectMembers<Sink> member{sink};
    if (entry.bitDepth) {
        member("bitDepth");
        sink.integer(*entry.bitDepth);
    }
    if (entry.channelCount) {
        member("channelCount");
        sink.integer(*entry.channelCount);
    }
    member("cuePoints");
    sink.raw("[");
    for (qsizetype i = 0; i < entry.cuePoints.size(); ++i) {
        const CachedAnalysis::CachedCuePoint& cue = entry.cuePoints.at(i);
        sink.raw(i == 0 ? "{\"id\":" : ",{\"id\":");
        sink.integer(cue.id);
        if (cue.label) {
            sink.raw(",\"label\":");
            sink.string(*cue.label);
        }
        if (cue.normalizedPosition) {
            sink.raw(",\"normalizedPosition\":");
            encoded(*cue.normalizedPosition);
        }
        sink.raw(",\"sampleOffset\":");
        sink.integer(cue.sampleOffset);
        if (cue.timePosition) {
            sink.raw(",\"timePosition\":");
            encoded(*cue.timePosition);
        }
        sink.raw("}");
    }
    sink.raw("]");
    if (entry.duration) {
        member("duration");
        encoded(*entry.duration);
    }
    if (entry.endAmplitude) {
        member("endAmplitude");
        encoded(*entry.endAmplitude);
    }
    member("filePath");
    sink.string(entry.filePath);
    if (entry.fileSize) {
        member("fileSize");
        sink.integer(*entry.fileSize);
    }
    member("modificationDate");
    encoded(secondsSinceReferenceDate(entry.modificationDate));
    if (entry.pitchAnalysis) {
        // encodePitch's copy of PitchAnalysis::toJson: plain numbers, which the library dumps
        // as null when not finite (as toJson's null for the level in decibels).
        const PitchAnalysis& pitch = *entry.pitchAnalysis;
        member("pitchAnalysis");
        ObjectMembers<Sink> pitchMember{sink};
        if (pitch.cents) {
            pitchMember("cents");
            sink.integer(*pitch.cents);
        }
        if (pitch.frequency) {
            pitchMember("frequency");
            sink.number(*pitch.frequency);
        }
        if (pitch.note) {
            pitchMember("note");
            sink.string(*pitch.note);
        }
        pitchMember("peakLoudnessDB");
        sink.number(pitch.peakLoudnessDB);
        pitchMember("peakLoudnessLinear");
        sink.number(pitch.peakLoudnessLinear);
        sink.raw("}");
    }
    if (entry.sampleRate) {
        member("sampleRate");
        encoded(*entry.sampleRate);
    }
    if (entry.startAmplitude) {
        member("startAmplitude");
        encoded(*entry.startAmplitude);
    }
    sink.raw("}");
}

struct NumberGatherer {
    std::vector<json>& numbers;

    void raw(std::string_view) {}
    void integer(qint64) {}
    void string(const QString&) {}
    void number(double value) { numbers.emplace_back(value); }
};

// A string as the library dumps it: printable ASCII with nothing to escape as it is, anything
// else through the library.
void appendString(std::string& out, const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
            return;
        }
    }
    out.push_back('"');
    out += text;
    out.push_back('"');
}

struct TextWriter {
    std::string& out;
    // The batch's numbers as the library dumped them, in the walk's order.
    const std::vector<std::string_view>& numbers;
    size_t next = 0;

    void raw(std::string_view text) { out += text; }
    void integer(qint64 value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, size_t(end - digits));
    }
    void string(const QString& text) { appendString(out, text.toStdString()); }
    void number(double) { out += numbers.at(next++); }
};

} // namespace

bool writeAnalysisIndex(qsizetype count, const std::function<const QString&(qsizetype index)>& keyAt,
                        const std::function<CachedAnalysis(qsizetype index)>& entryAt,
                        const std::function<bool(const char* data, qsizetype size)>& write)
{
    // The text a tree of the whole index would dump: its members in key order (UTF-8 bytes, as
    // the tree's map orders them), a later duplicate key's entry in place of the earlier one.
    // Written entry by entry: the tree and the text of a large index, rebuilt at every save
    // during a long analysis, cost more than the measurements saved.
    std::vector<std::string> keys;
    keys.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        keys.push_back(keyAt(i).toStdString());
    std::vector<qsizetype> sorted(static_cast<size_t>(count));
    std::iota(sorted.begin(), sorted.end(), qsizetype(0));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<qsizetype> order;
    order.reserve(sorted.size());
    for (size_t k = 0; k < sorted.size(); ++k)
        if (k + 1 == sorted.size() || keys[size_t(sorted[k + 1])] != keys[size_t(sorted[k])])
            order.push_back(sorted[k]);

    constexpr size_t kChunk = size_t(1) << 20;
    constexpr size_t kBatch = 256;
    std::string text;
    text.reserve(kChunk + kBatch * 1024);
    text.push_back('{');
    std::vector<CachedAnalysis> batch;
    batch.reserve(kBatch);
    json numbers = json::array();
    std::string dumped;
    std::vector<std::string_view> numberTexts;
    for (size_t from = 0; from < order.size(); from += kBatch) {
        const size_t to = std::min(order.size(), from + kBatch);
        batch.clear();
        auto& gathered = numbers.get_ref<json::array_t&>();
        gathered.clear();
        NumberGatherer gatherer{gathered};
        for (size_t k = from; k < to; ++k)
            walkEntry(batch.emplace_back(entryAt(order[k])), gatherer);
        dumped = numbers.dump(-1, ' ', false, json::error_handler_t::replace);
        numberTexts.clear();
        // "[a,b,...]": no number's text holds a comma.
        for (size_t begin = 1; begin < dumped.size() - 1;) {
            const size_t comma = std::min(dumped.find(',', begin), dumped.size() - 1);
            numberTexts.emplace_back(dumped.data() + begin, comma - begin);
            begin = comma + 1;
        }
        TextWriter writer{text, numberTexts};
        for (size_t k = from; k < to; ++k) {
            if (k > 0)
                text.push_back(',');
            appendString(text, keys[size_t(order[k])]);
            text.push_back(':');
            walkEntry(batch[k - from], writer);
        }
        if (text.size() >= kChunk) {
            if (!write(text.data(), qsizetype(text.size())))
                return false;
            text.clear();
        }
    }
    text.push_back('}');
    return write(text.data(), qsizetype(text.size()));
}

namespace {

// Reads the index one entry at a time: each entry's value is built as a small JSON tree,
// decoded and dropped before the next, instead of first building the tree of the whole index.
// Values are built by the library's own tree builder, so every rule of a whole-document parse
// holds, including that a later duplicate key replaces an earlier one.
class IndexReader {
public:
    using Builder = nlohmann::detail::json_sax_dom_parser<json>;

    bool null() { return value([](Builder& b) { return b.null(); }); }
    bool boolean(bool v) { return value([&](Builder& b) { return b.boolean(v); }); }
    bool number_integer(json::number_integer_t v)
    {
        return value([&](Builder& b) { return b.number_integer(v); });
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        return value([&](Builder& b) { return b.number_unsigned(v); });
    }
    bool number_float(json::number_float_t v, const std::string& text)
    {
        return value([&](Builder& b) { return b.number_float(v, text); });
    }
    bool string(std::string& v) { return value([&](Builder& b) { return b.string(v); }); }
    bool binary(json::binary_t& v) { return value([&](Builder& b) { return b.binary(v); }); }

    bool start_object(std::size_t size)
    {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        return open([&](Builder& b) { return b.start_object(size); });
    }
    bool end_object() { return close([](Builder& b) { return b.end_object(); }); }
    bool start_array(std::size_t size)
    {
        // The index itself must be an object.
        return depth_ > 0 && open([&](Builder& b) { return b.start_array(size); });
    }
    bool end_array() { return close([](Builder& b) { return b.end_array(); }); }

    bool key(std::string& k)
    {
        if (depth_ == 1) {
            key_ = k;
            return true;
        }
        return builder_->key(k);
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return false;
    }

    std::optional<AnalysisMap> result()
    {
        if (!failed_.isEmpty())
            return std::nullopt;
        return std::move(entries_);
    }

private:
    template <typename Event>
    bool value(Event event)
    {
        if (depth_ == 0)
            return false;
        if (depth_ == 1) {
            startEntry();
            event(*builder_);
            finishEntry();
            return true;
        }
        return event(*builder_);
    }

    template <typename Event>
    bool open(Event event)
    {
        if (depth_ == 1)
            startEntry();
        ++depth_;
        return event(*builder_);
    }

    template <typename Event>
    bool close(Event event)
    {
        --depth_;
        if (depth_ == 0)
            return true;
        const bool ok = event(*builder_);
        if (depth_ == 1)
            finishEntry();
        return ok;
    }

    void startEntry()
    {
        entry_ = json();
        builder_.emplace(entry_, false);
    }

    // An entry that cannot be read fails the whole index, unless a later one of the same key
    // replaces it.
    void finishEntry()
    {
        builder_.reset();
        const QString key = QString::fromStdString(key_);
        if (auto decoded = CachedAnalysis::fromJson(entry_)) {
            if (decoded->filePath == key)
                decoded->filePath = key; // one string for both
            entries_.insert(key, std::move(*decoded));
            failed_.remove(key);
        } else {
            entries_.remove(key);
            failed_.insert(key);
        }
    }

    int depth_ = 0;
    std::string key_;
    json entry_;
    std::optional<Builder> builder_;
    AnalysisMap entries_;
    QSet<QString> failed_;
};

} // namespace

std::optional<AnalysisMap> decodeAnalysisIndex(const QByteArray& bytes)
{
    AnalysisIndexReader direct;
    if (direct.read(bytes))
        return direct.result();
    IndexReader reader;
    if (!json::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader))
        return std::nullopt;
    return reader.result();
}

AnalysisRecord AnalysisRecord::of(const CachedAnalysis& entry)
{
    AnalysisRecord record;
    record.modificationDate = entry.modificationDate;
    record.fileSize = entry.fileSize;
    record.sampleRate = entry.sampleRate;
    record.duration = entry.duration;
    record.bitDepth = entry.bitDepth;
    record.channelCount = entry.channelCount;
    record.startAmplitude = entry.startAmplitude;
    record.endAmplitude = entry.endAmplitude;
    if (entry.pitchAnalysis) {
        const PitchAnalysis& pitch = *entry.pitchAnalysis;
        record.frequency = pitch.frequency;
        record.note = pitch.note;
        record.cents = pitch.cents;
        record.peakLoudnessDB = pitch.peakLoudnessDB;
        record.peakLoudnessLinear = pitch.peakLoudnessLinear;
        record.hasPitchAnalysis = true;
    }
    return record;
}

CachedAnalysis AnalysisRecord::entry(const QString& filePath,
                                     const QList<CachedAnalysis::CachedCuePoint>& cuePoints) const
{
    CachedAnalysis entry;
    entry.filePath = filePath;
    entry.modificationDate = modificationDate;
    entry.fileSize = fileSize;
    entry.sampleRate = sampleRate;
    entry.bitDepth = bitDepth;
    entry.channelCount = channelCount;
    entry.duration = duration;
    entry.cuePoints = cuePoints;
    entry.startAmplitude = startAmplitude;
    entry.endAmplitude = endAmplitude;
    if (hasPitchAnalysis) {
        PitchAnalysis& pitch = entry.pitchAnalysis.emplace();
        pitch.frequency = frequency;
        pitch.note = note;
        pitch.cents = cents;
        pitch.peakLoudnessDB = peakLoudnessDB;
        pitch.peakLoudnessLinear = peakLoudnessLinear;
    }
    return entry;
}

void AnalysisRecords::reserve(qsizetype count)
{
    keys.reserve(count);
    hashes.reserve(count);
    records.reserve(count);
}

void AnalysisRecords::append(QString&& key, CachedAnalysis&& entry)
{
    const qsizetype index = keys.size();
    hashes.append(TextPlaces::hashOf(key));
    records.append(AnalysisRecord::of(entry));
    if (!entry.cuePoints.isEmpty())
        cuePoints.emplace_back(index, std::move(entry.cuePoints));
    if (entry.filePath != key)
        otherFilePaths.emplace_back(index, std::move(entry.filePath));
    keys.append(std::move(key));
}

CachedAnalysis AnalysisRecords::entry(qsizetype index) const
{
    const auto at = [index](const auto& byIndex) {
        const auto found = std::lower_bound(byIndex.begin(), byIndex.end(), index,
                                            [](const auto& item, qsizetype i) { return item.first < i; });
        return found != byIndex.end() && found->first == index ? found : byIndex.end();
    };
    const auto cues = at(cuePoints);
    const auto other = at(otherFilePaths);
    return records.at(index).entry(other != otherFilePaths.end() ? other->second : keys.at(index),
                                   cues != cuePoints.end() ? cues->second : QList<CachedAnalysis::CachedCuePoint>{});
}

std::optional<AnalysisRecordParts> decodeAnalysisIndexInParts(const QByteArray& bytes)
{
    AnalysisIndexReader direct;
    if (direct.read(bytes))
        return direct.recordsInParts();
    // A text the direct reader does not take: the general parser's entries, as one part.
    IndexReader reader;
    if (!json::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader))
        return std::nullopt;
    std::optional<AnalysisMap> map = reader.result();
    if (!map)
        return std::nullopt;
    AnalysisRecords records;
    records.reserve(map->size());
    for (auto it = map->begin(); it != map->end(); ++it)
        records.append(QString(it.key()), std::move(it.value()));
    AnalysisRecordParts parts;
    parts.push_back(std::move(records));
    return parts;
}
