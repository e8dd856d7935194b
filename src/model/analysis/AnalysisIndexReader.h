#pragma once

#include "model/analysis/CachedAnalysis.h"

#include <QByteArray>

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>
#include <string_view>

// Reads the index in the form the program writes it, filling entries straight from the text
// without building a JSON tree. It never decides a case it does not know: text that is not
// well-formed JSON, or takes a form it does not read, is left to the general parser (read()
// returns false), and an entry it cannot fill directly is built as a tree and read by
// CachedAnalysis::fromJson, so the outcome is always that of the general path.
class AnalysisIndexReader {
public:
    // A large index is read in parts side by side (parts 0: as the size and the cores allow),
    // each starting at an entry; the outcome is that of a single pass.
    bool read(const QByteArray& bytes, int parts = 0);
    // After a successful read: the entries read. One that could not be read is left out, and
    // with it the earlier entries of its key, which it was to replace.
    AnalysisMap result();
    // The same entries in the order of the text, duplicate keys included (each replacing the
    // one before it), left in the parts they were read in (joining them would move every record
    // once more).
    AnalysisRecordParts recordsInParts();
    // How many parts the last read took: 1 when it read the text in one pass.
    int partsRead() const { return partsRead_; }

private:
    struct Number {
        enum class Kind { Signed, Unsigned, Float } kind = Kind::Float;
        qint64 integer = 0;
        quint64 unsignedInteger = 0;
        double real = 0;

        double toDouble() const;
        // The value when it is an integer token within [minimum, maximum].
        std::optional<qint64> integerIn(qint64 minimum, qint64 maximum) const;
    };
    struct StringToken {
        std::string_view raw; // between the quotes
        bool escaped = false;
    };

    enum class Members { Stopped, Closed, Failed };

    bool readMember();
    // The index's members from p_ on, up to the first that begins at or after stop, or up to
    // and including the closing brace.
    Members readMembers(const char* stop);
    std::vector<const char*> splitPoints(const char* first, int parts) const;
    bool readSplit(const std::vector<const char*>& starts);

    void skipWhitespace();
    void skipPlainBytes();
    bool consume(char c);
    bool scanString(StringToken& token);
    bool scanNumber(Number& number);
    bool scanLiteral(std::string_view literal);
    bool peekNull();
    bool decode(const StringToken& token, std::string& out) const;
    bool toQString(const StringToken& token, QString& out) const;
    // readField(known): the member's name is names[known], or none of them (-1).
    template <typename ReadField>
    bool readObject(ReadField readField, std::span<const std::string_view> names = {});
    template <typename ReadItem>
    bool readArray(ReadItem readItem);
    bool skipValue(int depth);

    // plainKey: the key was written without escapes.
    bool readEntry(CachedAnalysis& entry, std::string_view key, bool plainKey, const QString& keyString);
    // A record by its field table (RecordFields).
    template <const auto& Fields, typename Record>
    bool readRecord(Record& record);
    // A field's value in its form, neither missing nor null.
    template <typename Form, typename Member>
    bool readValue(const Form& form, Member& out);
    // The index in names of the key written there in the program's form, or -1.
    int matchKey(std::span<const std::string_view> names, std::size_t& next, std::string_view& key);
    bool readKey(std::string& scratch, std::string_view& key);
    void record(QString&& key, std::optional<CachedAnalysis>&& entry);
    // Leaves out of the parts what an entry that could not be read would have replaced.
    void dropReplacedByFailures();

    int partsRead_ = 1;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    // The entries of the part being read.
    AnalysisRecords entries_;
    // After a successful read: all entries read, part by part in the order of the text.
    AnalysisRecordParts parts_;
    // Keys whose entry could not be read, each with the number of entries read before it.
    std::vector<std::pair<QString, std::size_t>> failed_;
    // The entry being read: its key as written, whether that holds no escapes, and as text.
    std::string_view entryKey_;
    bool plainKey_ = false;
    const QString* entryKeyString_ = nullptr;
    // Texts of a small set (notes) by their bytes as written, with no escapes.
    std::unordered_map<std::string, QString> texts_;
};
