#include "model/analysis/CachedAnalysis.h"

#include "model/analysis/AnalysisIndexReader.h"
#include "model/analysis/CachedAnalysisFields.h"

#include "platform/JsonRecord.h"
#include "platform/ReferenceDate.h"
#include "platform/TextPlaces.h"

#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <nlohmann/json.hpp>

using nlohmann::json;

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
    return JsonRecord::toJson<kCachedAnalysisFields>(*this);
}

std::optional<CachedAnalysis> CachedAnalysis::fromJson(const json& object)
{
    return JsonRecord::fromJson<kCachedAnalysisFields>(object);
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

template <const auto& Fields, typename Sink, typename Record>
void walkRecord(const Record& record, Sink& sink);

template <typename Sink>
void walkValue(RecordFields::Text, const QString& text, Sink& sink)
{
    sink.string(text);
}
template <typename Sink, typename Value>
void walkValue(RecordFields::Integer, Value value, Sink& sink)
{
    sink.integer(qint64(value));
}
// The library dumps one that is not finite as null, as the tree holds it.
template <typename Sink, typename Value>
void walkValue(RecordFields::Number, Value value, Sink& sink)
{
    sink.number(double(value));
}
template <typename Sink, typename Value>
void walkValue(RecordFields::NamedNumber, Value value, Sink& sink)
{
    if (const char* name = JsonRecord::nameOfNumber(double(value))) {
        sink.raw("\"");
        sink.raw(name);
        sink.raw("\"");
    } else {
        sink.number(double(value));
    }
}
template <typename Sink>
void walkValue(RecordFields::Date, const QDateTime& date, Sink& sink)
{
    walkValue(RecordFields::NamedNumber{}, secondsSinceReferenceDate(date), sink);
}
template <typename Sink, const auto& Sub, typename Item>
void walkValue(RecordFields::ListOf<Sub>, const QList<Item>& items, Sink& sink)
{
    sink.raw("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            sink.raw(",");
        walkRecord<Sub>(items.at(i), sink);
    }
    sink.raw("]");
}
template <typename Sink, const auto& Sub, typename Value>
void walkValue(RecordFields::ObjectOf<Sub>, const Value& value, Sink& sink)
{
    walkRecord<Sub>(value, sink);
}

// A record's JSON text, written here as the library dumps the record's tree (toJson), without
// building that tree: its nodes cost most of a large index's save. Numbers are still formatted
// by the library (its shortest form of a double is its own), all of a batch in one dump.
// The walk visits the members in the tree's order (a std::map's: by name) and hands each value
// to a sink: one that only gathers the numbers, then one that writes.
template <const auto& Fields, typename Sink, typename Record>
void walkRecord(const Record& record, Sink& sink)
{
    bool first = true;
    RecordFields::forEachByName<Fields>([&](const auto& field, auto index) {
        const auto& value = record.*field.member;
        if (!RecordFields::isPresent(value))
            return;
        // The object opens at its first member's name, and a comma comes before each later one's.
        constexpr auto& member = RecordFields::laterMember<Fields, decltype(index)::value>;
        if (first)
            sink.raw("{");
        sink.raw(std::string_view(member.data(), member.size()).substr(first ? 1 : 0));
        first = false;
        walkValue(field.form, RecordFields::valueOf(value), sink);
    });
    sink.raw(first ? std::string_view("{}") : std::string_view("}"));
}

template <typename Sink>
void walkEntry(const CachedAnalysis& entry, Sink& sink)
{
    walkRecord<kCachedAnalysisFields>(entry, sink);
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

    AnalysisMap result() { return std::move(entries_); }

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

    // An entry that cannot be read is lost alone; it still replaces an earlier one of its key.
    void finishEntry()
    {
        builder_.reset();
        const QString key = QString::fromStdString(key_);
        if (auto decoded = CachedAnalysis::fromJson(entry_)) {
            if (decoded->filePath == key)
                decoded->filePath = key; // one string for both
            entries_.insert(key, std::move(*decoded));
        } else {
            entries_.remove(key);
        }
    }

    int depth_ = 0;
    std::string key_;
    json entry_;
    std::optional<Builder> builder_;
    AnalysisMap entries_;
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

namespace {

// A field's value into the compact record and back, by where the table says it keeps it.
void intoRecord(AnalysisRecord&, auto, RecordFields::KeptApart, const auto&) {}
void fromRecord(const AnalysisRecord&, auto, RecordFields::KeptApart, auto&) {}

template <typename Member>
void intoRecord(AnalysisRecord& record, auto, Member AnalysisRecord::*stored, const Member& value)
{
    record.*stored = value;
}
template <typename Member>
void fromRecord(const AnalysisRecord& record, auto, Member AnalysisRecord::*stored, Member& value)
{
    value = record.*stored;
}

// visit(record member, nested record's member) for each of the nested record's fields.
template <const auto& Sub, typename... Members, typename Visit>
void eachFlattened(const FlattenedInRecord<Members...>& flattened, Visit&& visit)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visit(std::get<I>(flattened.members), std::get<I>(Sub).member), ...);
    }(std::index_sequence_for<Members...>());
}

template <const auto& Sub, typename... Members, typename Value>
void intoRecord(AnalysisRecord& record, RecordFields::ObjectOf<Sub>, const FlattenedInRecord<Members...>& stored,
                const std::optional<Value>& value)
{
    if (!value)
        return;
    record.*stored.present = true;
    eachFlattened<Sub>(stored, [&](auto to, auto from) { record.*to = (*value).*from; });
}
template <const auto& Sub, typename... Members, typename Value>
void fromRecord(const AnalysisRecord& record, RecordFields::ObjectOf<Sub>, const FlattenedInRecord<Members...>& stored,
                std::optional<Value>& value)
{
    if (!(record.*stored.present))
        return;
    Value& nested = value.emplace();
    eachFlattened<Sub>(stored, [&](auto from, auto to) { nested.*to = record.*from; });
}

} // namespace

AnalysisRecord AnalysisRecord::of(const CachedAnalysis& entry)
{
    AnalysisRecord record;
    RecordFields::forEach<kCachedAnalysisFields>(
        [&](const auto& field) { intoRecord(record, field.form, field.stored, entry.*field.member); });
    return record;
}

CachedAnalysis AnalysisRecord::entry(const QString& filePath,
                                     const QList<CachedAnalysis::CachedCuePoint>& cuePoints) const
{
    CachedAnalysis entry;
    entry.filePath = filePath;
    entry.cuePoints = cuePoints;
    RecordFields::forEach<kCachedAnalysisFields>(
        [&](const auto& field) { fromRecord(*this, field.form, field.stored, entry.*field.member); });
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

void AnalysisRecords::remove(const std::vector<qsizetype>& indexes)
{
    AnalysisRecords kept;
    kept.reserve(size() - qsizetype(indexes.size()));
    auto removed = indexes.begin();
    auto cues = cuePoints.begin();
    auto other = otherFilePaths.begin();
    for (qsizetype i = 0; i < size(); ++i) {
        const bool keep = removed == indexes.end() || *removed != i;
        if (!keep)
            ++removed;
        const qsizetype at = kept.size();
        if (cues != cuePoints.end() && cues->first == i) {
            if (keep)
                kept.cuePoints.emplace_back(at, std::move(cues->second));
            ++cues;
        }
        if (other != otherFilePaths.end() && other->first == i) {
            if (keep)
                kept.otherFilePaths.emplace_back(at, std::move(other->second));
            ++other;
        }
        if (keep) {
            kept.keys.append(std::move(keys[i]));
            kept.hashes.append(hashes.at(i));
            kept.records.append(records.at(i));
        }
    }
    *this = std::move(kept);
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
    AnalysisMap map = reader.result();
    AnalysisRecords records;
    records.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it)
        records.append(QString(it.key()), std::move(it.value()));
    AnalysisRecordParts parts;
    parts.push_back(std::move(records));
    return parts;
}
