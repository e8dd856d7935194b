#include "analysis/AudioAnalyzer.h"

#include "analysis/FileMeasurement.h"
#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "audio/waveform/WaveformGenerator.h"
#include "model/library/TreeChangeSink.h"
#include "model/metadata/MetadataStore.h"
#include "model/rules/CollectionRules.h"
#include "platform/FetchAhead.h"
#include "platform/PathNames.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <limits>
#include <tuple>
#include <vector>

#include <sys/stat.h>

namespace {

QString lowerExtension(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// One state of a file: a measurement made between two equal stamps belongs to the contents
// they name, and is stored under that state's date. A file edited meanwhile (a crop saved
// while it was being read) shows a different stamp afterwards.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
    // In UTC, as the index reads dates back: a local time would be converted at every
    // comparison with a file's date.
    QDateTime date() const
    {
        return QDateTime::fromMSecsSinceEpoch(qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000, Qt::UTC);
    }
};

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

std::optional<FileStamp> stampOf(const RegularFile& file)
{
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

} // namespace

struct AudioAnalyzer::BatchState {
    QList<SamplePtr> samples;
    CollectionType collectionType;
    Progress progress;
    int next = 0;
    int finished = 0;
};

AudioAnalyzer& AudioAnalyzer::shared()
{
    // Never destroyed: its threads must not run while the process tears down its statics.
    // The application finishes its work when it quits (finishPendingWork).
    static AudioAnalyzer& analyzer = [] () -> AudioAnalyzer& {
        auto* instance = new AudioAnalyzer(std::make_shared<AnalysisCache>(),
                                           [](const QString& pitchClass, const QString& path) {
                                               MetadataStore::shared().setPitchNote(pitchClass, path);
                                           });
        instance->setPitchIndexBatch([](const QList<std::pair<QString, QString>>& notes) {
            MetadataStore::shared().setPitchNotes(notes);
        });
        instance->setFileChanged(
            [](const QString& path) { WaveformGenerator::shared().waveformCache().invalidate(path); });
        return *instance;
    }();
    return analyzer;
}

void AudioAnalyzer::finishPendingWork()
{
    pool_.waitForDone();
    cache_->saveNow();
}

AudioAnalyzer::AudioAnalyzer(std::shared_ptr<AnalysisCache> cache, PitchIndex pitchIndex)
    : cache_(std::move(cache))
    , pitchIndex_(std::move(pitchIndex))
{
    pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

AudioAnalyzer::SampleInput AudioAnalyzer::SampleInput::of(const Sample& sample)
{
    return {sample.url(), sample.fileSize(), sample.libraryURL()};
}

QString AudioAnalyzer::pitchClass(const QString& note)
{
    qsizetype digit = 0;
    while (digit < note.size() && !note.at(digit).isDigit())
        ++digit;
    if (digit == note.size())
        return note;
    // The detector's twelve names: the pitch index holds one for every file, so each is one
    // shared string rather than a copy per file.
    static const QString classes[] = {QStringLiteral("C"),  QStringLiteral("C#"), QStringLiteral("D"),
                                      QStringLiteral("D#"), QStringLiteral("E"),  QStringLiteral("F"),
                                      QStringLiteral("F#"), QStringLiteral("G"),  QStringLiteral("G#"),
                                      QStringLiteral("A"),  QStringLiteral("A#"), QStringLiteral("B")};
    const QStringView name = QStringView(note).first(digit);
    for (const QString& known : classes)
        if (known == name)
            return known;
    return name.toString();
}

QString AudioAnalyzer::relativePath(const QString& path, const std::optional<QString>& libraryPath)
{
    if (libraryPath && !libraryPath->isEmpty()) {
        const qsizetype root = libraryPath->size();
        if (path.size() > root + 1 && path.at(root) == u'/' && path.startsWith(*libraryPath))
            return path.mid(root + 1);
    }
    return fileName(path);
}

QList<ValidationIssue> AudioAnalyzer::validate(const CollectionSpec& spec, const QString& path,
                                               const std::optional<QString>& libraryPath,
                                               const QString& extension,
                                               std::optional<int> bitDepth,
                                               std::optional<int> channels,
                                               std::optional<double> sampleRate,
                                               std::optional<double> duration,
                                               std::optional<float> startAmplitude,
                                               std::optional<float> endAmplitude) const
{
    QList<ValidationIssue> issues = spec.validateSample(bitDepth.value_or(0), channels.value_or(0),
                                                        extension, sampleRate.value_or(0),
                                                        duration.value_or(0));
    if (spec.readsFileNames()) {
        if (const QList<ValidationIssue> named = spec.validateFilename(fileName(path), relativePath(path, libraryPath));
            !named.isEmpty())
            issues.append(named);
    }
    if (startAmplitude && endAmplitude) {
        if (*startAmplitude > zeroThreshold)
            issues.append(ValidationIssue::nonZeroStart(*startAmplitude));
        if (*endAmplitude > zeroThreshold)
            issues.append(ValidationIssue::nonZeroEnd(*endAmplitude));
    }
    // Kept by the sample for good: the room appending left over would stay with it.
    issues.squeeze();
    return issues;
}

AudioAnalyzer::Outcome AudioAnalyzer::measure(const SampleInput& input, const CollectionSpec& spec)
{
    Outcome outcome;
    if (PathNames::isUnreachable(input.path)) {
        outcome.kind = Outcome::Kind::unreadable;
        outcome.validation = SampleValidation({ValidationIssue::unreadableName()});
        return outcome;
    }
    const QString extension = lowerExtension(input.path);

    // Served only while the file is there with the entry's date and size.
    if (std::optional<CachedAnalysis> entry = cache_->cachedAnalysis(input.path);
        entry && entry->isComplete()) {
        outcome.kind = Outcome::Kind::measured;
        outcome.sampleRate = entry->sampleRate;
        outcome.channelCount = entry->channelCount;
        outcome.duration = entry->duration;
        outcome.bitDepth = entry->bitDepth;
        outcome.validation = SampleValidation(
            validate(spec, input.path, input.libraryPath, extension, entry->bitDepth,
                     entry->channelCount, entry->sampleRate, entry->duration,
                     entry->startAmplitude, entry->endAmplitude));
        for (const auto& cue : entry->cuePoints)
            outcome.cuePoints.append(cue.toCuePoint());
        outcome.startAmplitude = entry->startAmplitude;
        outcome.endAmplitude = entry->endAmplitude;
        outcome.pitchAnalysis = entry->pitchAnalysis;
        return outcome;
    }

    // A file to be read is read from this one opening: its path is looked up once for the
    // reading, not by every step of it (in a large library each lookup costs more).
    std::optional<RegularFile> file;
    if (extension != QLatin1String("raw"))
        file.emplace(RegularFile::open(input.path));
    if ((!file || !file->isOpen()) && !QFileInfo::exists(input.path)) {
        outcome.kind = Outcome::Kind::missing;
        outcome.validation = SampleValidation({ValidationIssue::fileNotFound()});
        return outcome;
    }
    if (!file)
        return analyzeRawFile(input, spec);
    return measureFile(input, extension, *file, spec);
}

AudioAnalyzer::Outcome AudioAnalyzer::measureFile(const SampleInput& input, const QString& extension,
                                                  const RegularFile& file, const CollectionSpec& spec)
{
    Outcome outcome;
    // Not open: not a regular file, or one that came or went meanwhile; the path says which.
    const std::optional<FileStamp> before = file.isOpen() ? stampOf(file) : stampOf(input.path);
    AudioFileError error;
    std::unique_ptr<AudioFileReader> reader = file.isOpen() ? AudioFileReader::open(input.path, file, &error)
                                                            : AudioFileReader::open(input.path, &error);
    if (!reader) {
        outcome.kind = Outcome::Kind::unreadable;
        outcome.validation = SampleValidation({ValidationIssue::unreadable(error.description())});
        return outcome;
    }
    const FileMeasurement measured = FileMeasurement::measure(*reader);
    reader.reset();

    outcome.kind = Outcome::Kind::measured;
    outcome.sampleRate = measured.sampleRate;
    outcome.channelCount = measured.channelCount;
    outcome.duration = measured.duration;
    outcome.bitDepth = measured.bitDepth;
    outcome.validation = SampleValidation(
        validate(spec, input.path, input.libraryPath, extension, measured.bitDepth,
                 measured.channelCount, measured.sampleRate, measured.duration,
                 measured.startAmplitude, measured.endAmplitude));
    if (extension == QLatin1String("wav")) {
        const std::optional<quint32> frames = measured.length <= std::numeric_limits<quint32>::max()
            ? std::optional<quint32>(quint32(measured.length))
            : std::nullopt;
        outcome.cuePoints = file.isOpen() ? readCuePoints(file, measured.sampleRate, frames)
                                          : readCuePoints(input.path, measured.sampleRate, frames);
    }
    outcome.startAmplitude = measured.startAmplitude;
    outcome.endAmplitude = measured.endAmplitude;
    outcome.pitchAnalysis = measured.pitchAnalysis;

    if (const std::optional<FileStamp> after = stampOf(input.path); before && after && *before == *after) {
        CachedAnalysis entry;
        entry.filePath = input.path;
        entry.modificationDate = before->date();
        entry.fileSize = qint64(before->size);
        entry.sampleRate = outcome.sampleRate;
        entry.bitDepth = outcome.bitDepth;
        entry.channelCount = outcome.channelCount;
        entry.duration = outcome.duration;
        for (const CuePoint& cue : outcome.cuePoints)
            entry.cuePoints.append(CachedAnalysis::CachedCuePoint::from(cue));
        entry.startAmplitude = outcome.startAmplitude;
        entry.endAmplitude = outcome.endAmplitude;
        entry.pitchAnalysis = outcome.pitchAnalysis;
        // An entry left for this path no longer describes the file (it would have been served).
        if (cache_->remove(input.path) && fileChanged_)
            fileChanged_(input.path);
        cache_->store(entry);
    }
    if (outcome.pitchAnalysis && outcome.pitchAnalysis->note && pitchIndex_)
        pitchIndex_(pitchClass(*outcome.pitchAnalysis->note), input.path);
    return outcome;
}

AudioAnalyzer::Outcome AudioAnalyzer::analyzeRawFile(const SampleInput& input, const CollectionSpec& spec)
{
    Outcome outcome;
    if (!input.fileSize) {
        outcome.kind = Outcome::Kind::missing;
        outcome.validation = SampleValidation({ValidationIssue::fileNotFound()});
        return outcome;
    }
    const double duration = static_cast<double>(*input.fileSize / 2) / 44100.0;
    outcome.kind = Outcome::Kind::raw;
    outcome.sampleRate = 44100.0;
    outcome.channelCount = 1;
    outcome.duration = duration;
    outcome.bitDepth = 16;
    outcome.validation = SampleValidation(validate(spec, input.path, input.libraryPath,
                                                   QStringLiteral("raw"), 16, 1, 44100.0, duration,
                                                   std::nullopt, std::nullopt));
    // The duration came from a size read earlier: stored only while the file still has it.
    if (const std::optional<FileStamp> stamp = stampOf(input.path); stamp && stamp->size == *input.fileSize) {
        CachedAnalysis entry;
        entry.filePath = input.path;
        entry.modificationDate = stamp->date();
        entry.fileSize = qint64(stamp->size);
        entry.sampleRate = 44100.0;
        entry.bitDepth = 16;
        entry.channelCount = 1;
        entry.duration = duration;
        cache_->store(entry);
    }
    return outcome;
}

AudioAnalyzer::CachedBatch AudioAnalyzer::cachedUpdates(const QList<SampleInfo>& infos,
                                                        const CollectionSpec& spec, int firstIndex)
{
    return cachedUpdates(std::span<const SampleInfo>(infos.constData(), size_t(infos.size())), spec, firstIndex);
}

AudioAnalyzer::CachedBatch AudioAnalyzer::cachedUpdates(std::span<const SampleInfo> infos,
                                                        const CollectionSpec& spec, int firstIndex)
{
    // Files the caller had no date for are looked at here, before the cache is held.
    std::vector<std::optional<FileState>> looked;
    for (size_t i = 0; i < infos.size(); ++i) {
        if (infos[i].file)
            continue;
        if (looked.empty())
            looked.resize(infos.size());
        looked[i] = FileState::of(infos[i].path);
    }

    CachedBatch batch;
    batch.updates.reserve(qsizetype(infos.size()));
    batch.pitchNotes.reserve(qsizetype(infos.size()));
    // Built from each entry in place: an entry is read once, never copied whole.
    // The paths are read where they are: copying a large library's paths into a list touches
    // every one of them once more, and by then they are far out of the core's cache.
    const auto pathAt = [&infos](qsizetype i) -> const QString& { return infos[size_t(i)].path; };
    cache_->visitCachedAnalyses(qsizetype(infos.size()), pathAt, [&](qsizetype i, const CachedAnalysis& entry) {
        const SampleInfo& info = infos[size_t(i)];
        const std::optional<FileState>& file = info.file ? info.file : looked[size_t(i)];
        // A file changed since its measurement is measured again, pitch included.
        if (!file || !entry.describes(file->modifiedMs, file->size))
            return;
        if (entry.pitchAnalysis && entry.pitchAnalysis->note)
            batch.pitchNotes.append({pitchClass(*entry.pitchAnalysis->note), info.path});
        if (!entry.isComplete())
            return;
        CachedUpdate& update = batch.updates.emplace_back();
        update.sampleIndex = firstIndex + static_cast<int>(i);
        update.sampleRate = entry.sampleRate;
        update.channelCount = entry.channelCount;
        update.duration = entry.duration;
        update.bitDepth = entry.bitDepth;
        update.issues = validate(spec, info.path, info.libraryPath, info.fileExtension,
                                 entry.bitDepth, entry.channelCount, entry.sampleRate,
                                 entry.duration, entry.startAmplitude, entry.endAmplitude);
        if (!entry.cuePoints.isEmpty()) {
            update.cuePoints.reserve(entry.cuePoints.size());
            for (const auto& cue : entry.cuePoints)
                update.cuePoints.append(cue.toCuePoint());
        }
        update.startAmplitude = entry.startAmplitude;
        update.endAmplitude = entry.endAmplitude;
        update.pitchAnalysis = entry.pitchAnalysis;
    });
    return batch;
}

void AudioAnalyzer::publish(Sample& sample, const Outcome& outcome)
{
    // Its library gathers the fields set one after another into one change of the sample.
    switch (outcome.kind) {
    case Outcome::Kind::measured:
        sample.setSampleRate(outcome.sampleRate);
        sample.setChannelCount(outcome.channelCount);
        sample.setDuration(outcome.duration);
        sample.setBitDepth(outcome.bitDepth);
        sample.setValidation(outcome.validation);
        sample.setCuePoints(outcome.cuePoints);
        sample.setStartAmplitude(outcome.startAmplitude);
        sample.setEndAmplitude(outcome.endAmplitude);
        sample.setPitchAnalysis(outcome.pitchAnalysis);
        break;
    case Outcome::Kind::raw:
        sample.setSampleRate(outcome.sampleRate);
        sample.setChannelCount(outcome.channelCount);
        sample.setDuration(outcome.duration);
        sample.setBitDepth(outcome.bitDepth);
        sample.setValidation(outcome.validation);
        break;
    case Outcome::Kind::unreadable:
    case Outcome::Kind::missing:
        sample.setValidation(outcome.validation);
        break;
    }
    sample.setIsAnalyzed(true);
}

void AudioAnalyzer::publish(Sample& sample, CachedUpdate&& update)
{
    sample.setSampleRate(update.sampleRate);
    sample.setChannelCount(update.channelCount);
    sample.setDuration(update.duration);
    sample.setBitDepth(update.bitDepth);
    sample.setValidation(SampleValidation(std::move(update.issues)));
    sample.setCuePoints(update.cuePoints);
    sample.setStartAmplitude(update.startAmplitude);
    sample.setEndAmplitude(update.endAmplitude);
    sample.setPitchAnalysis(update.pitchAnalysis);
    sample.setIsAnalyzed(true);
}

QCoro::Task<> AudioAnalyzer::analyze(SamplePtr sample, CollectionType collectionType)
{
    const SampleInput input = SampleInput::of(*sample);
    const CollectionSpec* spec = &collectionType.spec();
    // Named futures and tasks throughout: this compiler destroys temporaries with captures
    // inside a co_await expression twice.
    QFuture<Outcome> measuring =
        QtConcurrent::run(&pool(), [this, input, spec] { return measure(input, *spec); });
    const Outcome outcome = co_await measuring;
    publish(*sample, outcome);
}

QCoro::Task<> AudioAnalyzer::batchWorker(AudioAnalyzer* analyzer, std::shared_ptr<BatchState> state)
{
    // Every worker takes the next sample as soon as its previous one is done: a sliding window
    // in list order. The shared state is only touched on the main thread.
    while (state->next < state->samples.size()) {
        const int index = state->next++;
        QCoro::Task<> analysis = analyzer->analyze(state->samples.at(index), state->collectionType);
        co_await analysis;
        ++state->finished;
        if (state->progress)
            state->progress(state->finished, static_cast<int>(state->samples.size()));
    }
}

QCoro::Task<> AudioAnalyzer::analyzeBatch(QList<SamplePtr> samples, CollectionType collectionType,
                                          int maxConcurrent, Progress progress)
{
    const int total = static_cast<int>(samples.size());
    if (total == 0 || maxConcurrent <= 0)
        co_return;
    auto state = std::make_shared<BatchState>(
        BatchState{std::move(samples), collectionType, std::move(progress)});
    std::vector<QCoro::Task<>> workers;
    const int count = std::min(total, maxConcurrent);
    workers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        workers.push_back(batchWorker(this, state));
    for (auto& worker : workers)
        co_await worker;
}

QCoro::Task<> AudioAnalyzer::applyCachedAnalyses(QList<SamplePtr> samples,
                                                 CollectionType collectionType)
{
    LookupInfos infos = lookUpInfos(samples.size());
    for (const SamplePtr& sample : samples)
        infos.append(sample->url(), sample->fileExtension(), sample->libraryURL(), std::nullopt);
    QCoro::Task<> applying = applyCachedLookup(std::move(samples), lookUpCached(std::move(infos), collectionType));
    co_await applying;
}

AudioAnalyzer::LookupInfos::LookupInfos(qsizetype count, int slices)
{
    slices = std::max(slices, 1);
    slices_.resize(size_t(slices));
    for (int k = 0; k < slices; ++k) {
        Slice& slice = slices_[size_t(k)];
        slice.size = count * (k + 1) / slices - count * k / slices;
        slice.infos.reserve(slice.size);
    }
}

const QString& AudioAnalyzer::LookupInfos::ownText(Slice& slice, const QString& text)
{
    constexpr size_t mostOwnTexts = 8;
    // Literals (the known extensions) are shared without a count.
    if (text.isEmpty() || !text.data_ptr().isMutable())
        return text;
    for (const auto& [from, own] : slice.ownTexts)
        if (from == text.constData() && own == text)
            return own;
    if (slice.ownTexts.size() >= mostOwnTexts)
        return text;
    return slice.ownTexts.emplace_back(text.constData(), QString(text.constData(), text.size())).second;
}

void AudioAnalyzer::LookupInfos::append(const QString& path, const QString& fileExtension,
                                        const std::optional<QString>& libraryPath,
                                        const std::optional<FileState>& file)
{
    // More infos than announced go to the last slice.
    while (filling_ + 1 < slices_.size() && slices_[filling_].infos.size() >= slices_[filling_].size)
        ++filling_;
    Slice& slice = slices_[filling_];
    slice.infos.append({path, ownText(slice, fileExtension),
                        libraryPath ? std::optional(ownText(slice, *libraryPath)) : std::nullopt, file});
}

AudioAnalyzer::LookupInfos AudioAnalyzer::lookUpInfos(qsizetype count)
{
    // A large library is looked up and validated in a few slices side by side, no more than the
    // cores this process may run on: each slice is a thread of its own, whose first allocations
    // take fresh pages of a heap of its own, which costs more than a slice waiting for a core.
    const int cores = std::min(pool_.maxThreadCount(), QThread::idealThreadCount());
    return LookupInfos(count, count < 4096 ? 1 : std::clamp(cores, 1, 4));
}

AudioAnalyzer::CachedLookup AudioAnalyzer::lookUpCached(LookupInfos infos, CollectionType collectionType)
{
    // The results are published, and the pitch notes joined, in the library's order.
    CachedLookup lookup;
    qsizetype from = 0;
    for (LookupInfos::Slice& slice : infos.slices_) {
        const qsizetype count = slice.infos.size();
        lookup.parts.append(QtConcurrent::run(&pool(), [this, collectionType, from, slice = std::move(slice)]() mutable {
            CachedBatch batch = cachedUpdates(slice.infos, collectionType.spec(), int(from));
            // Let go of here, not with the task: the pool frees a finished task only some time
            // after its result is out, by when this part has left the core's cache.
            FetchAhead::releaseList(slice.infos, [](const SampleInfo& info) -> const QString& { return info.path; });
            slice = {};
            return batch;
        }));
        from += count;
    }
    return lookup;
}

QCoro::Task<> AudioAnalyzer::applyCachedLookup(QList<SamplePtr> samples, CachedLookup cachedLookup)
{
    QList<CachedBatch> parts;
    parts.reserve(cachedLookup.parts.size());
    qsizetype noteCount = 0;
    for (QFuture<CachedBatch>& lookup : cachedLookup.parts) {
        CachedBatch part = co_await lookup;
        // Out of the future's store: the pool and the watcher let go of it only some time later.
        std::ignore = lookup.takeResult();
        noteCount += part.pitchNotes.size();
        parts.append(std::move(part));
    }
    QList<std::pair<QString, QString>> pitchNotes;
    pitchNotes.reserve(noteCount);
    // Moved, not copied: a copy would touch both texts of every note once more.
    for (CachedBatch& part : parts)
        pitchNotes.append(std::move(part.pitchNotes));

    // The pitch index takes its notes on another thread while the samples are published.
    QFuture<void> indexing;
    if (!pitchNotes.isEmpty() && (pitchIndex_ || pitchIndexBatch_)) {
        // Emptied once handed over, before the task reports: the pool frees the task later.
        auto notes = std::make_shared<QList<std::pair<QString, QString>>>(std::move(pitchNotes));
        indexing = QtConcurrent::run(&pool(), [this, notes] {
            if (pitchIndexBatch_)
                pitchIndexBatch_(*notes);
            else
                for (const auto& [pitchClass, path] : std::as_const(*notes))
                    pitchIndex_(pitchClass, path);
            FetchAhead::releaseList(*notes, [](const std::pair<QString, QString>& note) -> const QString& {
                return note.second;
            });
        });
    }
    {
        // The library's results at once: its counts are made afresh rather than for each sample.
        qsizetype updates = 0;
        for (const CachedBatch& part : parts)
            updates += part.updates.size();
        if (updates > 0 && !samples.isEmpty())
            if (const TreeChangeSink* sink = samples.constFirst()->changeSink())
                sink->manyChanges(updates);
        // Moved into the samples: letting go of the lists afterwards would touch each once more.
        for (CachedBatch& part : parts)
            for (CachedUpdate& update : part.updates)
                publish(*samples.at(update.sampleIndex), std::move(update));
    }
    co_await indexing;
}
