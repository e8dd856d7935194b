#include "platform/JsonSalvage.h"

#include <optional>

namespace {

using json = nlohmann::json;
constexpr qsizetype kNoEnd = -1;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

qsizetype skipSpace(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// Past the closing quote of the string opening at `at`.
qsizetype stringEnd(QByteArrayView text, qsizetype at)
{
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return kNoEnd;
}

// Past the value opening at `at`, found by its brackets and quotes alone (the parser judges
// the rest); kNoEnd when the text ends first. A bare number or word that runs into the end of
// the text may be cut, so it has no end either.
qsizetype valueEnd(QByteArrayView text, qsizetype at)
{
    if (at >= text.size())
        return kNoEnd;
    const char first = text[at];
    if (first == '"')
        return stringEnd(text, at);
    if (first == '{' || first == '[') {
        int depth = 0;
        for (qsizetype i = at; i < text.size();) {
            const char c = text[i];
            if (c == '"') {
                i = stringEnd(text, i);
                if (i == kNoEnd)
                    return kNoEnd;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
            ++i;
        }
        return kNoEnd;
    }
    qsizetype i = at;
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    return i == at || i == text.size() ? kNoEnd : i;
}

std::optional<json> parsed(QByteArrayView text, qsizetype from, qsizetype to)
{
    json value = json::parse(text.data() + from, text.data() + to, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// The value opening at `at` into `value`, and where it ends; kNoEnd when it does not parse.
qsizetype readValue(QByteArrayView text, qsizetype at, json& value)
{
    const qsizetype end = valueEnd(text, at);
    if (end == kNoEnd)
        return kNoEnd;
    std::optional<json> read = parsed(text, at, end);
    if (!read)
        return kNoEnd;
    value = std::move(*read);
    return end;
}

// Reads the entries of the container opening the text, one at a time with `readEntry`, which
// returns where the entry ends or kNoEnd when none can be read at `at`. After damage, reading
// picks up after the next comma (in an object, the next comma before a quote: a member's name
// follows, since the text of a string cannot hold a quote unescaped).
template <typename ReadEntry>
void readEntries(QByteArrayView text, char open, char close, ReadEntry&& readEntry)
{
    qsizetype at = skipSpace(text, 0);
    if (at < text.size() && text[at] == open)
        ++at;
    const auto resume = [&](qsizetype from) -> qsizetype {
        for (qsizetype i = from; i + 1 < text.size(); ++i) {
            if (text[i] != ',')
                continue;
            const qsizetype next = skipSpace(text, i + 1);
            if (next < text.size() && (open == '[' || text[next] == '"'))
                return next;
        }
        return kNoEnd;
    };
    while (at != kNoEnd) {
        at = skipSpace(text, at);
        if (at >= text.size())
            return;
        // The container's end only where nothing follows it; elsewhere it closes something
        // nested that damage cut the start of.
        if (text[at] == close && skipSpace(text, at + 1) == text.size())
            return;
        const qsizetype end = readEntry(at);
        if (end == kNoEnd) {
            at = resume(at + 1);
            continue;
        }
        const qsizetype after = skipSpace(text, end);
        at = after < text.size() && text[after] == ',' ? after + 1 : after;
    }
}

} // namespace

namespace JsonSalvage {

std::vector<std::pair<std::string, json>> objectMembers(QByteArrayView text)
{
    std::vector<std::pair<std::string, json>> members;
    readEntries(text, '{', '}', [&](qsizetype at) -> qsizetype {
        if (text[at] != '"')
            return kNoEnd;
        const qsizetype nameEnd = stringEnd(text, at);
        if (nameEnd == kNoEnd)
            return kNoEnd;
        const std::optional<json> name = parsed(text, at, nameEnd);
        if (!name || !name->is_string())
            return kNoEnd;
        const qsizetype valueAt = skipSpace(text, nameEnd);
        if (valueAt >= text.size() || text[valueAt] != ':')
            return kNoEnd;
        json value;
        const qsizetype end = readValue(text, skipSpace(text, valueAt + 1), value);
        if (end != kNoEnd)
            members.emplace_back(name->get<std::string>(), std::move(value));
        return end;
    });
    return members;
}

std::vector<json> arrayElements(QByteArrayView text)
{
    std::vector<json> elements;
    readEntries(text, '[', ']', [&](qsizetype at) -> qsizetype {
        json value;
        const qsizetype end = readValue(text, at, value);
        if (end != kNoEnd)
            elements.push_back(std::move(value));
        return end;
    });
    return elements;
}

} // namespace JsonSalvage
