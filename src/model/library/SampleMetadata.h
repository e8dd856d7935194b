#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The user's own information about one sample file.
struct SampleMetadata {
    QList<QString> tags;
    std::optional<QString> source;
    std::optional<QString> notes;
    std::optional<qint64> rating;
    std::optional<double> bpm;
    std::optional<QString> musicalKey;
    QDateTime modifiedDate = QDateTime::currentDateTimeUtc();
    std::optional<QString> sourceURL;
    QList<QString> derivedURLs;

    bool operator==(const SampleMetadata& other) const;

    // modifiedDate is not consulted.
    bool isEmpty() const;
    // Trims, lower-cases and inserts the tag in code-point order; a blank or already present
    // tag leaves the record untouched, modification date included.
    void addTag(const QString& tag);

    nlohmann::ordered_json toJson() const;
    // Absent when "tags", "modifiedDate" or "derivedURLs" is missing or any value has the
    // wrong type.
    static std::optional<SampleMetadata> fromJson(const nlohmann::json& json);
    static std::optional<SampleMetadata> fromJson(const nlohmann::ordered_json& json);
};

// Spaces and tabs (not line ends) removed from both ends, as a typed tag is cleaned.
QString trimHorizontalSpace(const QString& text);
// Ascending in code-point order of the composed (NFC) texts: the order tag lists are kept in.
QList<QString> sortedInCodePointOrder(QList<QString> texts);
