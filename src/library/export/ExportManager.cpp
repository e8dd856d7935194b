/*
 * Writes a list of samples into one destination folder and records what became of them; separate
 * checks describe what a card already holds. exportSamples prepares the folder, tests the file
 * limit, then hands the samples to SampleTransfer::run together with an ExportSteps, which picks
 * the method and the name for a sample and files its outcome. ExportSteps fills the ExportResult
 * that lives in the coroutine and keeps the full-card error that fails the remaining samples.
 * Progress goes back through the manager's observable properties, and the file system is flushed
 * before the export is called complete.
 */
#include "library/export/ExportManager.h"

#include "library/transfer/SampleTransfer.h"
#include "model/rules/CollectionRules.h"
#include "model/templates/PresetManager.h"
#include "platform/BackgroundPool.h"
#include "platform/FileOperations.h"
#include "platform/FolderListing.h"
#include "platform/Observable.h"

#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>

namespace {

// A dangling link still occupies the name.
bool itemExists(const QString& path) { return FileOperations::exists(path); }

QString childPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

} // namespace


ExportManager::ExportManager(QObject* parent) : QObject(parent) {}

void ExportManager::setIsExporting(bool value)
{
    setObservable(this, isExporting_, value, &ExportManager::isExportingChanged);
}

void ExportManager::setExportProgress(double value)
{
    setObservable(this, exportProgress_, value, &ExportManager::exportProgressChanged);
}

void ExportManager::setExportStatus(const QString& value)
{
    setObservable(this, exportStatus_, value, &ExportManager::exportStatusChanged);
}

void ExportManager::setCurrentSample(const QString& value)
{
    setObservable(this, currentSample_, value, &ExportManager::currentSampleChanged);
}

void ExportManager::reportProgress(int index, int total, const QString& sampleName)
{
    // index counts from 0: the third of 4 samples shows 0.5 and "Exporting 3 of 4". The value 1.0
    // is set by exportSamples at the end.
    setExportProgress(double(index) / double(total));
    setCurrentSample(sampleName);
    setExportStatus(QStringLiteral("Exporting %1 of %2").arg(index + 1).arg(total));
}

// Exporting: the module's names or the sample's own made safe for a card, and a full card fails
// what is left without trying it.
class ExportSteps : public TransferSteps {
public:
    ExportSteps(ExportManager& manager, const ExportManager::ExportConfig& config, const QString& folder,
                const ConversionTarget& target, ExportResult& result)
        : manager_(&manager), config_(config), folder_(folder), target_(target), result_(result)
    {
    }

    bool begin(int index, int total, const SamplePtr& sample) override
    {
        // The manager may be destroyed while the transfer is under way; the result is still filled
        // in then.
        if (manager_)
            manager_->reportProgress(index, total, sample->name());
        // Once the card is full, a sample is recorded here with the same error as the one that met
        // the full card, and false keeps it from being tried.
        if (full_)
            result_.failed.append({sample, *full_});
        return !full_;
    }

    // Chooses from the sample's validation: no errors means a plain copy, a single error that
    // conversion cannot fix means refusal, and fixable errors alone mean conversion if the
    // configuration allows it. A sample that was not validated is refused.
    TransferMethod method(const Sample& sample) override
    {
        const auto& validation = sample.validation();
        if (!validation)
            return TransferMethod::refuse;
        const auto errors = validation->errors();
        if (errors.isEmpty())
            return TransferMethod::copy;
        for (const auto& issue : errors) {
            if (!issue.isFixableByConversion())
                return TransferMethod::refuse;
        }
        return config_.convertIfNeeded ? TransferMethod::convert : TransferMethod::refuse;
    }

    QString destination(int index, const Sample& sample, TransferMethod method) override
    {
        // outputName counts positions from 1. A plain copy may keep the sample's own extension, so
        // the method has to be known before the name.
        return childPath(folder_, ExportManager::outputName(index + 1, sample, config_, method == TransferMethod::copy));
    }

    // Files the sample under exported, skipped or failed. The failure is read after the switch,
    // which the failed kind alone gets past, so it must be set for that kind.
    void finish(const SamplePtr& sample, const TransferOutcome& outcome) override
    {
        using Kind = TransferOutcome::Kind;
        switch (outcome.kind) {
        case Kind::written:
            result_.exported.append({sample, outcome.destination, outcome.converted});
            return;
        case Kind::alreadyThere:
            result_.skipped.append({sample, SkipReason::alreadyExists});
            return;
        case Kind::folderInTheWay:
            // A folder already has the file's name. The text for EISDIR is supplied here because
            // the outcome's failure is not read for this kind.
            result_.failed.append({sample, ExportError::fileOperation(QStringLiteral("Cannot overwrite"),
                                                                      outcome.destination, FileError(EISDIR).text())});
            return;
        case Kind::refused:
            result_.skipped.append({sample, SkipReason::notConvertible});
            return;
        case Kind::failed:
            break;
        }
        // A plain file error comes from copying; otherwise the failure is a nested variant from
        // the conversion, holding an audio file error or a conversion error.
        if (const auto* copyFailure = std::get_if<FileError>(&*outcome.failure)) {
            if (copyFailure->isOutOfSpace())
                return failForSpace(sample);
            result_.failed.append({sample, ExportError::fileOperation(QStringLiteral("Copy failed for"),
                                                                      outcome.destination, copyFailure->text())});
            return;
        }
        const ConversionFailure& failure = std::get<ConversionFailure>(*outcome.failure);
        if (const auto* fileError = std::get_if<AudioFileError>(&failure)) {
            // Errors from reading the source say nothing about the card, so free space is
            // considered just for failures to create or write the output.
            const bool writing = fileError->code() == AudioFileError::Code::writeFailed
                              || fileError->code() == AudioFileError::Code::createFailed;
            if (writing && looksOutOfSpace(*fileError, convertedSize(*sample)))
                return failForSpace(sample);
            result_.failed.append({sample, *fileError});
        } else {
            result_.failed.append({sample, std::get<ConversionError>(failure)});
        }
    }

private:
    void failForSpace(const SamplePtr& sample)
    {
        // begin tests full_ for the samples that follow, so setting it here is what stops further
        // attempts.
        full_ = ExportError::outOfSpace(folder_);
        result_.failed.append({sample, *full_});
    }

    // Bytes the converted file will take, when the sample's length is known.
    std::optional<qint64> convertedSize(const Sample& sample) const
    {
        if (!sample.duration())
            return std::nullopt;
        double seconds = *sample.duration();
        // A long sample is cut to the target's maximum when truncation is on, so the estimate must
        // use the shorter length.
        if (config_.truncateLongSamples && target_.maxDuration)
            seconds = std::min(seconds, *target_.maxDuration);
        const int bytesPerSample = target_.isFloat ? 4 : std::max(1, target_.bitDepth / 8);
        // Frames times channels times bytes per sample: 2 seconds at 48000 Hz, stereo, 16 bit is
        // 96000 * 2 * 2 = 384000 bytes. The file's header is not counted.
        return qint64(seconds * target_.sampleRate) * target_.channels * bytesPerSample;
    }

    // A write that failed because the destination is full, as far as can be told afterwards:
    // the failed file is gone again, so the free space is compared with what it needed.
    bool looksOutOfSpace(const AudioFileError& error, std::optional<qint64> needed) const
    {
        // The system's own error code settles the matter; the free space is a fallback for errors
        // without a telling code.
        if (error.systemError() && error.systemError()->isOutOfSpace())
            return true;
        if (!needed)
            return false;
        // With an unknown length or an invalid volume the answer is no, and the sample keeps its
        // own error instead of failing the rest.
        QStorageInfo storage(folder_);
        storage.refresh();
        return storage.isValid() && storage.bytesAvailable() < *needed;
    }

    QPointer<ExportManager> manager_;
    // A reference, like result_: both objects must outlive the steps. In exportSamples they live
    // in the same coroutine frame.
    const ExportManager::ExportConfig& config_;
    QString folder_;
    ConversionTarget target_;
    ExportResult& result_;
    // Empty until a write fails for lack of space, then never cleared for the rest of the export.
    std::optional<ExportError> full_;
};

std::optional<int> ExportManager::countAudioFiles(const QString& folder, QString* error)
{
    QStringList names;
    // A FileResult that tests true holds an error, so this branch is the failure.
    if (const FileResult failed = FolderListing::names(folder, names)) {
        if (error)
            *error = failed->text();
        return std::nullopt;
    }
    int count = 0;
    for (const auto& name : names) {
        if (QFileInfo(name).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

std::optional<int> ExportManager::fileLimit(const CollectionType& type, const ExportDestination& destination)
{
    // Custom presets are dealt with first, because the built-in module below is dereferenced
    // without a test. A preset that is not found or has no structure sets no limit.
    if (const auto id = type.presetId()) {
        const auto preset = PresetManager::shared().preset(*id);
        if (preset && preset->structure)
            return preset->structure->filesPerFolder;
        return std::nullopt;
    }
    using Kind = ExportDestination::Kind;
    switch (type.builtInModule()->value()) {
    case BuiltInModule::multigrain:
        // The limit belongs to the module's own folders; the same collection type exported to a
        // plain folder has none.
        if (destination.kind == Kind::project || destination.kind == Kind::globalWavs)
            return 128;
        return std::nullopt;
    case BuiltInModule::morphagene:
        return 32;
    case BuiltInModule::squidSalmple:
        if (destination.kind == Kind::squidBank)
            return 8;
        return std::nullopt;
    case BuiltInModule::radioMusic:
        return 48;
    default:
        return std::nullopt;
    }
}

// Replaces one character by one, so "a/b:c" becomes "a_b_c" and the length changes only through
// the cut.
QString ExportManager::safeBaseName(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString result = name;
    for (QChar& c : result) {
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    }
    if (result.size() > 200) {
        // Never split a surrogate pair.
        const qsizetype cut = result.at(199).isHighSurrogate() ? 199 : 200;
        result.truncate(cut);
    }
    return result;
}

QString ExportManager::outputName(int position, const Sample& sample, const ExportConfig& config, bool copiedAsIs)
{
    // Module naming ignores copiedAsIs: the module's rule alone decides the name, extension
    // included.
    if (config.useModuleFilenaming)
        return config.collectionType.spec().exportFilename(position, sample.name());
    // A file copied unchanged keeps its own extension so its name tells what it holds.
    const bool ownExtension = copiedAsIs && !sample.fileExtension().isEmpty();
    // A sample "Kick/1" from an "aif" file becomes "Kick_1.aif" when copied and "Kick_1.wav" when
    // converted.
    return safeBaseName(sample.name()) + QLatin1Char('.') + (ownExtension ? sample.fileExtension() : QStringLiteral("wav"));
}

bool ExportManager::rewritesAsWav(const Sample& sample, const ExportConfig& config)
{
    // Every module names each position alike in this respect: the first stands for all.
    return SampleTransfer::namesWav(outputName(1, sample, config, true))
        && !SampleTransfer::namesWav(sample.url());
}

// The parameters are taken by value because the coroutine goes on using them after the caller's
// own objects may be gone.
QCoro::Task<ExportManager::Outcome> ExportManager::exportSamples(QList<SamplePtr> samples, QString root,
                                                                 ExportConfig config)
{
    QPointer<ExportManager> self(this);
    // isExporting drops in a separate main-thread step after the export has come back.
    struct ResetWhenDone {
        QPointer<ExportManager> manager;
        // Runs on each way out of the coroutine, the early error returns included, so isExporting
        // cannot stay set. The manager is also the timer's context object, so its destruction
        // drops the pending call.
        ~ResetWhenDone()
        {
            if (manager)
                QTimer::singleShot(0, manager.data(), [m = manager] {
                    if (m)
                        m->setIsExporting(false);
                });
        }
    } resetWhenDone{self};

    setIsExporting(true);
    setExportProgress(0);
    setExportStatus(QStringLiteral("Preparing..."));

    const QString folder = config.destination.resolve(root);
    if (const FileResult failed = FileOperations::createFolders(folder))
        co_return ExportError::fileOperation(QStringLiteral("Cannot create the folder"), folder, failed->text());

    // A folder that cannot be listed counts as holding no files.
    const int existing = countAudioFiles(folder).value_or(0);
    const int adding = int(samples.size());
    // With a limit of 32 and 30 files present, adding 2 passes and adding 3 ends the export before
    // a sample is written.
    if (const auto limit = fileLimit(config.collectionType, config.destination); limit && existing + adding > *limit)
        co_return ExportError::tooManyFiles(existing, adding, *limit);

    const TransferSettings settings{config.collectionType.spec().conversionTarget(), SampleTransfer::storedQuality(),
                                    config.truncateLongSamples, config.overwriteExisting, config.convertIfNeeded};
    ExportResult result;
    result.destination = folder;
    ExportSteps steps(*this, config, folder, settings.target, result);
    QCoro::Task<bool> transferring = SampleTransfer::run(samples, settings, converter_, steps, QPointer<QObject>(this));
    const bool complete = co_await transferring;
    // An incomplete transfer returns what was recorded so far, with neither the flush nor the
    // "Complete" status.
    if (!complete)
        co_return result;

    // Files renamed into place may still sit in memory: "Complete" must mean the card can be
    // pulled. One flush for the whole export, not one per file.
    if (!result.exported.isEmpty()) {
        const FileSystemFlush flush = fileSystemFlush_ ? fileSystemFlush_ : FileOperations::flushFileSystem;
        // The flush function and the folder are captured by value, so the worker thread does not
        // touch the manager.
        QFuture<FileResult> flushing =
            QtConcurrent::run(&BackgroundPools::fileWork(), [flush, folder] { return flush(folder); });
        const FileResult flushFailure = co_await flushing;
        // The manager may have gone during the wait, and the setters below need it.
        if (!self)
            co_return result;
        // A failed flush replaces the whole result with an error, as files already renamed into
        // place may not have reached the card.
        if (flushFailure)
            co_return ExportError::fileOperation(QStringLiteral("Cannot finish writing to"), folder,
                                                 flushFailure->text());
    }

    // reportProgress stops short of the end: with 4 samples its last value is 0.75.
    setExportProgress(1.0);
    setExportStatus(QStringLiteral("Complete"));
    setCurrentSample(QString());
    co_return result;
}

// Fills info alone; isValid and issues keep their defaults. A custom preset has no built-in module
// and gets a single general line.
SDCardValidation ExportManager::validateSDCard(const QString& root, const CollectionType& type) const
{
    SDCardValidation validation;
    const auto module = type.builtInModule();
    if (!module) {
        validation.info.append(QStringLiteral("Custom preset folder validation"));
        return validation;
    }
    switch (module->value()) {
    case BuiltInModule::multigrain:
        validateMultigrainCard(root, validation.info);
        break;
    case BuiltInModule::morphagene:
        validateMorphageneCard(root, validation.info);
        break;
    case BuiltInModule::squidSalmple:
        validateSquidSalmpleCard(root, validation.info);
        break;
    default:
        validation.info.append(QStringLiteral("Generic folder validation"));
        break;
    }
    return validation;
}

void ExportManager::validateMultigrainCard(const QString& root, QStringList& info) const
{
    const QString wavs = childPath(root, QStringLiteral("Wavs"));
    if (itemExists(wavs)) {
        // A folder that exists but cannot be listed adds no line, so a missing count is not shown
        // as 0.
        if (const auto count = countAudioFiles(wavs))
            info.append(QStringLiteral("Global Wavs: %1/128").arg(*count));
    } else {
        info.append(QStringLiteral("Global Wavs folder not found (will be created)"));
    }

    int projects = 0;
    for (int k = 1; k <= 48; ++k) {
        // The number is padded as in ExportDestination::resolve, "Project07" for 7, so the folders
        // an export creates are found here.
        if (itemExists(childPath(root, QStringLiteral("Project%1").arg(k, 2, 10, QLatin1Char('0')))))
            ++projects;
    }
    info.append(QStringLiteral("Projects found: %1").arg(projects));

    const QString recs = childPath(root, QStringLiteral("Recs"));
    if (itemExists(recs)) {
        if (const auto count = countAudioFiles(recs))
            info.append(QStringLiteral("Recordings: %1/1024").arg(*count));
    }
}

void ExportManager::validateMorphageneCard(const QString& root, QStringList& info) const
{
    QStringList names;
    if (FolderListing::names(root, names))
        return;
    int reels = 0;
    for (const auto& name : names) {
        const QString lower = name.toLower();
        // The name is lowercased first, so "MG1.WAV" counts as well as "mg1.wav".
        if (lower.startsWith(QLatin1String("mg")) && lower.endsWith(QLatin1String(".wav")))
            ++reels;
    }
    info.append(QStringLiteral("Reels found: %1/32").arg(reels));
}

void ExportManager::validateSquidSalmpleCard(const QString& root, QStringList& info) const
{
    // The same folder name that ExportDestination::resolve puts its numbered banks under.
    const QString folder = childPath(root, QStringLiteral("ALM022"));
    if (!itemExists(folder)) {
        info.append(QStringLiteral("ALM022 folder not found (will be created)"));
        return;
    }
    QStringList names;
    if (FolderListing::names(folder, names))
        return;
    // The prefix alone is tested, with case, so a file named "Bank..." counts too.
    const auto banks = std::count_if(names.begin(), names.end(),
                                     [](const QString& name) { return name.startsWith(QLatin1String("Bank")); });
    info.append(QStringLiteral("Banks found: %1/99").arg(banks));
}
