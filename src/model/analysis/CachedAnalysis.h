#pragma once

#include "model/cue/CuePoint.h"
#include "model/pitch/PitchAnalysis.h"
#include "platform/CompactOptional.h"
#include "platform/InternedText.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The stored measurement of one audio file, kept by the analysis cache under its path. A field
// added here is added to kCachedAnalysisFields (CachedAnalysisFields.h), which every reader and
// writer of the index, and AnalysisRecord, follow.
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
// Absent when the bytes are not a JSON object. An entry that cannot be read is left out (it
// replaces any earlier entry of its key all the same): one damaged entry costs only itself.
std::optional<AnalysisMap> decodeAnalysisIndex(const QByteArray& bytes);
// An entry as a cache of a whole library holds it, by the hundred thousand: without its path,
// which is the key it is filed under (kept apart only in a hand-edited index where the two
// differ), and without cue points, which few files have. The pitch is held field by field, its
// presence in what would be padding.
struct AnalysisRecord {
    QDateTime modificationDate;
    CompactOptional<qint64> fileSize;
    CompactOptional<double> sampleRate;
    CompactOptional<double> duration;
    CompactOptional<double> frequency;
    InternedText note;
    double peakLoudnessDB = 0;
    double peakLoudnessLinear = 0;
    CompactOptional<int> bitDepth;
    CompactOptional<int> channelCount;
    CompactOptional<float> startAmplitude;
    CompactOptional<float> endAmplitude;
    CompactOptional<int> cents;
    bool hasPitchAnalysis = false;

    static AnalysisRecord of(const CachedAnalysis& entry);
    CachedAnalysis entry(const QString& filePath, const QList<CachedAnalysis::CachedCuePoint>& cuePoints) const;
};

// Entries of an index in the order the text lists them, duplicate keys included (a later one is
// meant to replace an earlier one), as records ready for a cache: a large index is filed straight
// from them, with no entry built on the way.
struct AnalysisRecords {
    QList<QString> keys;
    // Each key's TextPlaces::hashOf, taken while the key was at hand.
    QList<quint32> hashes;
    QList<AnalysisRecord> records;
    // By index, ascending, for the entries that have cue points or a path other than their key.
    std::vector<std::pair<qsizetype, QList<CachedAnalysis::CachedCuePoint>>> cuePoints;
    std::vector<std::pair<qsizetype, QString>> otherFilePaths;

    qsizetype size() const { return keys.size(); }
    void reserve(qsizetype count);
    // Takes the key and the entry's texts and lists rather than sharing them.
    void append(QString&& key, CachedAnalysis&& entry);
    CachedAnalysis entry(qsizetype index) const;
    // Without the entries at these indexes, given in ascending order.
    void remove(const std::vector<qsizetype>& indexes);
};
// A large index is read in parts side by side, each kept as it was read: joined, every record
// would be moved once more.
using AnalysisRecordParts = std::vector<AnalysisRecords>;
// Absent as for decodeAnalysisIndex; stored in this order, the parts give its map.
std::optional<AnalysisRecordParts> decodeAnalysisIndexInParts(const QByteArray& bytes);
