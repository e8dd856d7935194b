/*
 * Copies samples into a collection's folder, converting those that do not fit the collection's
 * spec, and rescans the collection afterwards. SampleTransfer drives the run and asks CopySteps
 * how to treat a sample, where it goes and how to record the outcome. CopySteps writes into the
 * CopyResult that the coroutine returns, so a sample that fails ends up as an entry there and not
 * as an error of the whole call.
 */
#include "library/manager/LibraryManager.h"

#include "library/transfer/SampleTransfer.h"
#include "model/metadata/MetadataStore.h"
#include "model/rules/CollectionRules.h"
#include "platform/FileOperations.h"
#include "platform/LibraryAccess.h"
#include "platform/PathNames.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <cerrno>

namespace {

// The first flagged library in list order wins; without one there is no value and the copy opens
// no access for a source library.
std::optional<QString> firstSampleLibraryURL(const QList<SampleLibraryPtr>& libraries)
{
    for (const auto& library : libraries)
        if (library->isMasterLibrary())
            return library->url();
    return std::nullopt;
}

// Depth first, a folder before its subfolders. A folder without a child list still contributes its
// own path.
void collectFolderURLs(const QList<FileSystemItemPtr>& items, QList<QString>& urls)
{
    for (const auto& item : items) {
        if (!item->isFolder())
            continue;
        urls.append(item->url());
        if (item->children())
            collectFolderURLs(*item->children(), urls);
    }
}

// Copying into a collection: a sample keeps its name, and the container too when copied as it is.
class CopySteps : public TransferSteps {
public:
    // The config, spec and result are kept by reference and must outlive this object; the progress
    // callback is its own copy.
    CopySteps(const CopyConfig& config, const CollectionSpec& spec, LibraryManager::CopyProgress progress,
              CopyResult& result)
        : config_(config), spec_(spec), progress_(std::move(progress)), result_(result)
    {
    }

    bool begin(int index, int total, const SamplePtr&) override
    {
        // The callback is optional, and calling an empty std::function throws.
        if (progress_)
            progress_(index, total);
        return true;
    }

    TransferMethod method(const Sample& sample) override
    {
        if (!LibraryManager::needsConversion(sample, spec_))
            return TransferMethod::copy;
        // A refused sample reaches finish as Kind::refused and is listed as skipped, not as
        // failed.
        return config_.convertIfNeeded ? TransferMethod::convert : TransferMethod::refuse;
    }

    QString destination(int, const Sample& sample, TransferMethod method) override
    {
        // Converted output is WAV; a byte copy keeps its own container and so its extension.
        const QString suffix =
            method == TransferMethod::copy ? PathNames::extension(sample.url()).toString() : QStringLiteral("wav");
        // A sample named Kick from an .aif file becomes Kick.aif when copied and Kick.wav when
        // converted; a copied file without an extension gets no trailing dot.
        return QDir(config_.destinationFolder)
            .filePath(suffix.isEmpty() ? sample.name() : sample.name() + QLatin1Char('.') + suffix);
    }

    void finish(const SamplePtr& sample, const TransferOutcome& outcome) override
    {
        using Kind = TransferOutcome::Kind;
        switch (outcome.kind) {
        case Kind::written:
            result_.copied.append({sample, outcome.destination, outcome.converted});
            MetadataStore::shared().recordDerivation(sample->url(), outcome.destination);
            break;
        case Kind::alreadyThere:
            result_.skipped.append({sample, CopySkipReason::alreadyExists});
            break;
        case Kind::folderInTheWay:
            result_.failed.append({sample, QStringLiteral("Cannot overwrite existing file: ") + FileError(EISDIR).text()});
            break;
        case Kind::refused:
            result_.skipped.append({sample, CopySkipReason::incompatible});
            break;
        case Kind::failed:
            // The failure is dereferenced unchecked, so Kind::failed must come with one. Which
            // alternative it holds tells a failed byte copy from a failed conversion.
            if (const auto* copyFailure = std::get_if<FileError>(&*outcome.failure))
                result_.failed.append({sample, QStringLiteral("Copy failed: ") + copyFailure->text()});
            else
                result_.failed.append({sample, QStringLiteral("Conversion failed: ")
                                                   + describe(std::get<ConversionFailure>(*outcome.failure))});
            break;
        }
    }

private:
    const CopyConfig& config_;
    const CollectionSpec& spec_;
    LibraryManager::CopyProgress progress_;
    CopyResult& result_;
};

} // namespace

bool LibraryManager::needsConversion(const Sample& sample, const CollectionSpec& spec)
{
    // A format value that is not known cannot be compared with the spec, so the sample counts as
    // not fitting.
    if (!sample.sampleRate() || !sample.bitDepth() || !sample.channelCount())
        return true;
    // A limit the spec leaves out accepts any value: with only a rate of 48000 set, a 44100 sample
    // needs conversion whatever its bit depth.
    if (spec.sampleRate() && *sample.sampleRate() != *spec.sampleRate())
        return true;
    if (spec.bitDepth() && *sample.bitDepth() != *spec.bitDepth())
        return true;
    if (spec.channels() && *sample.channelCount() != *spec.channels())
        return true;
    // Unlike the values above, an unknown duration does not force a conversion.
    if (spec.maxDuration() && sample.duration() && *sample.duration() > *spec.maxDuration())
        return true;
    return !spec.formats().contains(sample.fileExtension());
}

QList<QString> LibraryManager::folderURLs(const SampleLibraryPtr& library) const
{
    QList<QString> urls{library->url()};
    collectFolderURLs(library->rootItems(), urls);
    // Plain character order, not the browser's: the sheet lists paths as text.
    std::sort(urls.begin(), urls.end(), [](const QString& a, const QString& b) {
        // Capitals sort before small letters, so /c/Zoo comes before /c/apple.
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return urls;
}

QCoro::Task<CopyResult> LibraryManager::copySamplesToLibrary(QList<SamplePtr> samples, CopyConfig config,
                                                             CopyProgress progress)
{
    const SampleLibraryPtr target = config.targetLibrary;
    // Taken once before the first wait, so the settings and the steps work from the same type.
    const CollectionType collectionType = target->collectionType();
    const TransferSettings settings{collectionType.spec().conversionTarget(), SampleTransfer::storedQuality(),
                                    config.truncateLongSamples, config.overwriteExisting, config.convertIfNeeded};

    // Both accesses live in the coroutine's frame and so last through the transfer and the rescan.
    std::optional<LibraryAccess> sampleLibraryAccess;
    if (const std::optional<QString> url = firstSampleLibraryURL(libraries_))
        sampleLibraryAccess.emplace(*url);
    const LibraryAccess targetAccess(target->url());

    CopyResult result;
    result.destination = config.destinationFolder;
    if (!FileOperations::exists(config.destinationFolder)) {
        if (const FileResult failed = FileOperations::createFolders(config.destinationFolder)) {
            // Without a destination no transfer is tried: each sample is reported with the same
            // error, and the collection is not rescanned.
            for (const auto& sample : samples)
                result.failed.append({sample, QStringLiteral("Cannot create destination folder: ") + failed->text()});
            co_return result;
        }
    }

    CopySteps steps(config, collectionType.spec(), progress, result);
    QCoro::Task<bool> transferring = SampleTransfer::run(samples, settings, converter_, steps, QPointer<QObject>(this));
    const bool complete = co_await transferring;
    // An incomplete run hands back what was recorded so far, without the closing progress call or
    // the rescan.
    if (!complete)
        co_return result;
    if (progress)
        progress(int(samples.size()), int(samples.size()));

    // Waiting here means the caller gets the result only after the rescan has ended.
    QCoro::Task<> scanning = scanLibrary(target, false);
    co_await scanning;
    co_return result;
}
