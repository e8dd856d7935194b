#include "library/export/ExportManager.h"

#include "model/rules/CollectionRules.h"
#include "model/templates/PresetManager.h"
#include "platform/FileOperations.h"
#include "platform/Observable.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Every entry directly inside folder, hidden ones included; "." and ".." left out.
std::optional<QStringList> listEntries(const QString& folder, QString* error = nullptr)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        if (error)
            *error = errnoText(errno);
        return std::nullopt;
    }
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error)
            *error = errnoText(readError);
        return std::nullopt;
    }
    return names;
}

// A dangling link still occupies the name.
bool itemExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString child(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

enum class Plan { copy, convert, notConvertible };

Plan planFor(const Sample& sample, bool convertIfNeeded)
{
    const auto& validation = sample.validation();
    if (!validation)
        return Plan::notConvertible;
    const auto errors = validation->errors();
    if (errors.isEmpty())
        return Plan::copy;
    for (const auto& issue : errors) {
        if (!issue.isFixableByConversion())
            return Plan::notConvertible;
    }
    return convertIfNeeded ? Plan::convert : Plan::notConvertible;
}

struct WriteFailure {
    QString detail;
    bool noSpace = false;
};

// Copies byte for byte into a temporary file beside destination and renames it over
// destination only when complete: an existing file is never lost to a failed copy, and a
// failed copy leaves nothing behind.
std::optional<WriteFailure> copyReplacing(const QString& source, const QString& destination)
{
    const auto detail = FileOperations::copyFile(source, destination, FileOperations::Existing::replace);
    if (!detail)
        return std::nullopt;
    return WriteFailure{*detail, *detail == errnoText(ENOSPC) || *detail == errnoText(EDQUOT)};
}

// Bytes the converted file will take, when the sample's length is known.
std::optional<qint64> convertedSize(const Sample& sample, const ConversionTarget& target, bool truncate)
{
    if (!sample.duration())
        return std::nullopt;
    double seconds = *sample.duration();
    if (truncate && target.maxDuration)
        seconds = std::min(seconds, *target.maxDuration);
    const int bytesPerSample = target.isFloat ? 4 : std::max(1, target.bitDepth / 8);
    return qint64(seconds * target.sampleRate) * target.channels * bytesPerSample;
}

// A write that failed because the destination is full, as far as can be told afterwards: the
// failed file is gone again, so the free space is compared with what it needed.
bool looksOutOfSpace(const QString& folder, const QString& detail, std::optional<qint64> needed)
{
    if (detail.contains(errnoText(ENOSPC)) || detail.contains(errnoText(EDQUOT)))
        return true;
    if (!needed)
        return false;
    QStorageInfo storage(folder);
    storage.refresh();
    return storage.isValid() && storage.bytesAvailable() < *needed;
}

ConversionQuality storedConversionQuality()
{
    return conversionQualityFromString(Preferences::value(Preferences::conversionQuality))
        .value_or(ConversionQuality::fast);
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

std::optional<int> ExportManager::countAudioFiles(const QString& folder, QString* error)
{
    const auto names = listEntries(folder, error);
    if (!names)
        return std::nullopt;
    int count = 0;
    for (const auto& name : *names) {
        if (QFileInfo(name).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

std::optional<int> ExportManager::fileLimit(const CollectionType& type, const ExportDestination& destination)
{
    if (const auto id = type.presetId()) {
        const auto preset = PresetManager::shared().preset(*id);
        if (preset && preset->structure)
            return preset->structure->filesPerFolder;
        return std::nullopt;
    }
    using Kind = ExportDestination::Kind;
    switch (type.builtInModule()->value()) {
    case BuiltInModule::multigrain:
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

QCoro::Task<ExportManager::Outcome> ExportManager::exportSamples(QList<SamplePtr> samples, QString root,
                                                                 ExportConfig config)
{
    QPointer<ExportManager> self(this);
    // isExporting drops in a separate main-thread step after the export has come back.
    struct ResetWhenDone {
        QPointer<ExportManager> manager;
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
    {
        std::error_code error;
        const std::filesystem::path path(QFile::encodeName(folder).toStdString());
        std::filesystem::create_directories(path, error);
        if (!error && !std::filesystem::is_directory(path, error) && !error)
            error = std::make_error_code(std::errc::not_a_directory);
        if (error)
            co_return ExportError::fileOperation(QStringLiteral("Cannot create the folder"), folder,
                                                 QString::fromStdString(error.message()));
    }

    const int existing = countAudioFiles(folder).value_or(0);
    const int adding = int(samples.size());
    if (const auto limit = fileLimit(config.collectionType, config.destination); limit && existing + adding > *limit)
        co_return ExportError::tooManyFiles(existing, adding, *limit);

    const ConversionTarget target = config.collectionType.spec().conversionTarget();
    const ConversionQuality quality = storedConversionQuality();
    const std::shared_ptr<AudioConverter> converter = converter_;

    ExportResult result;
    result.destination = folder;
    std::optional<ExportError> full;
    const int n = int(samples.size());
    for (int i = 0; i < n; ++i) {
        const SamplePtr& sample = samples[i];
        setExportProgress(double(i) / double(n));
        setCurrentSample(sample->name());
        setExportStatus(QStringLiteral("Exporting %1 of %2").arg(i + 1).arg(n));

        if (full) {
            result.failed.append({sample, *full});
            continue;
        }

        const Plan plan = planFor(*sample, config.convertIfNeeded);
        QString name;
        if (config.useModuleFilenaming) {
            name = config.collectionType.spec().exportFilename(i + 1, sample->name());
        } else {
            // A file copied unchanged keeps its own extension so its name tells what it holds.
            const bool ownExtension = plan == Plan::copy && !sample->fileExtension().isEmpty();
            name = safeBaseName(sample->name()) + QLatin1Char('.')
                 + (ownExtension ? sample->fileExtension() : QStringLiteral("wav"));
        }
        const QString output = child(folder, name);

        if (itemExists(output)) {
            const QString sourceCanonical = QFileInfo(sample->url()).canonicalFilePath();
            const bool isSource = !sourceCanonical.isEmpty()
                               && sourceCanonical == QFileInfo(output).canonicalFilePath();
            if (!config.overwriteExisting || isSource) {
                result.skipped.append({sample, SkipReason::alreadyExists});
                continue;
            }
            // A file is replaced only once its successor is complete; a folder in the way has
            // to go first, and only when empty.
            const QFileInfo info(output);
            if (info.isDir() && !info.isSymLink()
                && ::rmdir(QFile::encodeName(output).constData()) != 0)
                co_return ExportError::fileOperation(QStringLiteral("Cannot remove"), output, errnoText(errno));
        }

        if (plan == Plan::notConvertible) {
            result.skipped.append({sample, SkipReason::notConvertible});
            continue;
        }

        if (plan == Plan::copy) {
            const QString source = sample->url();
            // Kept out of the co_await expression: GCC 12 mishandles temporaries there.
            QFuture<std::optional<WriteFailure>> copying =
                QtConcurrent::run([source, output] { return copyReplacing(source, output); });
            const std::optional<WriteFailure> failure = co_await copying;
            if (!self)
                co_return result;
            if (!failure) {
                result.exported.append({sample, output, false});
            } else if (failure->noSpace) {
                full = ExportError::outOfSpace(folder);
                result.failed.append({sample, *full});
            } else {
                result.failed.append(
                    {sample, ExportError::fileOperation(QStringLiteral("Copy failed for"), output, failure->detail)});
            }
            continue;
        }

        const QString source = sample->url();
        const bool truncate = config.truncateLongSamples;
        QFuture<std::pair<bool, ConversionFailure>> converting =
            QtConcurrent::run([converter, source, output, target, truncate, quality] {
                ConversionFailure failure = ConversionError::conversionFailed();
                const bool ok = converter->convert(source, output, target, truncate, quality, &failure).has_value();
                return std::make_pair(ok, failure);
            });
        const std::pair<bool, ConversionFailure> converted = co_await converting;
        if (!self)
            co_return result;
        if (converted.first) {
            result.exported.append({sample, output, true});
            continue;
        }
        const ConversionFailure& failure = converted.second;
        if (const auto* fileError = std::get_if<AudioFileError>(&failure)) {
            const bool writing = fileError->code() == AudioFileError::Code::writeFailed
                              || fileError->code() == AudioFileError::Code::createFailed;
            if (writing && looksOutOfSpace(folder, fileError->description(), convertedSize(*sample, target, truncate))) {
                full = ExportError::outOfSpace(folder);
                result.failed.append({sample, *full});
                continue;
            }
            result.failed.append({sample, *fileError});
        } else {
            result.failed.append({sample, std::get<ConversionError>(failure)});
        }
    }

    // Files renamed into place may still sit in memory: "Complete" must mean the card can be
    // pulled. One flush for the whole export, not one per file.
    if (!result.exported.isEmpty()) {
        const FileSystemFlush flush = fileSystemFlush_ ? fileSystemFlush_ : FileOperations::flushFileSystem;
        QFuture<std::optional<QString>> flushing = QtConcurrent::run([flush, folder] { return flush(folder); });
        const std::optional<QString> flushFailure = co_await flushing;
        if (!self)
            co_return result;
        if (flushFailure)
            co_return ExportError::fileOperation(QStringLiteral("Cannot finish writing to"), folder,
                                                 *flushFailure);
    }

    setExportProgress(1.0);
    setExportStatus(QStringLiteral("Complete"));
    setCurrentSample(QString());
    co_return result;
}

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
    const QString wavs = child(root, QStringLiteral("Wavs"));
    if (itemExists(wavs)) {
        if (const auto count = countAudioFiles(wavs))
            info.append(QStringLiteral("Global Wavs: %1/128").arg(*count));
    } else {
        info.append(QStringLiteral("Global Wavs folder not found (will be created)"));
    }

    int projects = 0;
    for (int k = 1; k <= 48; ++k) {
        if (itemExists(child(root, QStringLiteral("Project%1").arg(k, 2, 10, QLatin1Char('0')))))
            ++projects;
    }
    info.append(QStringLiteral("Projects found: %1").arg(projects));

    const QString recs = child(root, QStringLiteral("Recs"));
    if (itemExists(recs)) {
        if (const auto count = countAudioFiles(recs))
            info.append(QStringLiteral("Recordings: %1/1024").arg(*count));
    }
}

void ExportManager::validateMorphageneCard(const QString& root, QStringList& info) const
{
    const auto names = listEntries(root);
    if (!names)
        return;
    int reels = 0;
    for (const auto& name : *names) {
        const QString lower = name.toLower();
        if (lower.startsWith(QLatin1String("mg")) && lower.endsWith(QLatin1String(".wav")))
            ++reels;
    }
    info.append(QStringLiteral("Reels found: %1/32").arg(reels));
}

void ExportManager::validateSquidSalmpleCard(const QString& root, QStringList& info) const
{
    const QString folder = child(root, QStringLiteral("ALM022"));
    if (!itemExists(folder)) {
        info.append(QStringLiteral("ALM022 folder not found (will be created)"));
        return;
    }
    const auto names = listEntries(folder);
    if (!names)
        return;
    const auto banks = std::count_if(names->begin(), names->end(),
                                     [](const QString& name) { return name.startsWith(QLatin1String("Bank")); });
    info.append(QStringLiteral("Banks found: %1/99").arg(banks));
}
