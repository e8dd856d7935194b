#include "model/analysis/AnalysisIndexReader.h"

#include "model/analysis/CachedAnalysisFields.h"
#include "platform/BackgroundPool.h"
#include "platform/ReferenceDate.h"

#include <QFuture>
#include <QHash>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Beyond this the general parser, which has no such limit, takes the text.
constexpr int kMaximumDepth = 256;

// Below this a part is not worth a thread: some 2,000 entries.
constexpr qsizetype kMinimumPartBytes = 1 << 20;

// The parts of a large index are read side by side at a start, when the window waits for them;
// the pool is the decoder's own, so that painting never waits for it. Never destroyed, as the
// shared pools: a load may still run while statics are torn down at exit.
QThreadPool& decodingPool()
{
    static QThreadPool& pool = *new BackgroundPool;
    return pool;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Marks a field as read; false when the object names it twice (the later one would win in a
// tree, which the direct path leaves to the tree).
bool firstSighting(std::uint32_t& seen, std::size_t field)
{
    const std::uint32_t bit = std::uint32_t(1) << field;
    if (seen & bit)
        return false;
    seen |= bit;
    return true;
}

// The high bit of each of the eight bytes that is a quote, a backslash, a control character or
// not ASCII: the bytes a string scan must look at one by one. Above the first such byte a bit
// may be set wrongly (a borrow), never below it.
std::uint64_t specialBytes(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t v) { return (v - ones) & ~v; };
    return (zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\')) | ((word - ones * 0x20) & ~word) | word)
        & highs;
}

bool isPlainByte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

} // namespace

inline void AnalysisIndexReader::skipWhitespace()
{
    // The program writes the index without any.
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
        ++p_;
}

inline bool AnalysisIndexReader::consume(char c)
{
    if (p_ == end_ || *p_ != c)
        return false;
    ++p_;
    return true;
}

void AnalysisIndexReader::skipPlainBytes()
{
    while (end_ - p_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p_, sizeof word);
        const std::uint64_t special = specialBytes(word);
        if (special == 0) {
            p_ += 8;
            continue;
        }
        if constexpr (std::endian::native == std::endian::little)
            p_ += std::countr_zero(special) / 8;
        break;
    }
    while (p_ != end_ && isPlainByte(static_cast<unsigned char>(*p_)))
        ++p_;
}

double AnalysisIndexReader::Number::toDouble() const
{
    switch (kind) {
    case Kind::Signed:
        return static_cast<double>(integer);
    case Kind::Unsigned:
        return static_cast<double>(unsignedInteger);
    case Kind::Float:
        break;
    }
    return real;
}

std::optional<qint64> AnalysisIndexReader::Number::integerIn(qint64 minimum, qint64 maximum) const
{
    if (kind == Kind::Unsigned && maximum >= 0
        && unsignedInteger <= static_cast<quint64>(maximum)
        && static_cast<qint64>(unsignedInteger) >= minimum)
        return static_cast<qint64>(unsignedInteger);
    if (kind == Kind::Signed && integer >= minimum && integer <= maximum)
        return integer;
    return std::nullopt;
}


inline bool AnalysisIndexReader::peekNull()
{
    return p_ != end_ && *p_ == 'n' && scanLiteral("null");
}

bool AnalysisIndexReader::scanLiteral(std::string_view literal)
{
    if (static_cast<std::size_t>(end_ - p_) < literal.size()
        || std::string_view(p_, literal.size()) != literal)
        return false;
    p_ += literal.size();
    return true;
}

// Escapes are only stepped over here; decode() judges them. UTF-8 is checked as strictly as the
// general parser does, which rejects the whole text for one bad sequence.
bool AnalysisIndexReader::scanString(StringToken& token)
{
    if (!consume('"'))
        return false;
    const char* start = p_;
    token.escaped = false;
    while (p_ != end_) {
        // Paths and keys are nearly all plain ASCII: skipped a word at a time.
        skipPlainBytes();
        if (p_ == end_)
            break;
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            token.raw = std::string_view(start, static_cast<std::size_t>(p_ - start));
            ++p_;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c == '\\') {
            if (end_ - p_ < 2)
                return false;
            token.escaped = true;
            p_ += 2;
            continue;
        }
        if (c < 0x80) {
            ++p_;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            length = 3;
        } else if (c == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (c == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            length = 4;
        } else if (c == 0xF4) {
            length = 4;
            high = 0x8F;
        } else {
            return false;
        }
        if (end_ - p_ < length)
            return false;
        const auto second = static_cast<unsigned char>(p_[1]);
        if (second < low || second > high)
            return false;
        for (int i = 2; i < length; ++i) {
            const auto next = static_cast<unsigned char>(p_[i]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        p_ += length;
    }
    return false;
}

// The general parser's number grammar and conversions: integers without fraction or exponent
// (negative ones signed), everything else a double. What it would read differently (an integer
// too large for 64 bits, a double out of range) is left to it.
bool AnalysisIndexReader::scanNumber(Number& number)
{
    const char* start = p_;
    consume('-');
    if (p_ == end_)
        return false;
    if (*p_ == '0') {
        ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
        while (p_ != end_ && isDigit(*p_))
            ++p_;
    } else {
        return false;
    }
    bool isFloat = false;
    if (consume('.')) {
        isFloat = true;
        if (p_ == end_ || !isDigit(*p_))
            return false;
        while (p_ != end_ && isDigit(*p_))
            ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        isFloat = true;
        ++p_;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
            ++p_;
        if (p_ == end_ || !isDigit(*p_))
            return false;
        while (p_ != end_ && isDigit(*p_))
            ++p_;
    }
    std::from_chars_result parsed;
    if (isFloat) {
        number.kind = Number::Kind::Float;
        parsed = std::from_chars(start, p_, number.real);
        if (parsed.ec == std::errc() && !std::isfinite(number.real))
            return false;
    } else if (*start == '-') {
        number.kind = Number::Kind::Signed;
        parsed = std::from_chars(start, p_, number.integer);
    } else {
        number.kind = Number::Kind::Unsigned;
        parsed = std::from_chars(start, p_, number.unsignedInteger);
    }
    return parsed.ec == std::errc() && parsed.ptr == p_;
}

bool AnalysisIndexReader::decode(const StringToken& token, std::string& out) const
{
    if (!token.escaped) {
        out.assign(token.raw);
        return true;
    }
    std::string quoted;
    quoted.reserve(token.raw.size() + 2);
    quoted += '"';
    quoted += token.raw;
    quoted += '"';
    const json value = json::parse(quoted, nullptr, false);
    if (!value.is_string())
        return false;
    out = value.get<std::string>();
    return true;
}

bool AnalysisIndexReader::toQString(const StringToken& token, QString& out) const
{
    if (!token.escaped) {
        out = QString::fromUtf8(token.raw.data(), static_cast<qsizetype>(token.raw.size()));
        return true;
    }
    std::string decoded;
    if (!decode(token, decoded))
        return false;
    out = QString::fromStdString(decoded);
    return true;
}

template <typename ReadField>
bool AnalysisIndexReader::readObject(ReadField readField, std::span<const std::string_view> names)
{
    if (!consume('{'))
        return false;
    skipWhitespace();
    if (consume('}'))
        return true;
    std::string scratch;
    std::size_t next = 0;
    for (;;) {
        std::string_view key;
        int known = matchKey(names, next, key);
        if (known < 0) {
            if (!readKey(scratch, key))
                return false;
            const auto found = std::find(names.begin(), names.end(), key);
            known = found == names.end() ? -1 : int(found - names.begin());
        }
        if (!readField(known))
            return false;
        skipWhitespace();
        if (!consume(','))
            return consume('}');
        skipWhitespace();
    }
}

template <typename ReadItem>
bool AnalysisIndexReader::readArray(ReadItem readItem)
{
    if (!consume('['))
        return false;
    skipWhitespace();
    if (consume(']'))
        return true;
    for (;;) {
        if (!readItem())
            return false;
        skipWhitespace();
        if (!consume(','))
            return consume(']');
        skipWhitespace();
    }
}

bool AnalysisIndexReader::skipValue(int depth)
{
    if (p_ == end_ || depth > kMaximumDepth)
        return false;
    switch (*p_) {
    case '"': {
        StringToken token;
        std::string decoded;
        return scanString(token) && decode(token, decoded);
    }
    case '{':
        return readObject([&](int) { return skipValue(depth + 1); });
    case '[':
        return readArray([&] { return skipValue(depth + 1); });
    case 't':
        return scanLiteral("true");
    case 'f':
        return scanLiteral("false");
    case 'n':
        return scanLiteral("null");
    default: {
        Number number;
        return scanNumber(number);
    }
    }
}

// A key of the form the program writes, `"name":` with nothing around the colon, is one of a
// few known names, nearly always the one after the last (the writer sorts them): compared in
// place instead of scanned. Plain ASCII either way, so the outcome is that of readKey().
int AnalysisIndexReader::matchKey(std::span<const std::string_view> names, std::size_t& next, std::string_view& key)
{
    const auto available = static_cast<std::size_t>(end_ - p_);
    for (std::size_t tried = 0, index = next; tried < names.size(); ++tried, ++index) {
        if (index >= names.size())
            index = 0;
        const std::string_view name = names[index];
        if (available < name.size() + 3 || p_[0] != '"' || p_[name.size() + 1] != '"' || p_[name.size() + 2] != ':'
            || std::memcmp(p_ + 1, name.data(), name.size()) != 0)
            continue;
        p_ += name.size() + 3;
        skipWhitespace();
        key = name;
        next = index + 1;
        return int(index);
    }
    return -1;
}

bool AnalysisIndexReader::readKey(std::string& scratch, std::string_view& key)
{
    StringToken token;
    if (!scanString(token))
        return false;
    if (token.escaped) {
        if (!decode(token, scratch))
            return false;
        key = scratch;
    } else {
        key = token.raw;
    }
    skipWhitespace();
    if (!consume(':'))
        return false;
    skipWhitespace();
    return true;
}

namespace {

// The fields of a list or object form.
template <typename Form>
struct Nested {
    static constexpr bool list = false;
};
template <const auto& Fields>
struct Nested<RecordFields::ListOf<Fields>> {
    static constexpr bool list = true;
    static constexpr const auto& fields = Fields;
};
template <const auto& Fields>
struct Nested<RecordFields::ObjectOf<Fields>> {
    static constexpr bool list = false;
    static constexpr const auto& fields = Fields;
};

} // namespace

template <typename Form, typename Member>
bool AnalysisIndexReader::readValue(const Form& form, Member& out)
{
    using RecordFields::assign;
    if constexpr (std::is_same_v<Form, RecordFields::KeyText>) {
        // The path is nearly always the entry's own key written alike: compared in place
        // rather than scanned. A key without quotes, backslashes and control characters (all a
        // key written without escapes can hold) reads the same there as a string.
        const std::string_view key = entryKey_;
        if (plainKey_ && static_cast<std::size_t>(end_ - p_) >= key.size() + 2 && p_[0] == '"'
            && p_[key.size() + 1] == '"' && std::memcmp(p_ + 1, key.data(), key.size()) == 0) {
            p_ += key.size() + 2;
            out = *entryKeyString_;
            return true;
        }
        StringToken token;
        if (!scanString(token))
            return false;
        // The path is nearly always the entry's own key: share the converted text.
        if (!token.escaped && token.raw == key) {
            out = *entryKeyString_;
            return true;
        }
        return toQString(token, out);
    } else if constexpr (std::is_same_v<Form, RecordFields::Text> && std::is_same_v<Member, InternedText>) {
        // A few dozen texts (notes) among thousands of entries: one string for each, found by
        // its bytes without converting them again.
        StringToken token;
        if (!scanString(token))
            return false;
        if (!token.escaped) {
            const auto known = texts_.find(std::string(token.raw));
            if (known != texts_.end()) {
                out = known->second;
                return true;
            }
        }
        QString text;
        if (!toQString(token, text))
            return false;
        if (!token.escaped)
            texts_.emplace(std::string(token.raw), text);
        out = std::move(text);
        return true;
    } else if constexpr (std::is_same_v<Form, RecordFields::Text>) {
        StringToken token;
        QString text;
        if (!scanString(token) || !toQString(token, text))
            return false;
        assign(out, std::move(text));
        return true;
    } else if constexpr (std::is_same_v<Form, RecordFields::Integer>) {
        Number number;
        if (!scanNumber(number))
            return false;
        const std::optional<qint64> value = number.integerIn(form.minimum, form.maximum);
        if (!value)
            return false;
        assign(out, *value);
        return true;
    } else if constexpr (std::is_same_v<Form, RecordFields::Number> || std::is_same_v<Form, RecordFields::NamedNumber>) {
        // The names of numbers JSON cannot hold are left to the tree.
        Number number;
        if (!scanNumber(number))
            return false;
        assign(out, number.toDouble());
        return true;
    } else if constexpr (std::is_same_v<Form, RecordFields::Date>) {
        Number number;
        if (!scanNumber(number))
            return false;
        std::optional<QDateTime> date = dateFromReferenceSeconds(number.toDouble());
        if (!date)
            return false;
        out = std::move(*date);
        return true;
    } else if constexpr (Nested<Form>::list) {
        return readArray([&] {
            RecordFields::RecordOf<Nested<Form>::fields> item;
            if (!readRecord<Nested<Form>::fields>(item))
                return false;
            out.append(std::move(item));
            return true;
        });
    } else {
        RecordFields::RecordOf<Nested<Form>::fields> nested;
        if (!readRecord<Nested<Form>::fields>(nested))
            return false;
        assign(out, std::move(nested));
        return true;
    }
}

// Takes only the plain form: an absent required key, a value of another type or a repeated key
// sends the entry to the tree.
template <const auto& Fields, typename Record>
bool AnalysisIndexReader::readRecord(Record& record)
{
    using RecordFields::Presence;
    std::uint32_t seen = 0;
    std::uint32_t derive = 0;
    const bool read = readObject([&](int known) {
        if (known < 0)
            return skipValue(1);
        const std::size_t index = RecordFields::orderByName<Fields>[std::size_t(known)];
        if (!firstSighting(seen, index))
            return false;
        bool ok = false;
        RecordFields::visitAt<Fields>(index, [&](const auto& field) {
            if (peekNull()) {
                if (field.presence == Presence::RequiredOrDerived)
                    derive |= std::uint32_t(1) << index;
                ok = field.presence != Presence::Required;
            } else {
                ok = readValue(field.form, record.*field.member);
            }
        });
        return ok;
    }, RecordFields::namesByName<Fields>);
    constexpr std::uint32_t required = RecordFields::requiredMask<Fields>;
    if (!read || (seen & required) != required)
        return false;
    RecordFields::fillDerived<Fields>(record, derive);
    return true;
}

bool AnalysisIndexReader::readEntry(CachedAnalysis& entry, std::string_view key, bool plainKey,
                                    const QString& keyString)
{
    entryKey_ = key;
    plainKey_ = plainKey;
    entryKeyString_ = &keyString;
    return readRecord<kCachedAnalysisFields>(entry);
}

void AnalysisIndexReader::record(QString&& key, std::optional<CachedAnalysis>&& entry)
{
    if (entry)
        entries_.append(std::move(key), std::move(*entry));
    else
        failed_.emplace_back(std::move(key), std::size_t(entries_.size()));
}

void AnalysisIndexReader::dropReplacedByFailures()
{
    if (failed_.empty())
        return;
    // Each key's last failure, as the number of entries read before it.
    QHash<QString, std::size_t> lastFailure;
    for (const auto& [key, readBefore] : failed_)
        lastFailure.insert(key, readBefore);
    failed_.clear();
    std::size_t i = 0;
    for (AnalysisRecords& part : parts_) {
        std::vector<qsizetype> replaced;
        for (qsizetype k = 0; k < part.size(); ++k, ++i) {
            const auto failure = lastFailure.constFind(part.keys.at(k));
            if (failure != lastFailure.cend() && i < *failure)
                replaced.push_back(k);
        }
        if (!replaced.empty())
            part.remove(replaced);
    }
}

bool AnalysisIndexReader::readMember()
{
    std::string scratch;
    std::string_view keyBytes;
    if (!readKey(scratch, keyBytes))
        return false;
    QString key = QString::fromUtf8(keyBytes.data(), static_cast<qsizetype>(keyBytes.size()));
    const char* start = p_;
    // Filled here and let go of at once: only its record is kept.
    std::optional<CachedAnalysis> entry(std::in_place);
    // The scratch holds the key only when it was written with escapes (an empty one reads alike).
    if (readEntry(*entry, keyBytes, scratch.empty(), key)) {
        record(std::move(key), std::move(entry));
        return true;
    }
    p_ = start;
    if (!skipValue(1))
        return false;
    const json tree = json::parse(start, p_, nullptr, false);
    if (tree.is_discarded())
        return false;
    record(std::move(key), CachedAnalysis::fromJson(tree));
    return true;
}

AnalysisIndexReader::Members AnalysisIndexReader::readMembers(const char* stop)
{
    for (;;) {
        if (p_ >= stop)
            return Members::Stopped;
        if (!readMember())
            return Members::Failed;
        skipWhitespace();
        if (consume(',')) {
            skipWhitespace();
            continue;
        }
        return consume('}') ? Members::Closed : Members::Failed;
    }
}

std::vector<const char*> AnalysisIndexReader::splitPoints(const char* first, int parts) const
{
    // The program writes an entry's object and then the next key and its object with nothing
    // between: "}," a key in quotes, ":{". The same bytes may stand inside an entry or a string,
    // so a point found here is only a guess, which the part before it confirms or refutes.
    const auto beginsMember = [this](const char* quote) {
        for (const char* c = quote + 1; c < end_; ++c) {
            if (*c == '\\')
                ++c;
            else if (*c == '"')
                return end_ - c > 2 && c[1] == ':' && c[2] == '{';
        }
        return false;
    };
    std::vector<const char*> starts{first};
    const std::string_view text(first, static_cast<std::size_t>(end_ - first));
    for (int k = 1; k < parts; ++k) {
        std::size_t from = std::max(text.size() / static_cast<std::size_t>(parts) * static_cast<std::size_t>(k),
                                    static_cast<std::size_t>(starts.back() - first) + 1);
        for (;;) {
            const std::size_t found = text.find("},\"", from);
            if (found == std::string_view::npos)
                return starts;
            if (beginsMember(first + found + 2)) {
                starts.push_back(first + found + 2);
                break;
            }
            from = found + 1;
        }
    }
    return starts;
}

bool AnalysisIndexReader::readSplit(const std::vector<const char*>& starts)
{
    const std::size_t count = starts.size();
    std::vector<AnalysisIndexReader> readers(count);
    std::vector<char> fitted(count, false); // not vector<bool>: each part writes its own
    const auto readPart = [&](std::size_t i) {
        AnalysisIndexReader& reader = readers[i];
        reader.p_ = starts[i];
        reader.end_ = end_;
        reader.entries_.reserve(((i + 1 < count ? starts[i + 1] : end_) - starts[i]) / 400);
        if (i + 1 < count) {
            // Each part ends exactly where the next begins, or the next began inside an entry.
            fitted[i] = reader.readMembers(starts[i + 1]) == Members::Stopped && reader.p_ == starts[i + 1];
        } else if (reader.readMembers(end_) == Members::Closed) {
            reader.skipWhitespace();
            fitted[i] = reader.p_ == end_;
        }
    };
    QList<QFuture<void>> others;
    for (std::size_t i = 1; i < count; ++i)
        others.append(QtConcurrent::run(&decodingPool(), readPart, i));
    readPart(0);
    for (QFuture<void>& other : others)
        other.waitForFinished();
    if (std::find(fitted.begin(), fitted.end(), char(false)) != fitted.end())
        return false;
    partsRead_ = int(count);

    // In the order of the text, so that a later entry of a key replaces an earlier one as in a
    // single pass. The parts stay as they were read: joined, every entry would be moved again.
    std::size_t before = 0;
    for (AnalysisIndexReader& reader : readers) {
        for (auto& [key, readBefore] : reader.failed_)
            failed_.emplace_back(std::move(key), readBefore + before);
        before += std::size_t(reader.entries_.size());
        parts_.push_back(std::move(reader.entries_));
    }
    return true;
}

bool AnalysisIndexReader::read(const QByteArray& bytes, int parts)
{
    p_ = bytes.constData();
    end_ = p_ + bytes.size();
    entries_ = {};
    parts_.clear();
    failed_.clear();
    partsRead_ = 1;
    skipWhitespace();
    if (!consume('{'))
        return false;
    skipWhitespace();
    if (consume('}')) {
        skipWhitespace();
        return p_ == end_;
    }
    const char* first = p_;
    if (parts == 0)
        parts = int(std::clamp<qsizetype>(bytes.size() / kMinimumPartBytes, 1, QThread::idealThreadCount()));
    if (parts > 1) {
        const std::vector<const char*> starts = splitPoints(first, parts);
        if (starts.size() > 1 && readSplit(starts))
            return true;
        // A guess fell inside an entry, or the text is not what the program writes: one pass
        // decides.
        entries_ = {};
        parts_.clear();
        failed_.clear();
        p_ = first;
    }
    // Entries the program writes take some 400 bytes or more: one growth at most.
    entries_.reserve(bytes.size() / 400);
    if (readMembers(end_) != Members::Closed)
        return false;
    skipWhitespace();
    parts_.push_back(std::move(entries_));
    entries_ = {};
    return p_ == end_;
}

AnalysisMap AnalysisIndexReader::result()
{
    dropReplacedByFailures();
    qsizetype total = 0;
    for (const AnalysisRecords& part : parts_)
        total += part.size();
    AnalysisMap map;
    map.reserve(total);
    // A later entry of a key replaces an earlier one.
    for (const AnalysisRecords& part : parts_)
        for (qsizetype i = 0; i < part.size(); ++i)
            map.insert(part.keys.at(i), part.entry(i));
    parts_.clear();
    return map;
}

AnalysisRecordParts AnalysisIndexReader::recordsInParts()
{
    dropReplacedByFailures();
    return std::move(parts_);
}
