#pragma once

#include "model/cue/CuePoint.h"
#include "model/pitch/PitchAnalysis.h"
#include "platform/CompactOptional.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The stored measurement of one audio file, kept by the analysis cache under its path.
struct CachedAnalysis {
    struct CachedCuePoint {
        quint32 id = 0;
        quint32 sampleOffset = 0;
        std::optional<double> normalizedPosition;
        std::optional<double> timePosition;
        std::optional<QString> label;

        static CachedCuePoint from(const CuePoint& cue);
        CuePoint toCuePoint() const;
        bool operator==(const CachedCuePoint&) const = default;
    };

    QString filePath;
    QDateTime modificationDate;
    // The file's size in bytes when it was measured; absent in entries written before it was kept.
    CompactOptional<qint64> fileSize;
    CompactOptional<double> sampleRate;
    CompactOptional<int> bitDepth;
    CompactOptional<int> channelCount;
    CompactOptional<double> duration;
    QList<CachedCuePoint> cuePoints;
    CompactOptional<float> startAmplitude;
    CompactOptional<float> endAmplitude;
    std::optional<PitchAnalysis> pitchAnalysis;

    // Edge levels and pitch are what a fresh measurement always tries to fill; without them
    // the entry is not trusted in place of reading the file.
    bool isComplete() const { return startAmplitude && endAmplitude && pitchAnalysis; }
    // Whether the entry still describes a file of this date and size: the date within 1 s of
    // the recorded one and, where the entry keeps a size, the same size. A file rewritten
    // within the same second as its measurement usually changes size.
    bool describes(qint64 modifiedMs, qint64 size) const;

    nlohmann::json toJson() const;
    // Absent when a required key is missing or a value has the wrong type.
    static std::optional<CachedAnalysis> fromJson(const nlohmann::json& json);
};

using AnalysisMap = QHash<QString, CachedAnalysis>;

// The index file's form: one object mapping each path to its entry.
QByteArray encodeAnalysisIndex(const AnalysisMap& entries);
// The same for entries held in another form: forEach calls add(key, entry) for each of them.
using AnalysisEntryVisitor = std::function<void(const QString& key, const CachedAnalysis& entry)>;
QByteArray encodeAnalysisIndex(const std::function<void(const AnalysisEntryVisitor& add)>& forEach);
// The same text for count entries, each given by keyAt(i) and entryAt(i), handed to write in
// pieces as it is made; false once a write failed.
bool writeAnalysisIndex(qsizetype count, const std::function<const QString&(qsizetype index)>& keyAt,
                        const std::function<CachedAnalysis(qsizetype index)>& entryAt,
                        const std::function<bool(const char* data, qsizetype size)>& write);
// Absent when the bytes are not JSON or any single entry cannot be read.
std::optional<AnalysisMap> decodeAnalysisIndex(const QByteArray& bytes);
// The entries as the index lists them, in consecutive lists as a large index was read in parts;
// a later entry of a key is meant to replace an earlier one (stored in this order, they give
// decodeAnalysisIndex's map). A large index becomes lists, not a table to be dropped after one
// pass, and its entries keep the order in which a library's files are looked up.
using AnalysisEntries = std::vector<std::pair<QString, CachedAnalysis>>;
using AnalysisEntryParts = std::vector<AnalysisEntries>;
std::optional<AnalysisEntryParts> decodeAnalysisIndexInParts(const QByteArray& bytes);
