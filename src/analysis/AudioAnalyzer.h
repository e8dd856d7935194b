#pragma once

#include "model/analysis/AnalysisCache.h"
#include "model/cue/CuePoint.h"
#include "model/library/Sample.h"
#include "model/pitch/PitchAnalysis.h"
#include "model/rules/CollectionType.h"
#include "model/validation/SampleValidation.h"
#include "platform/BackgroundPool.h"
#include "platform/FileState.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CollectionSpec;
class RegularFile;

// Measures a library's audio files, judges them by the collection type's rules and publishes
// the outcome on each Sample. Measurements are cached; an unchanged file is not read again.
// The synchronous cores run on any thread; the coroutines start on the main thread, measure on
// the analyser's pool and publish back on the main thread.
class AudioAnalyzer {
public:
    static constexpr float zeroThreshold = 0.0625f;
    static constexpr double edgeAnalysisDurationMs = 1.0;

    // Receives the pitch class of a measured note and the file's path.
    using PitchIndex = std::function<void(const QString& pitchClass, const QString& path)>;
    using Progress = std::function<void(int finished, int total)>;
    // Many (pitch class, path) pairs at once; when set, the cache-only pass uses it.
    using PitchIndexBatch = std::function<void(const QList<std::pair<QString, QString>>& notes)>;

    // The process's analyser, with its own cache and the metadata store's pitch index.
    static AudioAnalyzer& shared();

    AudioAnalyzer(std::shared_ptr<AnalysisCache> cache, PitchIndex pitchIndex);
    AudioAnalyzer(const AudioAnalyzer&) = delete;
    AudioAnalyzer& operator=(const AudioAnalyzer&) = delete;

    AnalysisCache& cache() { return *cache_; }
    // The threads the measurements run on (tests occupy them to keep an analysis pending).
    QThreadPool& pool() { return pool_; }
    // Waits for the measurements in flight and writes the cache's pending changes (quitting).
    void finishPendingWork();
    void setPitchIndexBatch(PitchIndexBatch batch) { pitchIndexBatch_ = std::move(batch); }
    // Told, on the measuring thread, of a file measured again because it changed since its
    // last measurement: what else was made from the old file (waveforms) goes too.
    using FileChanged = std::function<void(const QString& path)>;
    void setFileChanged(FileChanged changed) { fileChanged_ = std::move(changed); }

    // What the analyser reads of a Sample on the main thread.
    struct SampleInput {
        QString path;
        std::optional<qint64> fileSize;
        std::optional<QString> libraryPath;

        static SampleInput of(const Sample& sample);
    };

    struct Outcome {
        enum class Kind { measured, raw, unreadable, missing };
        Kind kind = Kind::missing;
        std::optional<double> sampleRate;
        std::optional<int> channelCount;
        std::optional<double> duration;
        std::optional<int> bitDepth;
        SampleValidation validation;
        QList<CuePoint> cuePoints;
        std::optional<float> startAmplitude;
        std::optional<float> endAmplitude;
        std::optional<PitchAnalysis> pitchAnalysis;
    };

    // One sample's values for the cache-only pass, gathered on the main thread.
    struct SampleInfo {
        QString path;
        QString fileExtension;
        std::optional<QString> libraryPath;
        // The file's size and date as a folder walk saw them; absent: read by the lookup.
        std::optional<FileState> file;
    };

    struct CachedUpdate {
        int sampleIndex = 0;
        std::optional<double> sampleRate;
        std::optional<int> channelCount;
        std::optional<double> duration;
        std::optional<int> bitDepth;
        QList<ValidationIssue> issues;
        QList<CuePoint> cuePoints;
        std::optional<float> startAmplitude;
        std::optional<float> endAmplitude;
        std::optional<PitchAnalysis> pitchAnalysis;
    };

    struct CachedBatch {
        QList<CachedUpdate> updates;
        // Pitch classes to hand to the pitch index, with their paths, in list order.
        QList<std::pair<QString, QString>> pitchNotes;
    };

    // Measures (or takes from the cache) one file, stores fresh results in the cache and hands
    // the pitch class on. Never fails: failures become the outcome's validation.
    Outcome measure(const SampleInput& input, const CollectionSpec& spec);
    // The cache-only pass: complete entries that still describe their file (by the infos' dates
    // and sizes) become updates, no file is opened. A stale entry leaves its sample as it was,
    // to be measured again.
    // firstIndex: the position of infos' first sample in the whole list.
    CachedBatch cachedUpdates(const QList<SampleInfo>& infos, const CollectionSpec& spec, int firstIndex = 0);

    // Main thread only.
    static void publish(Sample& sample, const Outcome& outcome);
    static void publish(Sample& sample, const CachedUpdate& update) { publish(sample, CachedUpdate(update)); }
    // Takes the update's lists rather than sharing them.
    static void publish(Sample& sample, CachedUpdate&& update);

    // Main thread: returns after the Sample has been updated.
    QCoro::Task<> analyze(SamplePtr sample, CollectionType collectionType);
    // At most maxConcurrent analyses in flight, in list order; progress is called on the main
    // thread after each one with the finished count and the list's length.
    QCoro::Task<> analyzeBatch(QList<SamplePtr> samples, CollectionType collectionType,
                               int maxConcurrent, Progress progress = {});
    QCoro::Task<> applyCachedAnalyses(QList<SamplePtr> samples, CollectionType collectionType);
    // The same in two steps, so that the lookup runs while the caller makes the samples: the
    // lookup starts on other threads from the files' values, listed in the order the samples will
    // have; applying it publishes to those samples.
    struct CachedLookup {
        QList<QFuture<CachedBatch>> parts;
    };
    // A lookup's infos, appended in the samples' order, gathered straight into the slices the
    // lookup runs in side by side: each slice owns its part and lets go of it on its own thread
    // while that part is still in the core's cache.
    class LookupInfos {
    public:
        LookupInfos(qsizetype count, int slices);
        void append(const QString& path, const QString& fileExtension, const std::optional<QString>& libraryPath,
                    const std::optional<FileState>& file);

    private:
        friend class AudioAnalyzer;
        struct Slice {
            QList<SampleInfo> infos;
            qsizetype size = 0;
            // Texts that most infos hold alike (extensions, the library's path), copied once for
            // the slice, by the text they were copied from: a hundred thousand references to
            // one text, taken and dropped from several threads, made those threads wait on each
            // other for its count.
            std::vector<std::pair<const QChar*, QString>> ownTexts;
        };
        static const QString& ownText(Slice& slice, const QString& text);
        std::vector<Slice> slices_;
        size_t filling_ = 0;
    };
    // Room for count samples' infos, split as their lookup will run.
    LookupInfos lookUpInfos(qsizetype count);
    CachedLookup lookUpCached(LookupInfos infos, CollectionType collectionType);
    QCoro::Task<> applyCachedLookup(QList<SamplePtr> samples, CachedLookup lookup);

    // "C#4" gives "C#": the note up to its first digit.
    static QString pitchClass(const QString& note);
    // The file's path below the library's root; the bare file name without a library or when
    // the file does not lie below it.
    static QString relativePath(const QString& path, const std::optional<QString>& libraryPath);

private:
    QList<ValidationIssue> validate(const CollectionSpec& spec, const QString& path,
                                    const std::optional<QString>& libraryPath,
                                    const QString& extension, std::optional<int> bitDepth,
                                    std::optional<int> channels, std::optional<double> sampleRate,
                                    std::optional<double> duration,
                                    std::optional<float> startAmplitude,
                                    std::optional<float> endAmplitude) const;
    CachedBatch cachedUpdates(std::span<const SampleInfo> infos, const CollectionSpec& spec, int firstIndex);
    Outcome analyzeRawFile(const SampleInput& input, const CollectionSpec& spec);
    Outcome measureFile(const SampleInput& input, const QString& extension, const RegularFile& file,
                        const CollectionSpec& spec);

    struct BatchState;
    static QCoro::Task<> batchWorker(AudioAnalyzer* analyzer, std::shared_ptr<BatchState> state);

    std::shared_ptr<AnalysisCache> cache_;
    PitchIndex pitchIndex_;
    PitchIndexBatch pitchIndexBatch_;
    FileChanged fileChanged_;
    BackgroundPool pool_;
};
