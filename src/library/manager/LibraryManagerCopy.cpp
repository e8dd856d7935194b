#include "library/manager/LibraryManager.h"

#include "model/metadata/MetadataStore.h"
#include "model/rules/CollectionRules.h"
#include "platform/FileOperations.h"
#include "platform/Preferences.h"
#include "platform/SecurityScopedAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>

namespace {

ConversionQuality storedConversionQuality()
{
    return conversionQualityFromString(Preferences::value(Preferences::conversionQuality))
        .value_or(ConversionQuality::fast);
}

std::optional<QString> firstSampleLibraryURL(const QList<SampleLibraryPtr>& libraries)
{
    for (const auto& library : libraries)
        if (library->isMasterLibrary())
            return library->url();
    return std::nullopt;
}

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

} // namespace

bool LibraryManager::needsConversion(const Sample& sample, const CollectionSpec& spec)
{
    if (!sample.sampleRate() || !sample.bitDepth() || !sample.channelCount())
        return true;
    if (spec.sampleRate() && *sample.sampleRate() != *spec.sampleRate())
        return true;
    if (spec.bitDepth() && *sample.bitDepth() != *spec.bitDepth())
        return true;
    if (spec.channels() && *sample.channelCount() != *spec.channels())
        return true;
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
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return urls;
}

QCoro::Task<CopyResult> LibraryManager::copySamplesToLibrary(QList<SamplePtr> samples, CopyConfig config,
                                                             CopyProgress progress)
{
    QPointer<LibraryManager> self(this);
    const SampleLibraryPtr target = config.targetLibrary;
    const CollectionType collectionType = target->collectionType();
    const CollectionSpec& spec = collectionType.spec();
    const ConversionTarget targetFormat = collectionType.spec().conversionTarget();
    const ConversionQuality quality = storedConversionQuality();

    const std::optional<QString> sampleLibraryURL = firstSampleLibraryURL(libraries_);
    const bool sampleLibraryAccess = sampleLibraryURL && SecurityScopedAccess::startAccessing(*sampleLibraryURL);
    const QString targetURL = target->url();
    const bool targetAccess = SecurityScopedAccess::startAccessing(targetURL);
    auto stopAccess = [&] {
        if (sampleLibraryAccess)
            SecurityScopedAccess::stopAccessing(*sampleLibraryURL);
        if (targetAccess)
            SecurityScopedAccess::stopAccessing(targetURL);
    };

    CopyResult result;
    result.destination = config.destinationFolder;
    if (!FileOperations::exists(config.destinationFolder)) {
        if (auto failed = FileOperations::createFolders(config.destinationFolder)) {
            for (const auto& sample : samples)
                result.failed.append({sample, QStringLiteral("Cannot create destination folder: ") + *failed});
            stopAccess();
            co_return result;
        }
    }

    const int total = int(samples.size());
    AudioConverter* converter = converter_.get();
    for (int i = 0; i < total; ++i) {
        const SamplePtr sample = samples[i];
        if (progress)
            progress(i, total);
        const std::optional<QString> libraryURL = sample->libraryURL();
        const bool sampleAccess = libraryURL && SecurityScopedAccess::startAccessing(*libraryURL);

        const QString source = sample->url();
        const bool convert = needsConversion(*sample, spec);
        // Converted output is WAV; a byte copy keeps its own container and so its extension.
        const QString suffix = convert ? QStringLiteral("wav") : QFileInfo(source).suffix();
        const QString destination =
            QDir(config.destinationFolder).filePath(suffix.isEmpty() ? sample->name() : sample->name() + QLatin1Char('.') + suffix);

        bool written = false;
        bool wasConverted = false;
        if (FileOperations::exists(destination)
            && (!config.overwriteExisting || FileOperations::isSameFile(source, destination))) {
            // A source that is its own destination must never be replaced by a copy of itself.
            result.skipped.append({sample, CopySkipReason::alreadyExists});
        } else if (QFileInfo(destination).isDir() && !QFileInfo(destination).isSymLink()) {
            // Only a file is ever replaced; a folder of that name stays.
            result.failed.append({sample, QStringLiteral("Cannot overwrite existing file: ") + FileOperations::errorText(EISDIR)});
        } else if (convert && !config.convertIfNeeded) {
            result.skipped.append({sample, CopySkipReason::incompatible});
        } else if (convert) {
            const bool truncate = config.truncateLongSamples;
            QFuture<std::pair<bool, ConversionFailure>> converting =
                QtConcurrent::run([converter, source, destination, targetFormat, truncate, quality] {
                    ConversionFailure failure = ConversionError::conversionFailed();
                    const bool ok =
                        converter->convert(source, destination, targetFormat, truncate, quality, &failure).has_value();
                    return std::make_pair(ok, failure);
                });
            const std::pair<bool, ConversionFailure> converted = co_await converting;
            if (converted.first) {
                written = wasConverted = true;
            } else {
                result.failed.append({sample, QStringLiteral("Conversion failed: ") + describe(converted.second)});
            }
        } else {
            const auto existing = config.overwriteExisting ? FileOperations::Existing::replace
                                                           : FileOperations::Existing::keep;
            QFuture<std::optional<QString>> copying = QtConcurrent::run(
                [source, destination, existing] { return FileOperations::copyFile(source, destination, existing); });
            const std::optional<QString> failed = co_await copying;
            if (failed)
                result.failed.append({sample, QStringLiteral("Copy failed: ") + *failed});
            else
                written = true;
        }
        if (written) {
            result.copied.append({sample, destination, wasConverted});
            MetadataStore::shared().recordDerivation(source, destination);
        }
        if (sampleAccess)
            SecurityScopedAccess::stopAccessing(*libraryURL);
        if (!self) {
            stopAccess();
            co_return result;
        }
    }
    if (progress)
        progress(total, total);

    QCoro::Task<> scanning = scanLibrary(target, false);
    co_await scanning;
    stopAccess();
    co_return result;
}
